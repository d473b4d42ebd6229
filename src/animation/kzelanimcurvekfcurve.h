#ifndef ZEL_ANIMATION_KZELANIMCURVEKFCURVE_H
#define ZEL_ANIMATION_KZELANIMCURVEKFCURVE_H

#include "animation/kzelanimcurve.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// The one implementation of KZelAnimCurve, over a function curve of the curve engine. The
/// class table makes KZelAnimCurve's class id create it, and its own ClassId names that same
/// class. Until the curve engine is built it holds no function curve, and every operation
/// answers as a curve without one: no keys, neutral values, no effect.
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
    bool Store(KZel* file) override;
    bool Retrieve(KZel* file) override;

    void ResizeKeyBuffer(int count) override;
    void KeyModifyBegin() override;
    void KeyModifyEnd() override;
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
    /// Null: there is no function curve yet.
    KFCurve* GetKFCurve() override;
    void CopyFrom(KZelAnimCurve& source, bool withKeys = true) override;

protected:
    friend class KZelObjectClass<KZelAnimCurveKFCurve, KZelAnimCurve>;
    KZelAnimCurveKFCurve(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelAnimCurveKFCurve, KZelAnimCurve>(manager, name)
    {
    }
};

} // namespace zelsdk_2012_0

#endif
