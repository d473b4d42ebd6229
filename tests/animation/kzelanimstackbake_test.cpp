/*
 * Checks BakeLayers, which samples the layered animation of a stack at a fixed period and leaves
 * one base layer holding the sampled keys. The fixture points the evaluator at the stack before a
 * test animates properties on the base layer and on a second one. The tests then compare key
 * times, key values, layers and curve nodes with results worked out by hand. Refused input must
 * leave the layers and the curve nodes as they were.
 */
#include "evaluationfixture.h"

#include <limits>
#include <vector>

namespace zeltest {

namespace {

class BakeTest : public EvaluationTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // passed on here before the node is made.
        ASSERT_NO_FATAL_FAILURE(EvaluationTest::SetUp());
        mNode = Node("cube", nullptr, 1.0, 2.0, 3.0);
        ASSERT_NE(mNode, nullptr);
        // The samples are taken through the evaluator, so it has to look at the stack that is
        // baked.
        Evaluator()->SetContext(mStack);
    }

    /// The curve nodes connected to the property.
    static std::vector<KZelAnimCurveNode*> CurveNodesOf(const KZelProperty& property)
    {
        std::vector<KZelAnimCurveNode*> nodes;
        for (int i = 0; i < property.GetSrcObjectCount(KZelAnimCurveNode::ClassId); ++i)
            nodes.push_back(static_cast<KZelAnimCurveNode*>(property.GetSrcObject(KZelAnimCurveNode::ClassId, i)));
        return nodes;
    }
    static std::vector<KTime> KeyTimes(KZelAnimCurve* curve)
    {
        std::vector<KTime> times;
        // A null curve gives an empty list, so a comparison fails instead of reading through null.
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            times.push_back(curve->KeyGetTime(i));
        return times;
    }
    int Layers() const { return mStack->GetSrcObjectCount(KZelAnimLayer::ClassId); }

    KZelNode* mNode = nullptr;
};

} // namespace

