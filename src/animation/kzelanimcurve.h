#ifndef ZEL_ANIMATION_KZELANIMCURVE_H
#define ZEL_ANIMATION_KZELANIMCURVE_H

#include "animation/kfcurve.h"
#include "core/ktime.h"
#include "object/kzelobject.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZel;
class KZelScene;

/// What describes a key. The values are the bits of the curve engine's key flag word, so
/// they pass between the two curve models unchanged.
class KZelAnimCurveDef
{
public:
    /// Flag bits 0xE.
    enum EInterpolationType
    {
        eKeyStep = 0x00000002,
        eKeyLinear = 0x00000004,
        eKeyCubic = 0x00000008
    };
    /// Flag bit 0x100, read for step keys only.
    enum EConstantMode
    {
        eStepHold = 0x00000000,
        eStepJump = 0x00000100
    };
    /// Flag bits 0x7F00, read for cubic keys only: a mode, possibly with override bits.
    enum ETangentMode
    {
        eSlopeAuto = 0x00000100,
        eSlopeTCB = 0x00000200,
        eSlopeUser = 0x00000400,
        eSlopeBreak = 0x00000800,
        eSlopeAutoBreak = 0x00000900,
        eSlopeUserBreak = 0x00000C00,
        eSlopeClampBit = 0x00001000,
        eSlopeTimeIndependentBit = 0x00002000,
        eSlopeProgressiveClamp = 0x00006000
    };
    /// Flag bits 0x3000000.
    enum EWeightedMode
    {
        eWeightOff = 0x00000000,
        eWeightOnRight = 0x01000000,
        eWeightOnNextLeft = 0x02000000,
        eWeightOnBoth = 0x03000000
    };
    /// Flag bits 0x30000000.
    enum EVelocityMode
    {
        eVelocityOff = 0x00000000,
        eVelocityOnRight = 0x10000000,
        eVelocityOnNextLeft = 0x20000000,
        eVelocityOnBoth = 0x30000000
    };
    /// Flag bits 0x300000.
    enum ETangentVisibility
    {
        eSlopeShowNone = 0x00000000,
        eSlopeShowLeft = 0x00100000,
        eSlopeShowRight = 0x00200000,
        eSlopeShowBoth = 0x00300000
    };
    /// The data of a key. The next-left data belong to the left tangent of the following
    /// key, which this key keeps on its behalf. A TCB key reads the first three as tension,
    /// continuity and bias.
    enum EKZelAnimCurveDataIndex
    {
        eDataSlopeRight = 0,
        eDataSlopeNextLeft = 1,
        eDataWeightRight = 2,
        eDataWeightNextLeft = 3,
        eDataVelocityRight = 4,
        eDataVelocityNextLeft = 5,
        eDataTension = 0,
        eDataContinuity = 1,
        eDataBias = 2
    };

    /// Weights and velocities are kept as 16-bit integers: the value times this, truncated.
    static const int sWEIGHT_DIVIDER;
    static const float sDEFAULT_WEIGHT;
    static const float sMIN_WEIGHT;
    static const float sMAX_WEIGHT;
    static const float sDEFAULT_VELOCITY;

    KZelAnimCurveDef() = default;
    KZelAnimCurveDef(const KZelAnimCurveDef&) = default;
    /// There is nothing to copy.
    KZelAnimCurveDef& operator=(const KZelAnimCurveDef&) { return *this; }
};

/// A key time.
class KZelAnimCurveKeyBase
{
public:
    KZelAnimCurveKeyBase() = default;
    KZelAnimCurveKeyBase(const KZelAnimCurveKeyBase&) = default;
    KZelAnimCurveKeyBase& operator=(const KZelAnimCurveKeyBase&) = default;
    virtual ~KZelAnimCurveKeyBase() = default;

    virtual KTime GetTime() const { return mTime; }
    virtual void SetTime(const KTime& time) { mTime = time; }

protected:
    KTime mTime;
};

/// The record that really holds a key's value and attributes; each curve implementation has
/// its own.
class KZelAnimCurveKeyImpl
{
public:
    virtual ~KZelAnimCurveKeyImpl() = default;

