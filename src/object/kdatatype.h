#ifndef ZEL_OBJECT_KDATATYPE_H
#define ZEL_OBJECT_KDATATYPE_H

namespace zelsdk_2012_0 {

/// The older family of named data types, with which the curve-node engine types its curve
/// nodes. A type describes a value of doubles (one, three, four or sixteen) or one KTime:
/// it makes a zero value, reads and writes a value as text and names each component.
/// The built-in types are singletons, one per class, reached through each class's DataType
/// and registered at load in one process-wide registry sorted by name.
class KDataType
{
public:
    /// The name is not copied. A registered type must live as long as the process: the
    /// registry keeps it, and it holds at most 50 types (further ones stay unregistered).
    KDataType(const char* name, bool registerType);
    /// A copy is never registered.
    KDataType(const KDataType& other) = default;
    KDataType& operator=(const KDataType& other) = default;
    virtual ~KDataType() = default;

    /// Writes the zero value.
    virtual bool Init(void* value) const;
    /// Reads the value from text; false for text that does not have the type's form.
    virtual bool Set(const char* text, void* value) const;
    /// Writes the value as text: at most size - 1 characters, always terminated; false
    /// when there is no room even for the terminator.
    virtual bool Get(char* buffer, int size, const void* value) const;
    /// The component's name: "?" past the named ones; null for a type without names.
    virtual const char* GetMemberName(int index) const;

    int SizeOf() const { return mSize; }
    int GetMemberCount() const { return mMemberCount; }
    const char* GetName() const { return mName; }
    KDataType* GetBaseDataType() const { return mBaseDataType; }

    /// True for the singletons "Bool", "Action", "Integer", "Enum", "Camera Index" and
    /// "Visibility" only, not for copies of them.
    bool IsOrdinal() const;
    /// The "Time" singleton for itself, the "Number" singleton for every other type.
    KDataType* GetMemberDataType() const;
    /// Components compared as doubles within the tolerance (a NaN equals nothing); the time
    /// type and types without components compare their bytes.
    bool IsEqual(const void* a, const void* b, double tolerance) const;

protected:
    /// A registered type of a kind; a null base refines nothing (points to itself).
    KDataType(const char* name, int size, int memberCount, KDataType* base);

    int mSize;
    int mMemberCount;
    const char* mName;
    KDataType* mBaseDataType;

private:
    static constexpr int kCapacity = 50;

    /// Registers a type; answers what a lookup of its name found before.
    static KDataType* DataTypesAdd(KDataType* type);
    static KDataType* Find(const char* name);

    static KDataType* smDataTypes[kCapacity]; // sorted by name, byte-wise
    static int smDataTypesCount;

