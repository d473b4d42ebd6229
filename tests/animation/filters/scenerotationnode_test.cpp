/*
 * Applies the scene's unroll and gimbal filters to typed curve nodes, both Euler and quaternion.
 * Results are compared with those of the curve-engine filters on the same keys, or with fixed
 * triples. Several tests turn on what a filter object remembers: a node it has seen can change
 * which bare curves it accepts afterwards, until Reset or another node. Others change or leave out
 * a channel's curve and expect the next call on the node to notice.
 */
#include "rotationfixture.h"

#include "animation/filters/kfcurvefiltergimblekiller.h"
#include "animation/filters/kfcurvefilterunroll.h"
#include "animation/kzelanimcurvenode.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zeltest {
namespace {

class SceneRotationNodeTest : public RotationFilterTest
{
protected:
    /// Both families on the same keys and span: the scene's node form must write back what the
    /// curve engine's node does.
    template <typename EngineFilter, typename SceneFilter>
    void ExpectFamiliesAgree(const RotationKeys& keys, double startFrame, double stopFrame)
    {
        // The engine filter gets three bare curves and the scene filter a whole node, each with
        // its own copy of the keys, so neither works on the other's output.
        auto engine = Rotation(keys);
        std::vector<KZelAnimCurve*> scene;
        KZelAnimCurveNode* node = EulerNode(keys, scene);
        EngineFilter engineFilter;
        SceneFilter sceneFilter;
        KTime start = Frames(startFrame);
        KTime stop = Frames(stopFrame);
        engineFilter.SetStartTime(start);
        engineFilter.SetStopTime(stop);
        sceneFilter.SetStartTime(start);
        sceneFilter.SetStopTime(stop);
        // A refusal ends this comparison early; a test that makes several comparisons still goes
        // on to the next.
        ASSERT_TRUE(engineFilter.Apply(engine.data(), 3));
        ASSERT_TRUE(sceneFilter.Apply(*node));
        // Equal times come first: the triples are paired by key index, which means little if one
        // family holds keys at other frames.
        EXPECT_EQ(TimesInFrames(*engine[0]), TimesInFrames(*scene[0]->GetKFCurve()));
        ExpectTriples(Triples(scene), RotationFilterTest::Triples(engine.data()), 1e-3f);
    }
};

// Turns inside frames 2 to 4 and after them: the write-back must keep both ends continuous.
const RotationKeys kMiddleSpan = {{0, {0, 0, 0}},    {1, {10, 5, 0}},   {2, {20, 10, 0}}, {3, {390, 15, 0}},
                                  {4, {760, 20, 0}}, {5, {50, 25, 0}}, {6, {60, 30, 0}}};

TEST_F(SceneRotationNodeTest, AnEulerNodeIsWrittenBackContinuouslyLikeTheCurveEngine)
{
    ExpectFamiliesAgree<KFCurveFilterUnroll, KZelAnimCurveFilterUnroll>(kMiddleSpan, 2, 4);
    ExpectFamiliesAgree<KFCurveFilterGimbleKiller, KZelAnimCurveFilterGimbleKiller>(kMiddleSpan, 2, 4);
    // The span reaches far beyond both keys, so here the whole curves are filtered, with no keys
    // outside it to join up with.
    ExpectFamiliesAgree<KFCurveFilterGimbleKiller, KZelAnimCurveFilterGimbleKiller>(
        {{0, {0, 0, 0}}, {30, {90, 0, 0}}}, -1e9, 1e9);
}

TEST_F(SceneRotationNodeTest, TheUnrollKeepsAQuaternionNodesLayerTypeUntilReset)
{
    std::vector<KZelAnimCurve*> quaternion;
    // Both keys are the identity quaternion: x, y and z are zero and the fourth channel is worked
    // out as 1.
    KZelAnimCurveNode* quaternionNode = CurveNode(DTLocalQuaternion, "Q", {{0, {0, 0, 0}}, {10, {0, 0, 0}}}, quaternion);
    ASSERT_EQ(quaternion.size(), 4u);
    std::vector<KZelAnimCurve*> euler;
    KZelAnimCurveNode* eulerNode = EulerNode({{0, {10, 0, 0}}, {10, {370, 0, 0}}}, euler);

    KZelAnimCurveFilterUnroll filter;
    // The question alone changes the filter: it keeps the quaternion layer type, and the three
    // Euler curves that follow are refused with ID 3.
    EXPECT_TRUE(filter.NeedApply(*quaternionNode));
    EXPECT_FALSE(filter.Apply(euler.data(), 3));
    EXPECT_EQ(filter.GetLastErrorID(), 3);
    // The node that NeedApply accepted is itself refused by Apply, with the same ID.
    EXPECT_FALSE(filter.Apply(*quaternionNode));
    EXPECT_EQ(filter.GetLastErrorID(), 3);
    EXPECT_STREQ(filter.GetLastErrorString(), "Unroll Filter. Not enough animation curves.");

    filter.Reset();
    EXPECT_TRUE(filter.Apply(euler.data(), 3));
    // The second key, 370, lies one turn above the first and comes down to 10.
    ExpectTriples(Triples(euler), {{10, 0, 0}, {10, 0, 0}});

    EXPECT_TRUE(filter.NeedApply(*quaternionNode));
    // Asking about the Euler node last replaces the kept quaternion type, so the three curves are
    // accepted this time without a Reset.
    EXPECT_TRUE(filter.NeedApply(*eulerNode));
    EXPECT_TRUE(filter.Apply(euler.data(), 3));
}

TEST_F(SceneRotationNodeTest, TheGimbalFilterRewritesAQuaternionNodesKeysWithoutInsertingAny)
{
    std::vector<KZelAnimCurve*> curves;
    KZelAnimCurveNode* node =
        CurveNode(DTLocalQuaternion, "Q", {{0, {0, 0, 0}}, {1, {0.6f, 0, 0}}, {2, {0, -0.6f, 0}}}, curves);
    ASSERT_EQ(curves.size(), 4u);
    KZelAnimCurveFilterGimbleKiller filter;
    EXPECT_TRUE(filter.NeedApply(*node));
    // Having asked about the node does not yet make its four bare curves acceptable; after Apply
    // on the node they are.
    EXPECT_FALSE(filter.NeedApply(curves.data(), 4));
    ASSERT_TRUE(filter.Apply(*node));
    // Unit quaternions: the write-back's norms leave the values as they were.
    ExpectTriples(Triples(curves), {{0, 0, 0}, {0.6f, 0, 0}, {0, -0.6f, 0}});
    for (KZelAnimCurve* curve : curves) {
        ASSERT_EQ(curve->KeyGetCount(), 3);
        // The keys were made linear, so a cubic key shows that it was written anew although the
        // values are unchanged.
        EXPECT_EQ(curve->KeyGetInterpolation(1), KZelAnimCurveDef::eKeyCubic);
    }
    // Triples leaves out the fourth component, which for x = 0.6 is sqrt(1 - 0.36) = 0.8.
    EXPECT_NEAR(curves[3]->KeyGetValue(1), 0.8f, 1e-5);
    // The four curves stay accepted until Reset.
    EXPECT_TRUE(filter.Apply(curves.data(), 4));
    filter.Reset();
    EXPECT_FALSE(filter.Apply(curves.data(), 4));
    EXPECT_EQ(filter.GetLastErrorID(), 2);
}

TEST_F(SceneRotationNodeTest, EachFilterRefusesNodesItCannotUse)
{
    std::vector<KZelAnimCurve*> curves;
    // With no keys given, the channels still get their curves, but the curves are empty and count
    // as not animated.
    KZelAnimCurveNode* still = EulerNode({}, curves);
    KZelAnimCurveNode* translation =
        CurveNode(DTLocalTranslation, "Lcl Translation", {{0, {0, 0, 0}}, {10, {370, 0, 0}}}, curves);
    // Built last on purpose: curves then holds the X and Z curves of this node, which the check at
    // the end of the test reads.
    KZelAnimCurveNode* missingY = EulerNode({{0, {0, 0, 0}}, {10, {370, 0, 0}}}, curves, 1);

    struct Case
    {
        const char* mName;
        KZelAnimCurveNode* mNode;
        // The filters number two of the refusals the other way round: a node that is no rotation
        // is 2 for the unroll and 3 for the gimbal filter, a missing curve 3 and 2.
        int mUnrollId;
        const char* mUnrollText;
        int mGimbalId;
        const char* mGimbalText;
    } cases[] = {
        {"no animation", still, 0, "Unroll Filter. Not all channels are animated", 0,
         "Gimble Killer. Not all channels are animated"},
        {"not a rotation", translation, 2, "Unroll Filter. Not a Rotation node!", 3,
         "Gimble Killer. Not a Rotation node!"},
        {"a channel without a curve", missingY, 3, "Unroll Filter. Not enough animation curves.", 2,
         "Gimble Killer. Not enough animation curves."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        for (bool apply : {false, true}) {
            // New filters for each call, so that an error read below cannot be left over from the
            // call before.
            KZelAnimCurveFilterUnroll unroll;
            KZelAnimCurveFilterGimbleKiller gimbal;
            EXPECT_FALSE(apply ? unroll.Apply(*c.mNode) : unroll.NeedApply(*c.mNode));
            EXPECT_EQ(unroll.GetLastErrorID(), c.mUnrollId);
            EXPECT_STREQ(unroll.GetLastErrorString(), c.mUnrollText);
            EXPECT_FALSE(apply ? gimbal.Apply(*c.mNode) : gimbal.NeedApply(*c.mNode));
            EXPECT_EQ(gimbal.GetLastErrorID(), c.mGimbalId);
            EXPECT_STREQ(gimbal.GetLastErrorString(), c.mGimbalText);
        }
    }
    // The node without a Y curve was left as it was.
    EXPECT_EQ(Values(*curves[0]->GetKFCurve()), (std::vector<float>{0, 370}));
}

TEST_F(SceneRotationNodeTest, ChannelCurvesConnectedOrDisconnectedLateAreSeen)
{
    const RotationKeys keys = {{0, {10, 0, 0}}, {10, {370, 0, 0}}};
    for (bool unroll : {true, false}) {
        SCOPED_TRACE(unroll ? "unroll" : "gimbal");
        std::vector<KZelAnimCurve*> curves;
        KZelAnimCurveNode* node = EulerNode(keys, curves, 2);
        KZelAnimCurve* z = SceneCurve({{0, 0}, {10, 0}});
        KZelAnimCurveFilterUnroll unrollFilter;
        KZelAnimCurveFilterGimbleKiller gimbalFilter;
        // One branch is cast to the base class because the two filter types have no common type of
        // their own; the steps below then serve both.
        KZelAnimCurveFilter& filter = unroll ? static_cast<KZelAnimCurveFilter&>(unrollFilter) : gimbalFilter;

        // The curve-engine view made before the connection must not keep the node at two curves.
        ASSERT_NE(node->GetKFCurveNode(false), nullptr);
        EXPECT_FALSE(filter.NeedApply(*node));
        ASSERT_TRUE(node->ConnectToChannel(z, 2, false));
        EXPECT_TRUE(filter.NeedApply(*node)) << filter.GetLastErrorString();
        ASSERT_TRUE(filter.Apply(*node)) << filter.GetLastErrorString();
        // Once Z has a curve the node is filtered, and 370 comes down to 10, one turn lower.
        EXPECT_NEAR(curves[0]->KeyGetValue(1), 10.0f, 1e-3);

        ASSERT_TRUE(node->DisconnectFromChannel(z, 2));
        // The filter has just accepted this node, so it has to look at the channels again and not
        // rely on its earlier answer.
        EXPECT_FALSE(filter.NeedApply(*node));
        EXPECT_EQ(filter.GetLastErrorID(), unroll ? 3 : 2);
        EXPECT_FALSE(filter.Apply(*node));
        EXPECT_EQ(filter.GetLastErrorID(), unroll ? 3 : 2);
    }
}

} // namespace
} // namespace zeltest
