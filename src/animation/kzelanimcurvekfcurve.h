#ifndef ZEL_ANIMATION_KZELANIMCURVEKFCURVE_H
#define ZEL_ANIMATION_KZELANIMCURVEKFCURVE_H

#include "animation/kzelanimcurve.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// The key record of the function-curve implementation: one function-curve key, whose flag
/// word the attribute operations write directly. The class table installs its three
/// allocation functions into KZelAnimCurveKey, so every key handle holds one of these.
class KZelAnimCurveKFCurveKey : public KZelAnimCurveKeyImpl
{
public:
    /// Time 0, value 0, a default key: cubic, automatic and time-independent (0x2108),
    /// still tangents of weight 1/3, no velocity.
    KZelAnimCurveKFCurveKey();
    explicit KZelAnimCurveKFCurveKey(KTime time, float value = 0.0f);
    explicit KZelAnimCurveKFCurveKey(const KFCurveKey& key) : mKey(key) {}
    KZelAnimCurveKFCurveKey(const KZelAnimCurveKFCurveKey& other) : KZelAnimCurveKeyImpl(other), mKey(other.mKey) {}
    KZelAnimCurveKFCurveKey& operator=(const KZelAnimCurveKFCurveKey& other);
    /// Another record of this implementation; a record of another one changes nothing.
    KZelAnimCurveKeyImpl& operator=(const KZelAnimCurveKeyImpl& other) override;

    /// Time and value; a default cubic key, keeping the velocity modes of a key already cubic.
    void Set(KTime time, float value) override;
    void SetTCB(KTime time, float value, float tension, float continuity, float bias) override;
    float GetValue() const override { return mKey.GetValue(); }
    void SetValue(float value) override { mKey.SetValue(value); }
    KZelAnimCurveDef::EInterpolationType GetInterpolation() const override;
    void SetInterpolation(KZelAnimCurveDef::EInterpolationType type) override;
    KZelAnimCurveDef::ETangentMode GetTangentMode(bool includeOverrides = false) const override;
    /// The tangent bits as given: nothing is added.
    void SetTangentMode(KZelAnimCurveDef::ETangentMode mode) override;
    KZelAnimCurveDef::EWeightedMode GetTangentWeightMode() const override;
    void SetTangentWeightMode(KZelAnimCurveDef::EWeightedMode mode, KZelAnimCurveDef::EWeightedMode mask) override;
    KZelAnimCurveDef::EVelocityMode GetTangentVelocityMode() const override;
    void SetTangentVelocityMode(KZelAnimCurveDef::EVelocityMode mode, KZelAnimCurveDef::EVelocityMode mask) override;
    KZelAnimCurveDef::EConstantMode GetConstantMode() const override;
    void SetConstantMode(KZelAnimCurveDef::EConstantMode mode) override;
    /// Slopes (or tension, continuity and bias of a TCB key) as floats; weights and velocities
    /// as their 16-bit fields over 9999. On a TCB key the next-left weight, which its bias
    /// covers, reads 0 and is not written.
    float GetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index) const override;
    /// Weights are clamped to [sMIN_WEIGHT, sMAX_WEIGHT] and velocities to the 16-bit field;
    /// not-a-number leaves a 16-bit field as it was.
    void SetDataFloat(KZelAnimCurveDef::EKZelAnimCurveDataIndex index, float value) override;
    void SetTangentVisibility(KZelAnimCurveDef::ETangentVisibility visibility) override;
    KZelAnimCurveDef::ETangentVisibility GetTangentVisibility() const override;
    void SetBreak(bool value) override;
    bool GetBreak() const override;
    /// The record's own time, apart from its handle's.
    virtual KTime GetTime() const { return mKey.GetTime(); }
    virtual void SetTime(const KTime& time) { mKey.SetTime(time); }

    operator KFCurveKey&() { return mKey; }
    KFCurveKey* GetKFCurveKey() { return &mKey; }
    const KFCurveKey* GetKFCurveKey() const { return &mKey; }

    /// A default record from the SDK allocator; null when it refuses.
    static KZelAnimCurveKeyImpl* AllocatorFct();
    /// A copy of a record of this implementation; null for another one or when the allocator
    /// refuses.
    static KZelAnimCurveKeyImpl* CopyAllocatorFct(KZelAnimCurveKeyImpl* other);
    static void DeallocatorFct(KZelAnimCurveKeyImpl* record);

private:
    KFCurveKey mKey;
};

/// The one implementation of KZelAnimCurve, over a function curve of the curve engine that it
/// owns. The class table makes KZelAnimCurve's class id create it, and its own ClassId names
/// that same class. Its four extrapolation fields are the curve's: they are handed to the
/// function curve whenever it is given out or stored, and taken back when it is read. A curve
/// whose function curve could not be made answers neutral values and changes nothing.
class KZelAnimCurveKFCurve : public KZelObjectClass<KZelAnimCurveKFCurve, KZelAnimCurve>
{
public:
    void KeyClear() override;
    int KeyGetCount() const override;
    int KeyAdd(KTime time, KZelAnimCurveKeyBase& key, int* last = nullptr) override;
    bool KeySet(int index, KZelAnimCurveKeyBase& key) override;
    bool KeyRemove(int index, int count) override;
    bool KeyRemove(int index) override;
    KTime KeyGetTime(int index) const override;
    void KeySetTime(int index, KTime time) override;
    float Evaluate(KTime time, int* last = nullptr) override;
    float EvaluateIndex(double index) override;
    bool GetTimeInterval(KTimeSpan& span) override;
    bool GetTimeInterval(KTime& start, KTime& stop) override;
    /// The record with key version 4008, without colour.
    bool Store(KZel* file) override;
    /// The record with key version 4007, for older readers.
    bool LegacyStore(KZel* file);
    /// Reads the record and takes its extrapolation, whatever the read answered.
    bool Retrieve(KZel* file) override;

