#include "filterfixture.h"

#include "animation/filters/kfcurvefilterconstantkeyreducer.h"
#include "animation/kzelanimcurvenode.h"
#include "object/kzeldatatype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zeltest {
namespace {

class ConstantKeyReducerTest : public FilterTest
{
protected:
    /// Reduces the same keys as a curve-engine curve and as a scene curve; both must end with
    /// the same keys, which are returned as their original frames.
    template <typename Setup>
    std::vector<double> ReduceBoth(FrameKeys keys, Setup setup, unsigned interpolation = KFCURVE_INTERPOLATION_LINEAR)
    {
        KFCurve* engine = Curve(keys, interpolation);
        KZelAnimCurve* scene = SceneCurve(keys, interpolation);
        KFCurveFilterConstantKeyReducer engineFilter;
        KZelAnimCurveFilterConstantKeyReducer sceneFilter;
        setup(engineFilter);
        setup(sceneFilter);
        EXPECT_TRUE(engineFilter.Apply(*engine));
        EXPECT_TRUE(sceneFilter.Apply(*scene));
        EXPECT_EQ(TimesInFrames(*engine), TimesInFrames(*scene->GetKFCurve()));
        return TimesInFrames(*engine);
    }

    static void Defaults(kfcurvefilter_detail::ConstantKeyReducerParameters&) {}
};

TEST_F(ConstantKeyReducerTest, FlatStretchesKeepTheKeysNextToEachChange)
{
    const auto kept = ReduceBoth({{0, 0}, {1, 0}, {2, 0}, {3, 5}, {4, 5}, {5, 5}}, Defaults);
    EXPECT_EQ(kept, (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(ConstantKeyReducerTest, AConstantCurveLosesEveryKeyUnlessAskedToKeepSome)
{
    const FrameKeys flat = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}};
    EXPECT_TRUE(ReduceBoth(flat, Defaults).empty());
    EXPECT_EQ(ReduceBoth(flat, [](auto& f) { f.SetKeepOneKey(true); }), (std::vector<double>{0}));
    EXPECT_EQ(ReduceBoth(flat, [](auto& f) { f.SetKeepFirstAndLastKeys(true); }), (std::vector<double>{0, 4}));

    // The curve engine keeps the value as the curve's own.
    KFCurve* curve = Curve(flat);
    KFCurveFilterConstantKeyReducer filter;
    EXPECT_TRUE(filter.Apply(*curve));
    EXPECT_EQ(curve->KeyGetCount(), 0);
    EXPECT_EQ(curve->GetValue(), 3.0f);
}

TEST_F(ConstantKeyReducerTest, ACubicUserKeyBlocksItselfAndTwoKeysOnEachSide)
{
    KFCurve* curve = Curve({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}});
    Fill(*curve, {{4, 0}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, 0.5f);
    KFCurveFilterConstantKeyReducer filter;
    EXPECT_TRUE(filter.Apply(*curve));
    EXPECT_EQ(TimesInFrames(*curve), (std::vector<double>{2, 3, 4, 5, 6}));

    // Flat automatic tangents do not block.
    EXPECT_TRUE(ReduceBoth({{0, 2}, {1, 2}, {2, 2}, {3, 2}}, Defaults, KFCURVE_INTERPOLATION_CUBIC).empty());
}

TEST_F(ConstantKeyReducerTest, OnlyKeysInsideTheSpanGoAndCountAsNeighbours)
{
    const auto kept = ReduceBoth({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}, [](auto& f) {
        KTime start = Frames(2);
        KTime stop = Frames(5);
        f.SetStartTime(start);
        f.SetStopTime(stop);
    });
    EXPECT_EQ(kept, (std::vector<double>{0, 1, 6, 7}));
}

TEST_F(ConstantKeyReducerTest, NaNValuesAreNeverFlatAndEmptyCurvesAreReported)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto kept = ReduceBoth({{0, nan}, {1, nan}, {2, nan}}, Defaults);
    EXPECT_EQ(kept.size(), 3u);

    KFCurveFilterConstantKeyReducer engine;
    EXPECT_FALSE(engine.Apply(*Curve()));
    EXPECT_EQ(engine.GetLastErrorID(), 0);
    EXPECT_STREQ(engine.GetLastErrorString(), "ConstantKeyReducer, No key to be filtered.");
    KZelAnimCurveFilterConstantKeyReducer scene;
    EXPECT_FALSE(scene.Apply(*SceneCurve()));
    EXPECT_STREQ(scene.GetLastErrorString(), "Constant Key Reducer, No key to be filtered.");
}

TEST_F(ConstantKeyReducerTest, DefaultsAreDoublesInTheEngineAndWidenedFloatsInTheScene)
{
    KFCurveFilterConstantKeyReducer engine;
    EXPECT_STREQ(engine.GetName(), "Constant Key Reducer");
    EXPECT_EQ(engine.GetValueTolerance(), 0.009);
    EXPECT_EQ(engine.GetTranslationThreshold(), 0.00009);
    EXPECT_EQ(engine.GetScalingThreshold(), 0.004);
    EXPECT_EQ(engine.GetStartTime(), KFCURVEFILTER_LOWEST_TIME);

    KZelAnimCurveFilterConstantKeyReducer scene;
    EXPECT_STREQ(scene.GetName(), "Constant Key Reducer");
    EXPECT_EQ(scene.GetValueTolerance(), 0.008999999612569809);
    EXPECT_EQ(scene.GetDerivativeTolerance(), 0.008999999612569809);
    scene.SetValueTolerance(1.0);
    scene.SetKeepOneKey(true);
    scene.Reset();
    EXPECT_EQ(scene.GetValueTolerance(), 0.008999999612569809);
    EXPECT_FALSE(scene.GetKeepOneKey());
}

// ---------------------------------------------------------------------------------------------
// Curve nodes: the tolerance by name.

/// Records the value tolerance each curve is reduced with.
template <typename Base, typename CurveType>
class Recording : public Base
{
public:
    using Base::Apply;
    bool Apply(CurveType& curve) override
    {
        mTolerances.push_back(this->GetValueTolerance());
        return Base::Apply(curve);
    }
    std::vector<double> mTolerances;
};

TEST_F(ConstantKeyReducerTest, CurveEngineNodesPickTheirThresholdByName)
{
    Recording<KFCurveFilterConstantKeyReducer, KFCurve> filter;
    KFCurveNode* translation = Node("Lcl Translation", {"X", "Y", "Z"});
    KFCurveNode* other = Node("Other", {"T"});
    KFCurveNode* rotation = Node("R", {"X"});
    for (KFCurveNode* node : {translation, other, rotation})
        Fill(*node->Get(0)->FCurveGet(), {{0, 0}, {1, 0.001f}, {2, 0}, {3, 0.001f}});

    EXPECT_TRUE(filter.Apply(*translation, true));
    EXPECT_EQ(filter.mTolerances, (std::vector<double>{0.00009, 0.00009, 0.00009}));
    EXPECT_EQ(translation->Get(0)->FCurveGet()->KeyGetCount(), 4);
    EXPECT_EQ(filter.GetValueTolerance(), 0.009);

    filter.mTolerances.clear();
    EXPECT_TRUE(filter.Apply(*other, true));
    EXPECT_TRUE(filter.Apply(*rotation, true));
    EXPECT_EQ(filter.mTolerances, (std::vector<double>{0.00009, 0.009}));
    EXPECT_EQ(rotation->Get(0)->FCurveGet()->KeyGetCount(), 0);
}

TEST_F(ConstantKeyReducerTest, CurveEngineNodesThatAreAllConstantOrQuaternionAreLeftAlone)
{
    KFCurveFilterConstantKeyReducer filter;
    KFCurveNode* stepped = Node("S", {"X", "Y"});
    Fill(*stepped->Get(0)->FCurveGet(), {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, KFCURVE_INTERPOLATION_CONSTANT);
    EXPECT_FALSE(filter.Apply(*stepped, true));
    EXPECT_EQ(stepped->Get(0)->FCurveGet()->KeyGetCount(), 4);
    EXPECT_EQ(filter.GetLastErrorID(), -1);

    KFCurveNode* rotation = Node("R", {"X", "Y", "Z"});
    Fill(*rotation->Get(0)->FCurveGet(), {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    rotation->SetUseQuaternion(KFCurveNode::eQuatInterpSlerp);
    EXPECT_FALSE(filter.Apply(*rotation, true));
    EXPECT_EQ(rotation->Get(0)->FCurveGet()->KeyGetCount(), 4);
}

TEST_F(ConstantKeyReducerTest, SceneNodesPickTheirThresholdByName)
{
    KZelObject* object = KZelObject::Create(mScene, "cube");
    KZelProperty translation = KZelProperty::Create(object, DTLocalTranslation, "Lcl Translation");
    KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "T");
    KZelAnimCurve* x = SceneCurve({{0, 0}, {1, 0.001f}, {2, 0}, {3, 0.001f}});
    KZelAnimCurve* y = SceneCurve({{0, 2}, {1, 2}, {2, 2}, {3, 2}});
    node->ConnectToChannel(x, 0u);
    node->ConnectToChannel(y, 1u);

    Recording<KZelAnimCurveFilterConstantKeyReducer, KZelAnimCurve> filter;
    EXPECT_TRUE(filter.Apply(*node));
    EXPECT_EQ(filter.mTolerances, (std::vector<double>{9.000000136438757e-05, 9.000000136438757e-05}));
    EXPECT_EQ(x->KeyGetCount(), 4);
    EXPECT_EQ(y->KeyGetCount(), 0);
    EXPECT_EQ(filter.GetValueTolerance(), 0.008999999612569809);

    // All keys constant-interpolated: nothing changes.
    KZelAnimCurveNode* stepped = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    KZelAnimCurve* step = SceneCurve({{0, 1}, {1, 1}, {2, 1}}, KFCURVE_INTERPOLATION_CONSTANT);
    stepped->ConnectToChannel(step, 0u);
    EXPECT_FALSE(filter.Apply(*stepped));
    EXPECT_EQ(step->KeyGetCount(), 3);

    // Quaternion interpolation and a node without keys are skipped too.
    stepped->ConnectToChannel(SceneCurve({{0, 1}, {1, 1}, {2, 1}}), 1u);
    stepped->SetQuaternionInterpolation(1);
    EXPECT_FALSE(filter.Apply(*stepped));
    KZelAnimCurveNode* empty = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    EXPECT_FALSE(filter.Apply(*empty));
    EXPECT_EQ(filter.GetLastErrorID(), -1);
}

// ---------------------------------------------------------------------------------------------
// Long curves: a removal moves only the keys near it.

TEST_F(ConstantKeyReducerTest, LongSteppedCurvesKeepTwoKeysEachSideOfEveryStep)
{
    constexpr int kRun = 7;
    constexpr int kRuns = 3000;
    KFCurve* engine = Curve();
    KZelAnimCurve* scene = SceneCurve();
    for (int i = 0; i < kRun * kRuns; ++i) {
        const float value = static_cast<float>(i / kRun % 2);
        engine->KeyAppendFast(Frames(i), value);
        scene->GetKFCurve()->KeyAppendFast(Frames(i), value);
    }
    for (int i = 0; i < engine->KeyGetCount(); ++i) {
        engine->KeySetInterpolation(i, KFCURVE_INTERPOLATION_LINEAR);
        scene->GetKFCurve()->KeySetInterpolation(i, KFCURVE_INTERPOLATION_LINEAR);
    }
    KFCurveFilterConstantKeyReducer engineFilter;
    KZelAnimCurveFilterConstantKeyReducer sceneFilter;
    EXPECT_TRUE(engineFilter.Apply(*engine));
    EXPECT_TRUE(sceneFilter.Apply(*scene));

    // The first run keeps its last two keys, the last run its first two, the others four.
    std::vector<double> expected;
    for (int run = 0; run < kRuns; ++run) {
        const int a = run * kRun;
        if (run > 0)
            expected.insert(expected.end(), {double(a), double(a + 1)});
        if (run < kRuns - 1)
            expected.insert(expected.end(), {double(a + 5), double(a + 6)});
    }
    EXPECT_EQ(TimesInFrames(*engine), expected);
    EXPECT_EQ(TimesInFrames(*scene->GetKFCurve()), expected);
    for (int i = 0; i < engine->KeyGetCount(); ++i) {
        ASSERT_EQ(engine->KeyGetValue(i), static_cast<float>(static_cast<int>(expected[i]) / kRun % 2)) << i;
        ASSERT_EQ(engine->KeyGetInterpolation(i), KFCURVE_INTERPOLATION_LINEAR) << i;
    }
}

} // namespace
} // namespace zeltest