    /// Copies another record of the same implementation.
    virtual KZelAnimCurveKeyImpl& operator=(const KZelAnimCurveKeyImpl& other) = 0;
    /// Time and value, and a default cubic key.
    virtual void Set(KTime time, float value) = 0;
    virtual void SetTCB(KTime time, float value, float tension, float continuity, float bias) = 0;
    virtual float GetValue() const = 0;
    virtual void SetValue(float value) = 0;
    virtual KZelAnimCurveDef::EInterpolationType GetInterpolation() const = 0;
    virtual void SetInterpolation(KZelAnimCurveDef::EInterpolationType type) = 0;
    virtual KZelAnimCurveDef::ETangentMode GetTangentMode(bool includeOverrides) const = 0;
    virtual void SetTangentMode(KZelAnimCurveDef::ETangentMode mode) = 0;
    virtual KZelAnimCurveDef::EWeightedMode GetTangentWeightMode() const = 0;
    virtual void SetTangentWeightMode(KZelAnimCurveDef::EWeightedMode mode, KZelAnimCurveDef::EWeightedMode mask) = 0;
    virtual KZelAnimCurveDef::EVelocityMode GetTangentVelocityMode() const = 0;
    virtual void SetTangentVelocityMode(KZelAnimCurveDef::EVelocityMode mode, KZelAnimCurveDef::EVelocityMode mask) = 0;
    virtual KZelAnimCurveDef::EConstantMode GetConstantMode() const = 0;
    virtual void SetConstantMode(KZelAnimCurveDef::EConstantMode mode) = 0;
    virtual float GetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index) const = 0;
    virtual void SetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index, float value) = 0;
    virtual void SetTangentVisibility(KZelAnimCurveDef::ETangentVisibility visibility) = 0;
    virtual KZelAnimCurveDef::ETangentVisibility GetTangentVisibility() const = 0;
    virtual void SetBreak(bool value) = 0;
    virtual bool GetBreak() const = 0;

protected:
    KZelAnimCurveKeyImpl() = default;
    KZelAnimCurveKeyImpl(const KZelAnimCurveKeyImpl&) = default;
};

/// The key handle that callers make on the stack and hand to curves. It owns one record for
/// its whole life, made, copied and freed through three process-wide functions installed by
/// the class registry before any key exists. The handle's time and the record's time are two
/// values: Set, SetTCB and a curve's KeyGet keep them equal; SetTime moves the handle's only.
/// A handle whose record could not be made holds none: its getters answer neutral values
/// and its setters change only the handle's time.
class KZelAnimCurveKey : public KZelAnimCurveKeyBase
{
public:
    typedef KZelAnimCurveKeyImpl* (*AllocatorFct)();
    typedef KZelAnimCurveKeyImpl* (*CopyAllocatorFct)(KZelAnimCurveKeyImpl*);
    typedef void (*DeallocatorFct)(KZelAnimCurveKeyImpl*);

    KZelAnimCurveKey();
    /// The record keeps its own default time.
    explicit KZelAnimCurveKey(KTime time);
    /// The record is Set to the time and value.
    KZelAnimCurveKey(KTime time, float value);
    KZelAnimCurveKey(const KZelAnimCurveKey& other);
    /// The other record's content and the other handle's time.
    KZelAnimCurveKey& operator=(const KZelAnimCurveKey& other);
    ~KZelAnimCurveKey() override;

    void Set(KTime time, float value);
    void SetTCB(KTime time, float value, float tension = 0.0f, float continuity = 0.0f, float bias = 0.0f);

    /// 0 without record.
    float GetValue() const;
    void SetValue(float value);
    /// Cubic without record.
    KZelAnimCurveDef::EInterpolationType GetInterpolation() const;
    void SetInterpolation(KZelAnimCurveDef::EInterpolationType type);
    /// Automatic without record.
    KZelAnimCurveDef::ETangentMode GetTangentMode(bool includeOverrides = false) const;
    void SetTangentMode(KZelAnimCurveDef::ETangentMode mode);
    KZelAnimCurveDef::EWeightedMode GetTangentWeightMode() const;
    void SetTangentWeightMode(KZelAnimCurveDef::EWeightedMode mode,
                              KZelAnimCurveDef::EWeightedMode mask = KZelAnimCurveDef::eWeightOnBoth);
    KZelAnimCurveDef::EVelocityMode GetTangentVelocityMode() const;
    void SetTangentVelocityMode(KZelAnimCurveDef::EVelocityMode mode,
                                KZelAnimCurveDef::EVelocityMode mask = KZelAnimCurveDef::eVelocityOnBoth);
    /// Hold without record.
    KZelAnimCurveDef::EConstantMode GetConstantMode() const;
    void SetConstantMode(KZelAnimCurveDef::EConstantMode mode);
    float GetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index) const;
    void SetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index, float value);
    KZelAnimCurveDef::ETangentVisibility GetTangentVisibility() const;
    void SetTangentVisibility(KZelAnimCurveDef::ETangentVisibility visibility);
    bool GetBreak() const;
    void SetBreak(bool value);

    /// The record; null when it could not be made.
    KZelAnimCurveKeyImpl* GetImpl() const { return mImpl; }

    // The three must be replaced together and before any key exists: a record is freed by
    // the deallocator in place when its handle goes.
    static void SetAllocatorFct(AllocatorFct function);
    static void SetCopyAllocatorFct(CopyAllocatorFct function);
    static void SetDeallocatorFct(DeallocatorFct function);