    void ResizeKeyBuffer(int count) override;
    void KeyModifyBegin() override;
    void KeyModifyEnd() override;
    /// -1 without a function curve.
    int KeyAdd(KTime time, int* last = nullptr) override;
    void KeySet(int index, KTime time, float value, KZelAnimCurveDef::EInterpolationType interpolation,
                KZelAnimCurveDef::ETangentMode tangentMode, float data0, float data1,
                KZelAnimCurveDef::EWeightedMode weightedMode, float weight0, float weight1, float velocity0,
                float velocity1) override;
    int KeyInsert(KTime time, int* last = nullptr) override;
    double KeyFind(KTime time, int* last = nullptr) override;
    bool KeyScaleValue(float factor) override;
    bool KeyScaleValueAndTangent(float factor) override;
    void KeySetTCB(int index, KTime time, float value, float tension, float continuity, float bias) override;
    KZelAnimCurveDef::EInterpolationType KeyGetInterpolation(int index) override;
    void KeySetInterpolation(int index, KZelAnimCurveDef::EInterpolationType type) override;
    KZelAnimCurveDef::EConstantMode KeyGetConstantMode(int index) override;
    KZelAnimCurveDef::ETangentMode KeyGetTangentMode(int index, bool includeOverrides = false) override;
    void KeySetConstantMode(int index, KZelAnimCurveDef::EConstantMode mode) override;
    void KeySetTangentMode(int index, KZelAnimCurveDef::ETangentMode mode) override;
    KZelAnimCurveKey KeyGet(int index) const override;
    float KeyGetValue(int index) override;
    void KeySetValue(int index, float value) override;
    void KeyIncValue(int index, float value) override;
    void KeyMultValue(int index, float value) override;
    void KeyMultTangent(int index, float value) override;
    void KeySetBreak(int index, bool value) override;
    bool KeyGetBreak(int index) override;
    float KeyGetLeftDerivative(int index) override;
    void KeySetLeftDerivative(int index, float value) override;
    float KeyGetLeftAuto(int index, bool applyClamp = false) override;
    KFCurveTangeantInfo KeyGetLeftDerivativeInfo(int index) override;
    void KeySetLeftDerivativeInfo(int index, const KFCurveTangeantInfo& value, bool forceDerivative = false) override;
    float KeyGetRightDerivative(int index) override;
    void KeySetRightDerivative(int index, float value) override;
    float KeyGetRightAuto(int index, bool applyClamp = false) override;
    KFCurveTangeantInfo KeyGetRightDerivativeInfo(int index) override;
    void KeySetRightDerivativeInfo(int index, const KFCurveTangeantInfo& value, bool forceDerivative = false) override;
    bool KeyIsLeftTangentWeighted(int index) override;
    bool KeyIsRightTangentWeighted(int index) override;
    float KeyGetLeftTangentWeight(int index) override;
    float KeyGetRightTangentWeight(int index) override;
    void KeySetLeftTangentWeight(int index, float weight, bool adjustTangent = false) override;
    void KeySetRightTangentWeight(int index, float weight, bool adjustTangent = false) override;
    float KeyGetLeftTangentVelocity(int index) override;
    float KeyGetRightTangentVelocity(int index) override;
    float EvaluateLeftDerivative(KTime time, int* last = nullptr) override;
    float EvaluateRightDerivative(KTime time, int* last = nullptr) override;
    KFCurve* GetKFCurve() override;
    void CopyFrom(KZelAnimCurve& source, bool withKeys = true) override;

    using KZelAnimCurve::KeyAdd;
    using KZelAnimCurve::KeySet;
    /// The key at the time; -1 without a function curve.
    virtual int KeyAdd(KTime time, KZelAnimCurveKFCurveKey& key, int* last = nullptr);
    /// The key with the record's own time.
    virtual bool KeySet(int index, KZelAnimCurveKFCurveKey& key);

    /// The function curve's default value; 0 without one.
    float GetValue() const;
    void SetColor(float* color);
    /// Null without a function curve.
    float* GetColor();

protected:
    friend class KZelObjectClass<KZelAnimCurveKFCurve, KZelAnimCurve>;
    KZelAnimCurveKFCurve(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelAnimCurveKFCurve, KZelAnimCurve>(manager, name)
    {
    }
    ~KZelAnimCurveKFCurve() override;

    using KZelAnimCurve::Construct;
    /// The object's construction, then an empty function curve.
    void Construct(const KZelObject* from) override;
    virtual void Construct(const KZelAnimCurve* from);
    void Destruct(bool recursive, bool dependents) override;
    /// Holds curve from now on, destroying the one held before.
    void SetKFCurve(KFCurve* curve);

private:
    /// Hands the four extrapolation fields to the function curve.
    void HandOffExtrapolation();
    bool Store(KZel* file, int version);

    KFCurve* mFCurve = nullptr;
};

} // namespace zelsdk_2012_0

#endif
