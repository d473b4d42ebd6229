/*
 * Checks that key synchronisation gives a group of curves the same key times without changing
 * their shapes, for curve arrays, curve nodes and scene curves. NeedApply reports whether a group
 * differs and leaves an error ID that tells the reasons apart, while Apply inserts the missing
 * keys in place. The tests therefore take samples or copies before Apply and compare against them
 * afterwards. Further cases cover the time span, large groups, single or null curves, and a scene
 * curve that belongs to no scene.
 */
#include "filterfixture.h"

#include "animation/filters/kfcurvefilterkeysync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeltest {
namespace {

class KeySyncTest : public FilterTest
{
protected:
    /// The values of a curve at the given frames.
    static std::vector<float> At(KFCurve& curve, const std::vector<double>& frames)
    {
        // Sampling before and after Apply lets two states of the same curve be compared, although
        // the filter overwrites the first one.
        std::vector<float> values;
        for (double frame : frames)
            values.push_back(curve.Evaluate(Frames(frame)));
        return values;
    }
    /// The shape within float rounding.
    static void ExpectSame(const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // A fatal failure here leaves only this helper, not the calling test, but it keeps the
        // loop from reading past the shorter list.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i], expected[i], 1e-5) << i;
        }
    }
};

TEST_F(KeySyncTest, EveryKeyTimeBecomesAKeyOfEveryCurveWithoutChangingShapes)
{
    // Frame 5 is where the first curve gains a key, and 2 and 7.5 fall between keys, where a wrong
    // tangent on an inserted key would show.
    const std::vector<double> probes{0, 2, 5, 7.5, 10};
    KFCurve* a = Curve({{0, 0}, {10, 10}}, KFCURVE_INTERPOLATION_CUBIC);
    KFCurve* b = Curve({{5, 3}}, KFCURVE_INTERPOLATION_CUBIC);
    const std::vector<float> beforeA = At(*a, probes);
    const std::vector<float> beforeB = At(*b, probes);
    KFCurve* curves[] = {a, b};
    KFCurveFilterKeySync filter;
    EXPECT_TRUE(filter.NeedApply(curves, 2));
    // ID 2 stands for differing key counts, here two keys against one.
    EXPECT_EQ(filter.GetLastErrorID(), 2);
    EXPECT_TRUE(filter.Apply(curves, 2));
    EXPECT_EQ(TimesInFrames(*a), (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(TimesInFrames(*b), (std::vector<double>{0, 5, 10}));
    ExpectSame(At(*a, probes), beforeA);
    ExpectSame(At(*b, probes), beforeB);
    EXPECT_FALSE(filter.NeedApply(curves, 2));

    KZelAnimCurve* c = SceneCurve({{0, 0}, {10, 10}}, KFCURVE_INTERPOLATION_CUBIC);
    KZelAnimCurve* d = SceneCurve({{5, 3}}, KFCURVE_INTERPOLATION_CUBIC);
    KZelAnimCurve* sceneCurves[] = {c, d};
    KZelAnimCurveFilterKeySync scene;
    EXPECT_STREQ(scene.GetName(), "FCurve Key Synchronizer");
    EXPECT_TRUE(scene.NeedApply(sceneCurves, 2));
    EXPECT_TRUE(scene.Apply(sceneCurves, 2));
    EXPECT_EQ(TimesInFrames(*c->GetKFCurve()), (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(TimesInFrames(*d->GetKFCurve()), (std::vector<double>{0, 5, 10}));
    // This curve was built from the same key as b, so the samples taken from b serve as its
    // reference.
    ExpectSame(At(*d->GetKFCurve(), probes), beforeB);
    EXPECT_FALSE(scene.NeedApply(sceneCurves, 2));
}

TEST_F(KeySyncTest, OnlyKeyTimesInsideTheSpanAreAdded)
{
    // Of the six key times only 4.5 and 5 lie within frames 4 to 6. The first curve gains 4.5 and
    // the second gains 5, while 0, 2, 8 and 10 stay where they were.
    KFCurve* a = Curve({{0, 0}, {5, 5}, {10, 10}});
    KFCurve* b = Curve({{2, 0}, {4.5, 1}, {8, 2}});
    KFCurve* curves[] = {a, b};
    KFCurveFilterKeySync filter;
    KTime start = Frames(4);
    KTime stop = Frames(6);
    filter.SetStartTime(start);
    filter.SetStopTime(stop);
    EXPECT_TRUE(filter.Apply(curves, 2));
    EXPECT_EQ(TimesInFrames(*a), (std::vector<double>{0, 4.5, 5, 10}));
    EXPECT_EQ(TimesInFrames(*b), (std::vector<double>{2, 4.5, 5, 8}));
}

TEST_F(KeySyncTest, TheCurveEngineSynchronisesAnyNumberOfCurves)
{
    std::vector<KFCurve*> curves;
    for (int i = 0; i < 25; ++i)
        curves.push_back(Curve({{double(i), float(i)}, {30, 0}}));
    KFCurveFilterKeySync filter;
    EXPECT_TRUE(filter.Apply(curves.data(), 25));
    for (KFCurve* curve : curves) {
        // Curve i has a key at frame i and one at frame 30, so the union is frames 0 to 24 plus
        // 30, which makes 26 keys.
        ASSERT_EQ(curve->KeyGetCount(), 26);
    }
    EXPECT_FALSE(filter.NeedApply(curves.data(), 25));
}

TEST_F(KeySyncTest, NodesAboveTwentyChildrenAreRefusedByNeedApply)
{
    KFCurveNode* node = Node("many");
    for (int i = 0; i < 21; ++i) {
        const std::string name = "C" + std::to_string(i);
        KFCurveNode* child = KFCurveNodeCreate(name.c_str(), KDataTypeNumber::DataType);
        child->FCurveSet(KFCurveCreate(), true);
        // One key per child, each at its own frame, so a full synchronisation leaves 21 keys,
        // frames 0 to 20, on every child.
        Fill(*child->FCurveGet(), {{double(i), 1}});
        node->Add(child);
    }
    KFCurveFilterKeySync filter;
    EXPECT_FALSE(filter.NeedApply(*node, true));
    // NeedApply also returns false when the curves already match. ID 4 marks this false as a
    // refusal, not as a finding that nothing needs doing.
    EXPECT_EQ(filter.GetLastErrorID(), 4);
    EXPECT_STREQ(filter.GetLastErrorString(), "KeySyncFilter, Curve count is too mush. No support above 20 curves..");
    // The limit holds for NeedApply alone: Apply accepts the same node and fills the last child
    // too.
    EXPECT_TRUE(filter.Apply(*node, true));
    EXPECT_EQ(node->Get(20)->FCurveGet()->KeyGetCount(), 21);

    KFCurveNode* three = Node("T", {"X", "Y", "Z"});
    Fill(*three->Get(0)->FCurveGet(), {{0, 0}, {2, 0}});
    Fill(*three->Get(2)->FCurveGet(), {{1, 0}, {2, 0}});
    EXPECT_TRUE(filter.NeedApply(*three, true));
    EXPECT_TRUE(filter.Apply(*three, true));
    // Y started without keys and receives the union of X and Z.
    EXPECT_EQ(TimesInFrames(*three->Get(1)->FCurveGet()), (std::vector<double>{0, 1, 2}));
}

TEST_F(KeySyncTest, NeedApplyTellsCountsFromTimes)
{
    KFCurve* a = Curve({{0, 0}, {1, 0}, {2, 0}});
    KFCurve* b = Curve({{0, 1}, {1, 1}, {2, 1}});
    KFCurve* c = Curve({{0, 2}, {1, 2}, {2, 2}});
    KFCurve* curves[] = {a, b, c};
    KFCurveFilterKeySync filter;
    // The values differ between the curves but the times agree, so there is nothing to do and the
    // ID is -1.
    EXPECT_FALSE(filter.NeedApply(curves, 3));
    EXPECT_EQ(filter.GetLastErrorID(), -1);
    // Moving the last key from frame 2 to 3 leaves the counts at three each, so only a comparison
    // of times can find the difference. That is reported as ID 3 rather than 2.
    c->KeySetTime(2, Frames(3));
    EXPECT_TRUE(filter.NeedApply(curves, 3));
    EXPECT_EQ(filter.GetLastErrorID(), 3);
    EXPECT_STREQ(filter.GetLastErrorString(), "KeySyncFilter, keys are not synchronized.");
    KFCurve* empties[] = {Curve(), Curve()};
    EXPECT_FALSE(filter.NeedApply(empties, 2));
}

TEST_F(KeySyncTest, OneCurveOrNoneIsNotSynchronised)
{
    KFCurve* a = Curve({{0, 0}});
    KFCurveFilterKeySync filter;
    EXPECT_FALSE(filter.Apply(*a));
    EXPECT_EQ(filter.GetLastErrorID(), 1);
    EXPECT_STREQ(filter.GetLastErrorString(), "KeySyncFilter, No key were changed by filter.");
    EXPECT_FALSE(filter.NeedApply(*a));
    // The null entry does not count as a curve, so a count of 2 still leaves just one.
    KFCurve* one[] = {a, nullptr};
    EXPECT_FALSE(filter.Apply(one, 2));
    EXPECT_FALSE(filter.Apply(nullptr, 3));
    EXPECT_FALSE(filter.NeedApply(nullptr, 0));

    KZelAnimCurveFilterKeySync scene;
    KZelAnimCurve* curve = SceneCurve({{0, 0}});
    // Unlike the curve-engine filter, the scene filter accepts a single curve passed by reference.
    // An array holding that same curve is refused with ID 1.
    EXPECT_TRUE(scene.Apply(*curve));
    EXPECT_FALSE(scene.NeedApply(*curve));
    KZelAnimCurve* single[] = {curve};
    EXPECT_FALSE(scene.NeedApply(single, 1));
    EXPECT_FALSE(scene.Apply(single, 1));
    EXPECT_EQ(scene.GetLastErrorID(), 1);
}

TEST_F(KeySyncTest, SceneCurvesOutsideAnySceneCannotBeCopiedAndStayUnchanged)
{
    KZelAnimCurve* loose = KZelAnimCurve::Create(mManager, "loose");
    ASSERT_NE(loose, nullptr);
    Fill(*loose->GetKFCurve(), {{3, 1}});
    KZelAnimCurve* inScene = SceneCurve({{0, 0}, {6, 1}});
    KZelAnimCurve* curves[] = {inScene, loose};
    KZelAnimCurveFilterKeySync filter;
    EXPECT_FALSE(filter.Apply(curves, 2));
    // One curve that cannot be processed stops the whole group: the curve in the scene must not
    // gain the key at frame 3 either.
    EXPECT_EQ(inScene->KeyGetCount(), 2);
    EXPECT_EQ(loose->KeyGetCount(), 1);
    loose->Destroy();
}

TEST_F(KeySyncTest, LongInterleavedCurvesEndWithEveryKeyTime)
{
    constexpr int kKeys = 5000;
    KFCurve* even = Curve();
    KFCurve* odd = Curve();
    for (int i = 0; i < kKeys; ++i) {
        // The two curves share no key time: one takes the even frames 0 to 9998, the other the odd
        // frames 1 to 9999. Together they cover 10,000 frames without a gap, so key i must end up
        // at frame i.
        even->KeyAppendFast(Frames(2 * i), float(i % 7));
        odd->KeyAppendFast(Frames(2 * i + 1), float(i % 5));
    }
    // Copies made before Apply keep the original curves available for evaluation.
    KFCurve* evenCopy = Curve();
    evenCopy->CopyFrom(*even, true);
    KFCurve* oddCopy = Curve();
    oddCopy->CopyFrom(*odd, true);
    KFCurve* curves[] = {even, odd};
    KFCurveFilterKeySync filter;
    EXPECT_TRUE(filter.Apply(curves, 2));
    ASSERT_EQ(even->KeyGetCount(), 2 * kKeys);
    ASSERT_EQ(odd->KeyGetCount(), 2 * kKeys);
    for (int i = 0; i < 2 * kKeys; ++i) {
        ASSERT_EQ(even->KeyGetTime(i), Frames(i)) << i;
        ASSERT_EQ(odd->KeyGetTime(i), Frames(i)) << i;
        // Compared exactly, without a tolerance: an inserted key must hold just what the original
        // curve evaluates to at that frame, and an original key must keep its value.
        ASSERT_EQ(even->KeyGetValue(i), evenCopy->Evaluate(Frames(i))) << i;
        ASSERT_EQ(odd->KeyGetValue(i), oddCopy->Evaluate(Frames(i))) << i;
    }
}

} // namespace
} // namespace zeltest
