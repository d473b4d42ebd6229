#ifndef ZEL_TESTS_ANIMATION_KFCURVEFIXTURE_H
#define ZEL_TESTS_ANIMATION_KFCURVEFIXTURE_H

#include "../support/managerfixture.h"

#include "animation/kfcurve.h"
#include "core/ktime.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace zeltest {

using namespace zelsdk_2012_0;

inline KTime Seconds(double seconds)
{
    KTime time;
    time.SetSecondDouble(seconds);
    return time;
}

/// A manager (which makes the curve engine's globals) and a curve built in place.
class CurveTest : public ManagerTest
{
protected:
    /// The default record of the process.
    static KPriFCurveKeyAttr* Defaults() { return KFCurve::smGlobalKeyAttrMemoryPool->GetDefaultKeyAttr(); }
    static int64_t Allocated() { return KFCurve::smGlobalKeyAttrMemoryPool->GetAllocatedCount(); }

    /// Appends keys of the given interpolation and tangent mode at (seconds, value).
    static void Fill(KFCurve& curve, std::initializer_list<std::pair<double, float>> keys,
                     unsigned interpolation = KFCURVE_INTERPOLATION_CUBIC,
                     unsigned tangent = KFCURVE_TANGEANT_AUTO, float data0 = 0.0f, float data1 = 0.0f)
    {
        for (const auto& key : keys) {
            KFCurveKey value;
            value.Set(Seconds(key.first), key.second, interpolation, tangent, data0, data1);
            ASSERT_GE(curve.KeyAdd(Seconds(key.first), value), 0);
        }
    }

    KFCurve mCurve;
};

} // namespace zeltest

#endif