TEST_F(BakeTest, SamplesRunFromStartToTheFirstTimeAtOrAfterStop)
{
    struct Case
    {
        KTime mStop;
        std::vector<KTime> mTimes;
    };
    // With start 0 and period 5 the stop 10 is hit exactly. The stop 11 lies between two samples,
    // so 15 is added. The stop -3 is already passed at 0, which leaves one key.
    const Case cases[] = {{KTime(10), {0, 5, 10}}, {KTime(11), {0, 5, 10, 15}}, {KTime(-3), {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mStop.Get());
        KZelProperty visibility = mNode->Visibility;
        Animate(visibility, mBase, {1.0});
        Animate(visibility, Layer("second"), {-0.5});
        ASSERT_TRUE(mStack->BakeLayers(Evaluator(), KTime(0), c.mStop, KTime(5)));
        const std::vector<KZelAnimCurveNode*> nodes = CurveNodesOf(visibility);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(KeyTimes(nodes[0]->GetCurve(0u)), c.mTimes);
        // The property's own value 1 plus 1.0 and -0.5 makes 1.5.
        EXPECT_FLOAT_EQ(nodes[0]->GetCurve(0u)->KeyGetValue(0), 1.5f) << "the value 1 with both layers added";
        // Takes the baked node away, so that the next case does not start with the leftover of
        // this one.
        nodes[0]->Destroy();
    }
}

TEST_F(BakeTest, ASecondLayerTranslationBecomesOneBaseNode)
{
    KZelAnimCurveNode* base = Animate(mNode->LclTranslation, mBase, {4.0, 5.0, 6.0});
    // The weight of 50 makes this layer count by half.
    KZelAnimLayer* second = Layer("second", 50.0);
    KZelAnimCurveNode* upper = Animate(mNode->LclTranslation, second, {2.0, 0.0, -2.0});
    Keys(upper->GetCurve(0u), {{KTime(10), 4.0f}});
    // Only on the base layer: left as it is.
    KZelAnimCurveNode* rotation = Animate(mNode->LclRotation, mBase, {0.0, 90.0, 0.0});
    mStack->SetLocalTimeSpan(KTimeSpan(0, 10));

    ASSERT_TRUE(mStack->BakeLayers(Evaluator(), KTime(0), KTime(10), KTime(5)));
    EXPECT_EQ(Layers(), 1);
    const std::vector<KZelAnimCurveNode*> nodes = CurveNodesOf(mNode->LclTranslation);
    ASSERT_EQ(nodes.size(), 1u);
    KZelAnimCurveNode* baked = nodes[0];
    EXPECT_NE(baked, base);
    EXPECT_STREQ(baked->GetName(), "T");
    EXPECT_TRUE(mBase->IsMember(baked));
    ASSERT_EQ(baked->GetChannelsCount(), 3u);
    // The base values plus half the second layer's, key by key (x of the second layer runs
    // from 2 to 4).
    const float expected[3][3] = {{5.0f, 5.5f, 6.0f}, {5.0f, 5.0f, 5.0f}, {5.0f, 5.0f, 5.0f}};
    // For x that is 4 + 2/2 = 5 at time 0, 4 + 3/2 = 5.5 at 5 and 4 + 4/2 = 6 at 10. y stays at 5
    // + 0 and z at 6 - 2/2 = 5.
    for (unsigned int channel = 0; channel < 3; ++channel) {
        KZelAnimCurve* curve = baked->GetCurve(channel);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(KeyTimes(curve), (std::vector<KTime>{0, 5, 10}));
        for (int key = 0; key < curve->KeyGetCount() && key < 3; ++key)
            EXPECT_NEAR(curve->KeyGetValue(key), expected[channel][key], 1e-4) << channel << " " << key;
    }
    EXPECT_EQ(CurveNodesOf(mNode->LclRotation), std::vector<KZelAnimCurveNode*>{rotation});
    EXPECT_EQ(mStack->GetLocalTimeSpan(), KTimeSpan(0, 10)) << "same start and stop: the span stays";
    EXPECT_TRUE(NearXYZ(mNode->EvaluateLocalTranslation(KTime(10)), 6.0, 5.0, 5.0, 1e-4)) << "evaluated as before";
}

TEST_F(BakeTest, ANewStartOrStopTakesTheAnimatedInterval)
{
    KZelProperty visibility = mNode->Visibility;
    // This key at 40 lies behind the baked range, so the span must end at 30 and not here.
    Keys(Animate(visibility, mBase, {1.0})->GetCurve(0u), {{KTime(40), 1.0f}});
    Animate(visibility, Layer("second"), {0.0});
    ASSERT_TRUE(mStack->BakeLayers(Evaluator(), KTime(-10), KTime(30), KTime(20)));
    EXPECT_EQ(mStack->GetLocalTimeSpan(), KTimeSpan(-10, 30)) << "the keys baked at -10, 10 and 30";
}

TEST_F(BakeTest, RefusedInputChangesNothing)
{
    KZelAnimCurveNode* base = Animate(mNode->LclTranslation, mBase, {4.0, 5.0, 6.0});
    EXPECT_FALSE(mStack->BakeLayers(Evaluator(), KTime(0), KTime(10), KTime(5))) << "one layer";
    EXPECT_EQ(Layers(), 1);

    KZelAnimCurveNode* upper = Animate(mNode->LclTranslation, Layer("second"), {2.0, 0.0, -2.0});
    struct Case
    {
        const char* mName;
        KZelAnimEvaluator* mEvaluator;
        KTime mStop;
        KTime mPeriod;
    };
    // A quarter of this, rounded down, fits four times and ends 3 short of it; one more step would
    // no longer fit into 64 bits.
    const KTime largest(std::numeric_limits<int64_t>::max());
    // From 0 up to the cap in steps of 1 there are cap + 1 samples, one too many.
    const Case cases[] = {{"a period of 0", Evaluator(), KTime(10), KTime(0)},
                          {"a negative period", Evaluator(), KTime(10), KTime(-5)},
                          {"more samples than the cap", Evaluator(), KTime(KZelAnimStack::kMaxBakeSamples), KTime(1)},
                          {"samples beyond the largest time", Evaluator(), largest, largest / KTime(4)},
                          {"no evaluator", nullptr, KTime(10), KTime(5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_FALSE(mStack->BakeLayers(c.mEvaluator, KTime(0), c.mStop, c.mPeriod));
        EXPECT_EQ(Layers(), 2);
        EXPECT_EQ(CurveNodesOf(mNode->LclTranslation), (std::vector<KZelAnimCurveNode*>{base, upper}));
    }
    // Nearly the same stop passes with a longer period: the number of samples is limited, not the
    // length of the range.
    EXPECT_TRUE(mStack->BakeLayers(Evaluator(), KTime(0), KTime(KZelAnimStack::kMaxBakeSamples - 1), KTime(1000)));

    KZelAnimStack* empty = KZelAnimStack::Create(mScene, "empty");
    // Two layers get this stack past the refusal of a single layer, so the test reaches the lack
    // of animated properties.
    KZelAnimLayer::Create(empty, "BaseLayer");
    KZelAnimLayer::Create(empty, "second");
    EXPECT_FALSE(empty->BakeLayers(Evaluator(), KTime(0), KTime(10), KTime(5))) << "nothing animated";
}

} // namespace zeltest