private:
    static KZelAnimCurveKeyImpl* NewImpl();

    KZelAnimCurveKeyImpl* mImpl;

    static AllocatorFct mAllocatorFct;
    static CopyAllocatorFct mCopyAllocatorFct;
    static DeallocatorFct mDeallocatorFct;
};

/// The minimal curve: keys and extrapolation. Abstract: creation by its class id yields
/// nothing.
class KZelAnimCurveBase : public KZelObject
{
public:
    static kZelClassId ClassId;
    /// The creator the class is registered with; nothing in the SDK sets it.
    static kZelPlugConstructor SdkManagerCreate;

    /// What the curve does outside its keys.
    enum EExtrapolationType
    {
        eConstant = 1,
        eRepetition = 2,
        eMirrorRepetition = 3,
        eKeepSlope = 4
    };

    /// Null unless a program gave the class a creator.
    static KZelAnimCurveBase* Create(KZelSdkManager* manager, const char* name);

    kZelClassId GetClassId() const override { return ClassId; }

    virtual void KeyClear() = 0;
    virtual int KeyGetCount() const = 0;
    /// The index of the new key; the last-index hints of this family may be null.
    virtual int KeyAdd(KTime time, KZelAnimCurveKeyBase& key, int* last = nullptr) = 0;
    virtual bool KeySet(int index, KZelAnimCurveKeyBase& key) = 0;
    virtual bool KeyRemove(int index, int count) = 0;
    virtual bool KeyRemove(int index) = 0;
    /// The infinite time here.
    virtual KTime KeyGetTime(int index) const;
    virtual void KeySetTime(int index, KTime time) = 0;
    virtual float Evaluate(KTime time, int* last = nullptr) = 0;
    virtual float EvaluateIndex(double index) = 0;
    /// Here false, with the span (0, 0).
    virtual bool GetTimeInterval(KTimeSpan& span);
    /// Here false, with both times 0.
    virtual bool GetTimeInterval(KTime& start, KTime& stop);
    virtual bool Store(KZel* file) = 0;
    virtual bool Retrieve(KZel* file) = 0;

    // Plain accessors; an implementation hands the values on to its own curve.
    void SetPreExtrapolation(EExtrapolationType type) { mPreExtrapolation = type; }
    EExtrapolationType GetPreExtrapolation() const { return mPreExtrapolation; }
    /// 0xFFFFFFFF is without limit.
    void SetPreExtrapolationCount(uint32_t count) { mPreExtrapolationCount = count; }
    uint32_t GetPreExtrapolationCount() const { return mPreExtrapolationCount; }
    void SetPostExtrapolation(EExtrapolationType type) { mPostExtrapolation = type; }
    EExtrapolationType GetPostExtrapolation() const { return mPostExtrapolation; }
    void SetPostExtrapolationCount(uint32_t count) { mPostExtrapolationCount = count; }
    uint32_t GetPostExtrapolationCount() const { return mPostExtrapolationCount; }

protected:
    KZelAnimCurveBase(KZelSdkManager& manager, const char* name) : KZelObject(manager, name) {}

private:
    EExtrapolationType mPreExtrapolation = eConstant;
    uint32_t mPreExtrapolationCount = 0;
    EExtrapolationType mPostExtrapolation = eConstant;
    uint32_t mPostExtrapolationCount = 0;
};

/// The animation curve every caller programs against: keys with interpolation and tangents,
/// evaluated as a float at a time. The class registry binds it to its implementation, so
/// that creating a KZelAnimCurve makes that implementation.
class KZelAnimCurve : public KZelAnimCurveBase
{
public:
    static kZelClassId ClassId;
    /// The creator the class is registered with, until the registry binds it to its
    /// implementation's.
    static kZelPlugConstructor SdkManagerCreate;

    /// A curve of the registered implementation; null when there is none.
    static KZelAnimCurve* Create(KZelSdkManager* manager, const char* name);
    /// The same, owned by the scene (a source object of its root); null for a null scene.
    static KZelAnimCurve* Create(KZelScene* scene, const char* name);

    kZelClassId GetClassId() const override { return ClassId; }

    KTime KeyGetTime(int index) const override = 0;
    bool GetTimeInterval(KTimeSpan& span) override = 0;
    bool GetTimeInterval(KTime& start, KTime& stop) override = 0;