    friend int KDataTypeGetCount();
    friend KDataType* KDataTypeGet(int index);
    friend KDataType* KDataTypeGet(const char* name);
};

/// The number of registered types.
int KDataTypeGetCount();
/// The registered type at an index in name order; null outside the registry.
KDataType* KDataTypeGet(int index);
/// The registered type of that name (case matters), or null; "Trigger" is "Action".
KDataType* KDataTypeGet(const char* name);

// The five kinds. Values: the number kind one double, the vector kinds three and four, the
// matrix kind sixteen, the time kind one KTime. Component texts have the form {1.00,2.00}.

class KDataTypeNumber : public KDataType
{
public:
    explicit KDataTypeNumber(const char* name);
    bool Init(void* value) const override;
    /// Lenient like the C library's atof (no number reads as 0), but a number outside the
    /// range of a double is refused.
    bool Set(const char* text, void* value) const override;
    bool Get(char* buffer, int size, const void* value) const override;
    static KDataType* const DataType;

protected:
    KDataTypeNumber(const char* name, KDataType* base);
};

class KDataTypeTime : public KDataType
{
public:
    explicit KDataTypeTime(const char* name);
    bool Init(void* value) const override;
    /// False, value untouched, for a text that KTime cannot read.
    bool Set(const char* text, void* value) const override;
    bool Get(char* buffer, int size, const void* value) const override;
    const char* GetMemberName(int index) const override;
    static KDataType* const DataType;
};

class KDataTypeVector : public KDataType
{
public:
    explicit KDataTypeVector(const char* name);
    bool Init(void* value) const override;
    /// Components read before a fault stay in the value.
    bool Set(const char* text, void* value) const override;
    bool Get(char* buffer, int size, const void* value) const override;
    const char* GetMemberName(int index) const override;
    static KDataType* const DataType;

protected:
    KDataTypeVector(const char* name, KDataType* base);
};

class KDataTypeVector4 : public KDataType
{
public:
    explicit KDataTypeVector4(const char* name);
    bool Init(void* value) const override;
    bool Set(const char* text, void* value) const override;
    bool Get(char* buffer, int size, const void* value) const override;
    const char* GetMemberName(int index) const override;
    static KDataType* const DataType;

protected:
    KDataTypeVector4(const char* name, KDataType* base);
};

class KDataTypeMatrix : public KDataType
{
public:
    explicit KDataTypeMatrix(const char* name);
    bool Init(void* value) const override;
    bool Set(const char* text, void* value) const override;
    bool Get(char* buffer, int size, const void* value) const override;
    static KDataType* const DataType;

protected:
    KDataTypeMatrix(const char* name, KDataType* base);
};

// The semantic types: each refines a kind, whose singleton is its base data type.

class KDataTypeReal : public KDataTypeNumber
{
public:
    explicit KDataTypeReal(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeInteger : public KDataTypeNumber
{
public:
    explicit KDataTypeInteger(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeFloat : public KDataTypeNumber
{
public:
    explicit KDataTypeFloat(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeAction : public KDataTypeNumber
{
public:
    explicit KDataTypeAction(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeIntensity : public KDataTypeNumber
{
public:
    explicit KDataTypeIntensity(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeConeAngle : public KDataTypeNumber
{
public:
    explicit KDataTypeConeAngle(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeFog : public KDataTypeNumber
{
public:
    explicit KDataTypeFog(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeShape : public KDataTypeNumber
{
public:
    explicit KDataTypeShape(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeFieldOfView : public KDataTypeNumber
{
public:
    explicit KDataTypeFieldOfView(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeFieldOfViewX : public KDataTypeNumber
{
public:
    explicit KDataTypeFieldOfViewX(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeFieldOfViewY : public KDataTypeNumber
{
public:
    explicit KDataTypeFieldOfViewY(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeOpticalCenterX : public KDataTypeNumber
{
public:
    explicit KDataTypeOpticalCenterX(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeOpticalCenterY : public KDataTypeNumber
{
public:
    explicit KDataTypeOpticalCenterY(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeRoll : public KDataTypeNumber
{
public:
    explicit KDataTypeRoll(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeCameraIndex : public KDataTypeNumber
{
public:
    explicit KDataTypeCameraIndex(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeTimeWarp : public KDataTypeNumber
{
public:
    explicit KDataTypeTimeWarp(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeVisibility : public KDataTypeNumber
{
public:
    explicit KDataTypeVisibility(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeBool : public KDataTypeNumber
{
public:
    explicit KDataTypeBool(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeEnum : public KDataTypeNumber
{
public:
    explicit KDataTypeEnum(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeColor : public KDataTypeVector
{
public:
    explicit KDataTypeColor(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    const char* GetMemberName(int index) const override;
    static KDataType* const DataType;
};

class KDataTypeColorAndAlpha : public KDataTypeVector4
{
public:
    explicit KDataTypeColorAndAlpha(const char* name) : KDataTypeVector4(name, KDataTypeVector4::DataType) {}
    const char* GetMemberName(int index) const override;
    static KDataType* const DataType;
};

class KDataTypeTranslationUV : public KDataTypeVector
{
public:
    explicit KDataTypeTranslationUV(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    const char* GetMemberName(int index) const override;
    static KDataType* const DataType;
};

class KDataTypeScalingUV : public KDataTypeVector
{
public:
    explicit KDataTypeScalingUV(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    const char* GetMemberName(int index) const override;
    static KDataType* const DataType;
};

class KDataTypeColorHSB : public KDataTypeVector
{
public:
    explicit KDataTypeColorHSB(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    const char* GetMemberName(int index) const override;
    static KDataType* const DataType;
};

class KDataTypeTranslation : public KDataTypeVector
{
public:
    explicit KDataTypeTranslation(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeScaling : public KDataTypeVector
{
public:
    explicit KDataTypeScaling(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeRotation : public KDataTypeVector
{
public:
    explicit KDataTypeRotation(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeLclTranslation : public KDataTypeVector
{
public:
    explicit KDataTypeLclTranslation(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeLclScaling : public KDataTypeVector
{
public:
    explicit KDataTypeLclScaling(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeLclRotation : public KDataTypeVector
{
public:
    explicit KDataTypeLclRotation(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeMatrixTranslation : public KDataTypeMatrix
{
public:
    explicit KDataTypeMatrixTranslation(const char* name) : KDataTypeMatrix(name, KDataTypeMatrix::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeMatrixScaling : public KDataTypeMatrix
{
public:
    explicit KDataTypeMatrixScaling(const char* name) : KDataTypeMatrix(name, KDataTypeMatrix::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeMatrixRotation : public KDataTypeMatrix
{
public:
    explicit KDataTypeMatrixRotation(const char* name) : KDataTypeMatrix(name, KDataTypeMatrix::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeMatrixTransformation : public KDataTypeMatrix
{
public:
    explicit KDataTypeMatrixTransformation(const char* name) : KDataTypeMatrix(name, KDataTypeMatrix::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeOrientation : public KDataTypeVector
{
public:
    explicit KDataTypeOrientation(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeLookAt : public KDataTypeVector
{
public:
    explicit KDataTypeLookAt(const char* name) : KDataTypeVector(name, KDataTypeVector::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeQuaternion : public KDataTypeVector4
{
public:
    explicit KDataTypeQuaternion(const char* name) : KDataTypeVector4(name, KDataTypeVector4::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeLclQuaternion : public KDataTypeVector4
{
public:
    explicit KDataTypeLclQuaternion(const char* name) : KDataTypeVector4(name, KDataTypeVector4::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeOcclusion : public KDataTypeNumber
{
public:
    explicit KDataTypeOcclusion(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeWeight : public KDataTypeNumber
{
public:
    explicit KDataTypeWeight(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeIKReachTranslation : public KDataTypeNumber
{
public:
    explicit KDataTypeIKReachTranslation(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

class KDataTypeIKReachRotation : public KDataTypeNumber
{
public:
    explicit KDataTypeIKReachRotation(const char* name) : KDataTypeNumber(name, KDataTypeNumber::DataType) {}
    static KDataType* const DataType;
};

} // namespace zelsdk_2012_0

#endif
