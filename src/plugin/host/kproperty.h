#ifndef ZEL_PLUGIN_HOST_KPROPERTY_H
#define ZEL_PLUGIN_HOST_KPROPERTY_H
// Internal: not part of the interface.

#include "plugin/host/kplug.h"
#include "plugin/host/kstring.h"

#include <cstdint>
#include <vector>

class KDataType;
class KObject;
class KFCurveLayerInfo;

/// Bits of a property's definition flags.
enum EPropertyFlag : uint32_t
{
    kPropertyAnimatable = 0x2,
    kPropertyUser = 0x40,
};

/// A named, typed value of a host object, itself a plug that connects. Its definition holds
/// the flags, the data type and, for user properties, a minimum and a maximum; the property
/// holds a status word and its value. Made by its owner (KObject::PropertyCreate).
class KProperty : public KPlug
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    KProperty(KObject* owner, const char* name, const KDataType& type, uint32_t flags);

    KObject* GetOwnerObject() const { return mOwner; }
    const char* GetName() const { return mName.Buffer(); }
    const KDataType& GetDataType() const { return *mType; }

    uint32_t GetPropertyFlags() const { return mFlags; }
    void ModifyPropertyFlag(uint32_t flag, bool on) { mFlags = on ? mFlags | flag : mFlags & ~flag; }
    bool IsUserProperty() const { return (mFlags & kPropertyUser) != 0; }
    bool IsAnimatable() const { return (mFlags & kPropertyAnimatable) != 0; }
    uint32_t GetStatus() const { return mStatus; }
    void SetStatus(uint32_t bits, bool on) { mStatus = on ? mStatus | bits : mStatus & ~bits; }

    // Values. A number property answers its first component; a text property its text.
    /// Truncated toward zero; 0 for a property without numbers.
    virtual int GetInt() const;
    virtual void SetInt(int value);
    virtual double GetDouble() const;
    virtual void SetDouble(double value);
    virtual KString GetString() const;
    /// For text properties; others are left as they are.
    virtual void SetString(const char* text);
    /// The raw value, as the data type lays it out, copied into at most size bytes; the
    /// number of bytes copied.
    virtual size_t GetRawData(void* buffer, size_t size) const;
    /// Reads the data type's raw size from the buffer.
    virtual void SetRawData(const void* buffer);
    /// The texts of an enumeration, or of a text list's value.
    KStringList& GetEnumList() { return mEnumList; }
    const KStringList& GetEnumList() const { return mEnumList; }

    // Limits, kept in the definition.
    void SetPropertyMinMax(double minimum, double maximum, bool clampNow, bool notify);
    bool HasMin() const { return mHasMin; }
    bool HasMax() const { return mHasMax; }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }

private:
    KObject* mOwner;
    KString mName;
    const KDataType* mType;
    uint32_t mFlags;
    uint32_t mStatus = 0;
    std::vector<unsigned char> mRaw;
    KString mText;
    KStringList mEnumList;
    bool mHasMin = false;
    bool mHasMax = false;
    double mMin = 0.0;
    double mMax = 0.0;
};

/// A property that the host evaluates over time: it can be animated on a curve layer.
class KEvaluationProperty : public KProperty
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }

    using KProperty::KProperty;

    uint32_t GetEvaluationStatus() const { return mEvaluationStatus; }
    void SetEvaluationStatus(uint32_t bits, bool on)
    {
        mEvaluationStatus = on ? mEvaluationStatus | bits : mEvaluationStatus & ~bits;
    }
    /// Animated on the layer, or no longer animated at all.
    void SetAnimated(bool animated, const KFCurveLayerInfo& layer);
    bool IsAnimated() const { return mAnimatedLayer >= 0; }
    /// The layer id it was animated on; -1 when it is not animated.
    int GetAnimatedLayerID() const { return mAnimatedLayer; }
    /// What the evaluation reads the property through: the property itself, until the host
    /// takes it out of the evaluation (then null).
    KEvaluationProperty* GetPropertyConnector() { return mConnected ? this : nullptr; }
    void SetConnected(bool connected) { mConnected = connected; }
    /// Whether a constraint drives the property: one of its sources is a property of an object
    /// that answers the constraint interface. With validOnly, only a constraint that checks
    /// valid counts.
    bool IsConstrainted(bool validOnly) const;

private:
    bool mConnected = true;
    uint32_t mEvaluationStatus = 0;
    int mAnimatedLayer = -1;
};

/// A typed view of a host property, as the host's option objects hold them.
template <typename T>
class KPropertyTemplate
{
public:
    KPropertyTemplate() = default;
    explicit KPropertyTemplate(KProperty* property) : mProperty(property) {}
    KProperty* GetProperty() const { return mProperty; }
    /// T's zero without a property.
    T Get() const { return mProperty ? static_cast<T>(mProperty->GetDouble()) : T(); }
    void Set(T value)
    {
        if (mProperty)
            mProperty->SetDouble(static_cast<double>(value));
    }

private:
    KProperty* mProperty = nullptr;
};

#endif