    /// Room for that many keys.
    virtual void ResizeKeyBuffer(int count) = 0;
    /// Brackets a batch of key edits.
    virtual void KeyModifyBegin() = 0;
    virtual void KeyModifyEnd() = 0;
    using KZelAnimCurveBase::KeyAdd;
    using KZelAnimCurveBase::KeySet;
    /// A default key at the time.
    virtual int KeyAdd(KTime time, int* last = nullptr) = 0;
    virtual void KeySet(int index, KTime time, float value, KZelAnimCurveDef::EInterpolationType interpolation,
                        KZelAnimCurveDef::ETangentMode tangentMode, float data0, float data1,
                        KZelAnimCurveDef::EWeightedMode weightedMode, float weight0, float weight1, float velocity0,
                        float velocity1) = 0;
    /// A key at the time that leaves the curve's shape as it was.
    virtual int KeyInsert(KTime time, int* last = nullptr) = 0;
    /// The fractional key index of the time.
    virtual double KeyFind(KTime time, int* last = nullptr) = 0;
    virtual bool KeyScaleValue(float factor) = 0;
    virtual bool KeyScaleValueAndTangent(float factor) = 0;
    virtual void KeySetTCB(int index, KTime time, float value, float tension, float continuity, float bias) = 0;
    virtual KZelAnimCurveDef::EInterpolationType KeyGetInterpolation(int index) = 0;
    virtual void KeySetInterpolation(int index, KZelAnimCurveDef::EInterpolationType type) = 0;
    virtual KZelAnimCurveDef::EConstantMode KeyGetConstantMode(int index) = 0;
    virtual KZelAnimCurveDef::ETangentMode KeyGetTangentMode(int index, bool includeOverrides = false) = 0;
    virtual void KeySetConstantMode(int index, KZelAnimCurveDef::EConstantMode mode) = 0;
    virtual void KeySetTangentMode(int index, KZelAnimCurveDef::ETangentMode mode) = 0;
    /// A copy of the key, in a handle of its own.
    virtual KZelAnimCurveKey KeyGet(int index) const = 0;
    virtual float KeyGetValue(int index) = 0;
    virtual void KeySetValue(int index, float value) = 0;
    virtual void KeyIncValue(int index, float value) = 0;
    virtual void KeyMultValue(int index, float value) = 0;
    virtual void KeyMultTangent(int index, float value) = 0;
    virtual void KeySetBreak(int index, bool value) = 0;
    virtual bool KeyGetBreak(int index) = 0;
    virtual float KeyGetLeftDerivative(int index) = 0;
    virtual void KeySetLeftDerivative(int index, float value) = 0;
    virtual float KeyGetLeftAuto(int index, bool applyClamp = false) = 0;
    virtual KFCurveTangeantInfo KeyGetLeftDerivativeInfo(int index) = 0;
    virtual void KeySetLeftDerivativeInfo(int index, const KFCurveTangeantInfo& value,
                                          bool forceDerivative = false) = 0;
    virtual float KeyGetRightDerivative(int index) = 0;
    virtual void KeySetRightDerivative(int index, float value) = 0;
    virtual float KeyGetRightAuto(int index, bool applyClamp = false) = 0;
    virtual KFCurveTangeantInfo KeyGetRightDerivativeInfo(int index) = 0;
    virtual void KeySetRightDerivativeInfo(int index, const KFCurveTangeantInfo& value,
                                           bool forceDerivative = false) = 0;
    virtual bool KeyIsLeftTangentWeighted(int index) = 0;
    virtual bool KeyIsRightTangentWeighted(int index) = 0;
    virtual float KeyGetLeftTangentWeight(int index) = 0;
    virtual float KeyGetRightTangentWeight(int index) = 0;
    virtual void KeySetLeftTangentWeight(int index, float weight, bool adjustTangent = false) = 0;
    virtual void KeySetRightTangentWeight(int index, float weight, bool adjustTangent = false) = 0;
    virtual float KeyGetLeftTangentVelocity(int index) = 0;
    virtual float KeyGetRightTangentVelocity(int index) = 0;
    virtual float EvaluateLeftDerivative(KTime time, int* last = nullptr) = 0;
    virtual float EvaluateRightDerivative(KTime time, int* last = nullptr) = 0;
    /// The curve engine's curve behind this one, with this curve's extrapolation handed on.
    virtual KFCurve* GetKFCurve() = 0;
    /// Another curve's keys and settings.
    virtual void CopyFrom(KZelAnimCurve& source, bool withKeys = true) = 0;

protected:
    KZelAnimCurve(KZelSdkManager& manager, const char* name) : KZelAnimCurveBase(manager, name) {}

    using KZelAnimCurveBase::Construct;
    /// The construction step of the implementations; here only the object's.
    virtual void Construct(const KZelAnimCurveBase* from) { KZelObject::Construct(from); }
};

} // namespace zelsdk_2012_0

#endif
