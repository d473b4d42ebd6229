#ifndef ZEL_TESTS_ANIMATION_FILTERS_FILTERFIXTURE_H
#define ZEL_TESTS_ANIMATION_FILTERS_FILTERFIXTURE_H

#include "../../support/curvekeywords.h"
#include "../../support/managerfixture.h"

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurve.h"
#include "core/ktime.h"
#include "object/kdatatype.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zeltest {

using namespace zelsdk_2012_0;

/// Ticks of one frame at 30 frames per second, the mode every filter test runs in.
constexpr int64_t kFrame = 1539538600;

inline KTime Frames(double frames) { return KTime(static_cast<int64_t>(frames * kFrame)); }

typedef std::initializer_list<std::pair<double, float>> FrameKeys;

/// A manager, a scene, 30 frames per second as the global time mode, and curves of both
/// families that the fixture destroys.
class FilterTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mSavedMode = KTime::GetGlobalTimeMode();
        KTime::SetGlobalTimeMode(KTime::eTimeMode30);
        mScene = KZelScene::Create(mManager, "scene");
        ASSERT_NE(mScene, nullptr);
    }
    void TearDown() override
    {
        for (KFCurve* curve : mCurves)
            curve->Destroy();
        for (KFCurveNode* node : mNodes)
            node->Destroy();
        if (mScene)
            mScene->Destroy();
        KTime::SetGlobalTimeMode(mSavedMode);
        ManagerTest::TearDown();
    }

    /// Fills a curve with keys at (frame, value) of one interpolation and tangent mode.
    static void Fill(KFCurve& curve, FrameKeys keys, unsigned interpolation = KFCURVE_INTERPOLATION_LINEAR,
                     unsigned tangent = KFCURVE_TANGEANT_AUTO, float rightSlope = 0.0f, float nextLeftSlope = 0.0f)
    {
        for (const auto& key : keys) {
            KFCurveKey k;
            k.Set(Frames(key.first), key.second, interpolation, tangent, rightSlope, nextLeftSlope);
            curve.KeyAdd(Frames(key.first), k);
        }
    }

    KFCurve* Curve(FrameKeys keys = {}, unsigned interpolation = KFCURVE_INTERPOLATION_LINEAR,
                   unsigned tangent = KFCURVE_TANGEANT_AUTO, float rightSlope = 0.0f, float nextLeftSlope = 0.0f)
    {
        KFCurve* curve = KFCurveCreate();
        mCurves.push_back(curve);
        Fill(*curve, keys, interpolation, tangent, rightSlope, nextLeftSlope);
        return curve;
    }

    /// A scene curve over the curve engine, in the fixture's scene.
    KZelAnimCurve* SceneCurve(FrameKeys keys = {}, unsigned interpolation = KFCURVE_INTERPOLATION_LINEAR,
                              unsigned tangent = KFCURVE_TANGEANT_AUTO, float rightSlope = 0.0f,
                              float nextLeftSlope = 0.0f)
    {
        KZelAnimCurve* curve = KZelAnimCurve::Create(mScene, "curve");
        EXPECT_NE(curve, nullptr);
        if (curve && curve->GetKFCurve())
            Fill(*curve->GetKFCurve(), keys, interpolation, tangent, rightSlope, nextLeftSlope);
        return curve;
    }

    /// A node destroyed by the fixture, with children named as given, each holding a curve.
    KFCurveNode* Node(const char* name, std::initializer_list<const char*> children = {})
    {
        KFCurveNode* node = KFCurveNodeCreate(name, KDataTypeNumber::DataType);
        mNodes.push_back(node);
        for (const char* child : children) {
            KFCurveNode* channel = KFCurveNodeCreate(child, KDataTypeNumber::DataType);
            channel->FCurveSet(KFCurveCreate(), true);
            node->Add(channel);
        }
        return node;
    }

    static std::vector<double> TimesInFrames(KFCurve& curve)
    {
        std::vector<double> times;
        for (int i = 0; i < curve.KeyGetCount(); ++i)
            times.push_back(static_cast<double>(curve.KeyGetTime(i).Get()) / kFrame);
        return times;
    }
    static std::vector<float> Values(KFCurve& curve)
    {
        std::vector<float> values;
        for (int i = 0; i < curve.KeyGetCount(); ++i)
            values.push_back(curve.KeyGetValue(i));
        return values;
    }

    KZelScene* mScene = nullptr;

private:
    KTime::ETimeMode mSavedMode = KTime::eTimeMode30;
    std::vector<KFCurve*> mCurves;
    std::vector<KFCurveNode*> mNodes;
};

} // namespace zeltest

#endif
