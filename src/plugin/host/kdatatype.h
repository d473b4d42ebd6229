#ifndef ZEL_PLUGIN_HOST_KDATATYPE_H
#define ZEL_PLUGIN_HOST_KDATATYPE_H
// Internal: not part of the interface.

#include <cstddef>

/// A host data type, known by its address. Its kind says how a property of the type holds
/// its value: numbers as doubles (bools, integers and enumeration indices too), 64-bit
/// integers and times as one 64-bit word, floats as one float, texts and text lists as
/// texts; references, compounds, actions and events hold none.
class KDataType
{
public:
    enum EKind
    {
        eNone,
        eNumber,
        eInt64,
        eUInt64,
        eFloat,
        eTime,
        eText,
        eTextList,
        eReference
    };

    constexpr KDataType(const char* name, EKind kind, int components)
        : mName(name), mKind(kind), mComponents(components)
    {
    }
    KDataType(const KDataType&) = delete;
    KDataType& operator=(const KDataType&) = delete;

    const char* GetName() const { return mName; }
    EKind GetKind() const { return mKind; }
    int GetComponentCount() const { return mComponents; }
    /// The bytes of the raw value: 8 per double, 8 for a 64-bit word or time, 4 for a float,
    /// 0 for the kinds without a raw value.
    size_t GetRawSize() const;

private:
    const char* mName;
    EKind mKind;
    int mComponents;
};

/// Every host data type, in no particular order; for lookups by name.
const KDataType* const* KDataType_GetAll(int& count);
/// The host data type of that name (case counts); null when there is none.
const KDataType* KDataType_Find(const char* name);

// The host's data types, one static each.
struct KDataTypeBool
{
    static const KDataType DataType;
};
struct KDataTypeInteger
{
    static const KDataType DataType;
};
struct KDataTypeInt64
{
    static const KDataType DataType;
};
struct KDataTypeUInt64
{
    static const KDataType DataType;
};
struct KDataTypeFloat
{
    static const KDataType DataType;
};
struct KDataTypeNumber
{
    static const KDataType DataType;
};
struct KDataTypeReal
{
    static const KDataType DataType;
};
struct KDataTypeEnum
{
    static const KDataType DataType;
};
struct KDataTypeStringList
{
    static const KDataType DataType;
};
struct KDataTypeString
{
    static const KDataType DataType;
};
struct KDataTypeTime
{
    static const KDataType DataType;
};
struct KDataTypeTimeCode
{
    static const KDataType DataType;
};
struct KDataTypeCompound
{
    static const KDataType DataType;
};
struct KDataTypeAction
{
    static const KDataType DataType;
};
struct KDataTypeEvent
{
    static const KDataType DataType;
};
struct KDataTypeObject
{
    static const KDataType DataType;
};
struct KDataTypeReference
{
    static const KDataType DataType;
};
struct KDataTypeColor
{
    static const KDataType DataType;
};
struct KDataTypeColorAndAlpha
{
    static const KDataType DataType;
};
struct KDataTypeColorHSB
{
    static const KDataType DataType;
};
struct KDataTypeVector2
{
    static const KDataType DataType;
};
struct KDataTypeVector
{
    static const KDataType DataType;
};
struct KDataTypeVector4
{
    static const KDataType DataType;
};
struct KDataTypeLclTranslation
{
    static const KDataType DataType;
};
struct KDataTypeLclRotation
{
    static const KDataType DataType;
};
struct KDataTypeLclScaling
{
    static const KDataType DataType;
};
struct KDataTypeLclQuaternion
{
    static const KDataType DataType;
};
struct KDataTypeTranslation
{
    static const KDataType DataType;
};
struct KDataTypeRotation
{
    static const KDataType DataType;
};
struct KDataTypeScaling
{
    static const KDataType DataType;
};
struct KDataTypeQuaternion
{
    static const KDataType DataType;
};
struct KDataTypeOrientation
{
    static const KDataType DataType;
};
struct KDataTypeLookAt
{
    static const KDataType DataType;
};
struct KDataTypeIntensity
{
    static const KDataType DataType;
};
struct KDataTypeConeAngle
{
    static const KDataType DataType;
};
struct KDataTypeFog
{
    static const KDataType DataType;
};
struct KDataTypeShape
{
    static const KDataType DataType;
};
struct KDataTypeFieldOfView
{
    static const KDataType DataType;
};
struct KDataTypeFieldOfViewX
{
    static const KDataType DataType;
};
struct KDataTypeFieldOfViewY
{
    static const KDataType DataType;
};
struct KDataTypeOpticalCenterX
{
    static const KDataType DataType;
};
struct KDataTypeOpticalCenterY
{
    static const KDataType DataType;
};
struct KDataTypeRoll
{
    static const KDataType DataType;
};
struct KDataTypeCameraIndex
{
    static const KDataType DataType;
};
struct KDataTypeTimeWarp
{
    static const KDataType DataType;
};
struct KDataTypeVisibility
{
    static const KDataType DataType;
};
struct KDataTypeTranslationUV
{
    static const KDataType DataType;
};
struct KDataTypeScalingUV
{
    static const KDataType DataType;
};
struct KDataTypeOcclusion
{
    static const KDataType DataType;
};
struct KDataTypeWeight
{
    static const KDataType DataType;
};
struct KDataTypeIKReachTranslation
{
    static const KDataType DataType;
};
struct KDataTypeIKReachRotation
{
    static const KDataType DataType;
};
struct KDataTypeTextureRotation
{
    static const KDataType DataType;
};
struct KDataTypeMatrixTranslation
{
    static const KDataType DataType;
};
struct KDataTypeMatrixScaling
{
    static const KDataType DataType;
};
struct KDataTypeMatrixRotation
{
    static const KDataType DataType;
};
struct KDataTypeMatrixTransformation
{
    static const KDataType DataType;
};

#endif
