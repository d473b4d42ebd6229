#include "animation/kzelanimcurvekfcurve.h"

namespace zelsdk_2012_0 {

// Every answer below is the one of a curve without a function curve.

void KZelAnimCurveKFCurve::KeyClear() {}

int KZelAnimCurveKFCurve::KeyGetCount() const { return 0; }

int KZelAnimCurveKFCurve::KeyAdd(KTime, KZelAnimCurveKeyBase&, int*) { return 0; }

bool KZelAnimCurveKFCurve::KeySet(int, KZelAnimCurveKeyBase&) { return false; }

bool KZelAnimCurveKFCurve::KeyRemove(int, int) { return false; }

bool KZelAnimCurveKFCurve::KeyRemove(int) { return false; }

KTime KZelAnimCurveKFCurve::KeyGetTime(int) const { return kTimeInfinite; }

void KZelAnimCurveKFCurve::KeySetTime(int, KTime) {}

float KZelAnimCurveKFCurve::Evaluate(KTime, int*) { return 0.0f; }

float KZelAnimCurveKFCurve::EvaluateIndex(double) { return 0.0f; }

bool KZelAnimCurveKFCurve::GetTimeInterval(KTimeSpan&) { return false; }

bool KZelAnimCurveKFCurve::GetTimeInterval(KTime&, KTime&) { return false; }

bool KZelAnimCurveKFCurve::Store(KZel*) { return false; }

bool KZelAnimCurveKFCurve::Retrieve(KZel*) { return false; }

void KZelAnimCurveKFCurve::ResizeKeyBuffer(int) {}

void KZelAnimCurveKFCurve::KeyModifyBegin() {}

void KZelAnimCurveKFCurve::KeyModifyEnd() {}

int KZelAnimCurveKFCurve::KeyAdd(KTime, int*) { return 0; }

void KZelAnimCurveKFCurve::KeySet(int, KTime, float, KZelAnimCurveDef::EInterpolationType,
                                  KZelAnimCurveDef::ETangentMode, float, float, KZelAnimCurveDef::EWeightedMode, float,
                                  float, float, float)
{
}

int KZelAnimCurveKFCurve::KeyInsert(KTime, int*) { return 0; }

double KZelAnimCurveKFCurve::KeyFind(KTime, int*) { return -1.0; }

bool KZelAnimCurveKFCurve::KeyScaleValue(float) { return false; }

bool KZelAnimCurveKFCurve::KeyScaleValueAndTangent(float) { return false; }

void KZelAnimCurveKFCurve::KeySetTCB(int, KTime, float, float, float, float) {}

KZelAnimCurveDef::EInterpolationType KZelAnimCurveKFCurve::KeyGetInterpolation(int)
{
    return KZelAnimCurveDef::eKeyCubic;
}

void KZelAnimCurveKFCurve::KeySetInterpolation(int, KZelAnimCurveDef::EInterpolationType) {}

KZelAnimCurveDef::EConstantMode KZelAnimCurveKFCurve::KeyGetConstantMode(int) { return KZelAnimCurveDef::eStepHold; }

KZelAnimCurveDef::ETangentMode KZelAnimCurveKFCurve::KeyGetTangentMode(int, bool)
{
    return KZelAnimCurveDef::eSlopeAuto;
}

void KZelAnimCurveKFCurve::KeySetConstantMode(int, KZelAnimCurveDef::EConstantMode) {}

void KZelAnimCurveKFCurve::KeySetTangentMode(int, KZelAnimCurveDef::ETangentMode) {}

KZelAnimCurveKey KZelAnimCurveKFCurve::KeyGet(int) const { return KZelAnimCurveKey(); }

float KZelAnimCurveKFCurve::KeyGetValue(int) { return 0.0f; }

void KZelAnimCurveKFCurve::KeySetValue(int, float) {}

void KZelAnimCurveKFCurve::KeyIncValue(int, float) {}

void KZelAnimCurveKFCurve::KeyMultValue(int, float) {}

void KZelAnimCurveKFCurve::KeyMultTangent(int, float) {}

void KZelAnimCurveKFCurve::KeySetBreak(int, bool) {}

bool KZelAnimCurveKFCurve::KeyGetBreak(int) { return false; }

float KZelAnimCurveKFCurve::KeyGetLeftDerivative(int) { return 0.0f; }

void KZelAnimCurveKFCurve::KeySetLeftDerivative(int, float) {}

float KZelAnimCurveKFCurve::KeyGetLeftAuto(int, bool) { return 0.0f; }

KFCurveTangeantInfo KZelAnimCurveKFCurve::KeyGetLeftDerivativeInfo(int) { return KFCurveTangeantInfo(); }

void KZelAnimCurveKFCurve::KeySetLeftDerivativeInfo(int, const KFCurveTangeantInfo&, bool) {}

float KZelAnimCurveKFCurve::KeyGetRightDerivative(int) { return 0.0f; }

void KZelAnimCurveKFCurve::KeySetRightDerivative(int, float) {}

float KZelAnimCurveKFCurve::KeyGetRightAuto(int, bool) { return 0.0f; }

KFCurveTangeantInfo KZelAnimCurveKFCurve::KeyGetRightDerivativeInfo(int) { return KFCurveTangeantInfo(); }

void KZelAnimCurveKFCurve::KeySetRightDerivativeInfo(int, const KFCurveTangeantInfo&, bool) {}

bool KZelAnimCurveKFCurve::KeyIsLeftTangentWeighted(int) { return false; }

bool KZelAnimCurveKFCurve::KeyIsRightTangentWeighted(int) { return false; }

float KZelAnimCurveKFCurve::KeyGetLeftTangentWeight(int) { return 0.0f; }

float KZelAnimCurveKFCurve::KeyGetRightTangentWeight(int) { return 0.0f; }

void KZelAnimCurveKFCurve::KeySetLeftTangentWeight(int, float, bool) {}

void KZelAnimCurveKFCurve::KeySetRightTangentWeight(int, float, bool) {}

float KZelAnimCurveKFCurve::KeyGetLeftTangentVelocity(int) { return 0.0f; }

float KZelAnimCurveKFCurve::KeyGetRightTangentVelocity(int) { return 0.0f; }

float KZelAnimCurveKFCurve::EvaluateLeftDerivative(KTime, int*) { return 0.0f; }

float KZelAnimCurveKFCurve::EvaluateRightDerivative(KTime, int*) { return 0.0f; }

KFCurve* KZelAnimCurveKFCurve::GetKFCurve() { return nullptr; }

void KZelAnimCurveKFCurve::CopyFrom(KZelAnimCurve&, bool) {}

} // namespace zelsdk_2012_0
