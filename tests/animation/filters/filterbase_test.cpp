/*
 * Checks what the two filter base classes, one for curve engine curves and one for scene curves,
 * do around the filtering of a single curve. Two small subclasses record each curve they are given
 * and answer false, so a traversal can be judged by the curves it visits, their order and its own
 * result. The other tests cover how a time span becomes a key range, the default spans, and the
 * whole-turn offsets between Euler angles. The last one covers the query for a uniform
 * interpolation.
 */
#include "filterfixture.h"

#include "animation/filters/kfcurvefilter.h"
#include "animation/filters/kfcurvefilterscale.h"
#include "animation/filters/kzelanimcurvefilter.h"
#include "animation/kfcurveplot.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "math/kamrotationorder.h"
#include "object/kzeldatatype.h"

#include <gtest/gtest.h>

#include <vector>

namespace zeltest {
namespace {

/// Records the curves handed to it and fails each one.
class RecordingFilter : public KFCurveFilter
{
public:
    RecordingFilter() : KFCurveFilter("Recording", nullptr, 0) {}
    bool Apply(KFCurve& curve) override
    {
        mSeen.push_back(&curve);
        return false;
    }
    // Overriding one Apply hides the base's other overloads, so these two forward to the base
    // traversals, which in turn call the recording override.
    bool Apply(KFCurve** curves, int count) override { return KFCurveFilter::Apply(curves, count); }
    bool Apply(KFCurveNode& node, bool recursive = true) override { return KFCurveFilter::Apply(node, recursive); }

    // Curves in the order of the calls; the pointers are only compared, and a test clears the list
    // between traversals.
    std::vector<KFCurve*> mSeen;
};

// Scene counterpart of the recorder. The using declarations bring back the overloads hidden by the
// override and make the curve-gathering helper callable from the tests.
class SceneRecordingFilter : public KZelAnimCurveFilter
{
public:
    using KZelAnimCurveFilter::Apply;
    using KZelAnimCurveFilter::GetKFCurvesFromAnimCurve;
    bool Apply(KZelAnimCurve& curve) override
    {
        mSeen.push_back(&curve);
        return false;
    }

    std::vector<KZelAnimCurve*> mSeen;
};

class FilterBaseTest : public FilterTest
{
protected:
    /// An object of the scene with an animatable "Lcl Translation".
    KZelObject* Animated()
    {
        KZelObject* object = KZelObject::Create(mScene, "cube");
        KZelProperty translation = KZelProperty::Create(object, DTLocalTranslation, "Lcl Translation");
        // The tests create curve nodes on this property, so it is marked as animatable first.
        translation.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
        return object;
    }
};

// ---------------------------------------------------------------------------------------------
// Key ranges: the curve engine truncates the span's stop, the scene takes its ceiling.

struct RangeCase
{
    const char* mName;
    std::vector<double> mKeyFrames;
    double mStart; // frames; -1e9 and 1e9 for the open ends
    double mStop;
    // Expected key indices for each family; all four are -1 when the curve has no key.
    int mEngineStart, mEngineStop, mSceneStart, mSceneStop;
};

// Turns the two sentinel values into the open ends of a span and converts other values as frames.
KTime SpanEnd(double frames)
{
    if (frames <= -1e9)
        return KFCURVEFILTER_LOWEST_TIME;
    if (frames >= 1e9)
        return KFCURVEFILTER_HIGHEST_TIME;
    return Frames(frames);
}

TEST_F(FilterBaseTest, KeyRangesOfBothFamilies)
{
    // A span end between two keys has a fractional key index. With keys at 0, 10 and 20, a stop at
    // 15 is index 1.5: the engine takes 1 and the scene 2. Starts are truncated in both, so 2.5
    // gives 2. Spans wholly outside the keys collapse onto the nearest end key, 0 or 2, instead of
    // giving an empty range.
    const RangeCase cases[] = {
        {"empty curve", {}, -1e9, 1e9, -1, -1, -1, -1},
        {"whole span", {0, 10, 20, 30}, -1e9, 1e9, 0, 3, 0, 3},
        {"stop between keys", {0, 10, 20}, -1e9, 15, 0, 1, 0, 2},
        {"both ends between keys", {0, 1, 2, 3, 4, 5, 6, 7}, 2.5, 5.5, 2, 5, 2, 6},
        {"span before the keys", {10, 20, 30}, 0, 5, 0, 0, 0, 0},
        {"span after the keys", {10, 20, 30}, 40, 50, 2, 2, 2, 2},
    };
    for (const RangeCase& c : cases) {
        KFCurve* engine = Curve();
        KZelAnimCurve* scene = SceneCurve();
        for (double frame : c.mKeyFrames) {
            // Both curves receive the same keys, so a differing index can come only from the
            // filter family.
            Fill(*engine, {{frame, 1.0f}});
            Fill(*scene->GetKFCurve(), {{frame, 1.0f}});
        }
        KTime start = SpanEnd(c.mStart);
        KTime stop = SpanEnd(c.mStop);
        KFCurveFilterScale engineFilter;
        engineFilter.SetStartTime(start);
        engineFilter.SetStopTime(stop);
        SceneRecordingFilter sceneFilter;
        sceneFilter.SetStartTime(start);
        sceneFilter.SetStopTime(stop);
        EXPECT_EQ(engineFilter.GetStartKey(*engine), c.mEngineStart) << c.mName;
        EXPECT_EQ(engineFilter.GetStopKey(*engine), c.mEngineStop) << c.mName;
        EXPECT_EQ(sceneFilter.GetStartKey(*scene), c.mSceneStart) << c.mName;
        EXPECT_EQ(sceneFilter.GetStopKey(*scene), c.mSceneStop) << c.mName;
    }
}

TEST_F(FilterBaseTest, SpansAfterConstructionAndReset)
{
    RecordingFilter engine;
    // A new engine filter covers just time 0 until Reset opens its span, whereas the scene filter
    // below is open from construction.
    EXPECT_EQ(engine.GetStartTime(), KTime(0));
    EXPECT_EQ(engine.GetStopTime(), KTime(0));
    EXPECT_STREQ(engine.GetName(), "Recording");
    engine.Reset();
    // The lower end is one above the smallest 64-bit value, which makes the two ends exact
    // negatives of each other.
    EXPECT_EQ(engine.GetStartTime().Get(), -9223372036854775807LL);
    EXPECT_EQ(engine.GetStopTime().Get(), 9223372036854775807LL);

    SceneRecordingFilter scene;
    EXPECT_EQ(scene.GetStartTime().Get(), -9223372036854775807LL);
    EXPECT_EQ(scene.GetStopTime().Get(), 9223372036854775807LL);
    // The name is null here while the error text is an empty string, so callers must treat the two
    // differently.
    EXPECT_EQ(scene.GetName(), nullptr);
    EXPECT_EQ(scene.GetLastErrorID(), -1);
    EXPECT_STREQ(scene.GetLastErrorString(), "");
}

// ---------------------------------------------------------------------------------------------
// Continuous offsets of Euler angles.

TEST(FilterContinuousOffset, WholeTurnsTowardTheReference)
{
    struct Case
    {
        double mAngles[3];
        double mReference[3];
        // What must be added to the angles to bring them near the reference, in degrees.
        double mOffset[3];
    };
    // Each axis takes the difference divided by 360, rounded to the nearest whole turn with halves
    // going toward zero. For -190 that is about -0.53, giving -360; 540 is exactly 1.5 turns and
    // gives 360; 190.5 - 10 = 180.5 is just over a half and gives 360.
    const Case cases[] = {
        {{0, 0, 0}, {370, -190, 720}, {360, -360, 720}},
        // An exact half turn keeps its whole part; a little more takes the next one.
        {{0, 0, 0}, {180, -180, 540}, {0, 0, 360}},
        {{10, 0, 0}, {190.5, -170, 0}, {360, 0, 0}},
    };
    for (const Case& c : cases) {
        KAMRotationOrder spheric(KAMRotationOrder::kSpheric);
        double angles[3] = {c.mAngles[0], c.mAngles[1], c.mAngles[2]};
        double reference[3] = {c.mReference[0], c.mReference[1], c.mReference[2]};
        // Starts from a value no case expects, so an axis left unwritten would fail the check.
        double offset[3] = {-1, -1, -1};
        EXPECT_FALSE(KZelAnimCurveFilter::GetContinuousOffset(spheric, offset, angles, reference));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(offset[i], c.mOffset[i]) << i;
        }
    }
}

TEST(FilterContinuousOffset, AFlippedTripleAddsAHalfTurn)
{
    // (0, 180, 0) in X-Y-Z order is the same rotation as (180, 0, 180): the flip is nearer.
    KAMRotationOrder xyz(0);
    // Each axis is exactly a half turn from the reference, which whole turns alone cannot close.
    // Adding the expected offset (-180, 180, -180) gives (0, 180, 0), the reference itself.
    double angles[3] = {180.0, 0.0, 180.0};
    double reference[3] = {0.0, 180.0, 0.0};
    double offset[3];
    // True tells the caller that the flipped triple was used, in contrast to the plain whole-turn
    // cases, which answer false.
    ASSERT_TRUE(KZelAnimCurveFilter::GetContinuousOffset(xyz, offset, angles, reference));
    // The flipped base is (360, 180, 360): whole turns of -360 each, plus the half turn.
    EXPECT_EQ(offset[0], -180.0);
    // The middle axis is mirrored, 180 - 0 = 180, and already meets the reference, so no whole
    // turn is added to it.
    EXPECT_EQ(offset[1], 180.0);
    EXPECT_EQ(offset[2], -180.0);
}

// ---------------------------------------------------------------------------------------------
// Traversals.

TEST_F(FilterBaseTest, ArrayAndTreeFormsAnswerTrueWhenEveryCurveFails)
{
    RecordingFilter filter;
    KFCurve* a = Curve({{0, 1.0f}});
    KFCurve* b = Curve({{0, 2.0f}});
    KFCurve* curves[] = {a, nullptr, b};
    // The null entry is skipped, and the false returned for both curves does not reach the caller:
    // the result says that the traversal ran, not that a curve was changed.
    EXPECT_TRUE(filter.Apply(curves, 3));
    EXPECT_EQ(filter.mSeen, (std::vector<KFCurve*>{a, b}));
    EXPECT_TRUE(filter.Apply(curves, 0));
    // A count of 0 or less is an accepted empty job, while a null array is refused.
    EXPECT_TRUE(filter.Apply(curves, -1));
    EXPECT_FALSE(filter.Apply(nullptr, 2));

    // Children before the node's own curve; without recursion only the own curve.
    KFCurveNode* node = Node("Lcl Translation", {"X", "Y"});
    // The children already have curves; giving the node its own makes the visiting order of parent
    // and children observable.
    node->FCurveSet(KFCurveCreate(), true);
    filter.mSeen.clear();
    EXPECT_TRUE(filter.Apply(*node, true));
    EXPECT_EQ(filter.mSeen, (std::vector<KFCurve*>{node->Get(0)->FCurveGet(), node->Get(1)->FCurveGet(),
                                                   node->FCurveGet()}));
    filter.mSeen.clear();
    EXPECT_TRUE(filter.Apply(*node, false));
    EXPECT_EQ(filter.mSeen, (std::vector<KFCurve*>{node->FCurveGet()}));

    KFCurveNode* bare = Node("bare");
    filter.mSeen.clear();
    // A node without a curve counts as done, with no call made.
    EXPECT_TRUE(filter.Apply(*bare, false));
    EXPECT_TRUE(filter.mSeen.empty());
    // The base version asks for filtering even though none of these curves has a key.
    EXPECT_TRUE(filter.NeedApply(*node, true));

    SceneRecordingFilter scene;
    KZelAnimCurve* sceneCurves[] = {SceneCurve({{0, 1.0f}}), nullptr};
    EXPECT_TRUE(scene.Apply(sceneCurves, 2));
    EXPECT_EQ(scene.mSeen.size(), 1u);
}

TEST_F(FilterBaseTest, SceneFormsGatherCurvesFromNodesObjectsAndStacks)
{
    SceneRecordingFilter filter;
    // The cast selects the stack overload for a null pointer.
    EXPECT_FALSE(filter.Apply(static_cast<KZelAnimStack*>(nullptr)));
    EXPECT_FALSE(filter.Apply(nullptr, nullptr));
    EXPECT_FALSE(filter.NeedApply(static_cast<KZelAnimStack*>(nullptr)));

    KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take 001");
    ASSERT_NE(stack, nullptr);
    // A stack without layers has nothing to filter, which is success, unlike a null stack.
    EXPECT_TRUE(filter.Apply(stack));
    EXPECT_TRUE(filter.mSeen.empty());

    KZelAnimLayer* layer = KZelAnimLayer::Create(stack, "BaseLayer");
    KZelObject* object = Animated();
    KZelProperty translation = object->FindProperty("Lcl Translation");
    KZelAnimCurveNode* node = layer->CreateCurveNode(translation);
    ASSERT_NE(node, nullptr);
    // X has no key but is still expected in the list: the key on Z is enough to make the node
    // animated, and then its connected curves are all handed over. Y stays unconnected and adds no
    // entry.
    KZelAnimCurve* x = SceneCurve();
    KZelAnimCurve* z = SceneCurve({{0, 1.0f}});
    node->ConnectToChannel(x, 0u);
    node->ConnectToChannel(z, 2u);

    // A node whose evaluated curves have no key is not animated: nothing is called.
    KZelProperty other = Animated()->FindProperty("Lcl Translation");
    KZelAnimCurveNode* still = layer->CreateCurveNode(other);
    still->ConnectToChannel(SceneCurve(), 1u);
    EXPECT_FALSE(filter.Apply(*still));
    EXPECT_TRUE(filter.mSeen.empty());

    EXPECT_TRUE(filter.Apply(*node));
    EXPECT_EQ(filter.mSeen, (std::vector<KZelAnimCurve*>{x, z}));
    filter.mSeen.clear();
    // Going through the object and the stack finds the same two curves and leaves out those of the
    // other object.
    EXPECT_TRUE(filter.Apply(object, stack));
    EXPECT_EQ(filter.mSeen, (std::vector<KZelAnimCurve*>{x, z}));
    filter.mSeen.clear();
    EXPECT_TRUE(filter.Apply(stack));
    // The third curve is the keyless one of the still node. The node form refuses that node, but
    // the stack form gathers its curve without asking for keys.
    EXPECT_EQ(filter.mSeen.size(), 3u);
}

TEST_F(FilterBaseTest, CurveEngineCurvesBehindSceneCurvesSkipNullEntries)
{
    SceneRecordingFilter filter;
    KZelAnimCurve* a = SceneCurve();
    KZelAnimCurve* b = SceneCurve();
    KZelAnimCurve* curves[] = {a, nullptr, b};
    KFCurve* out[3] = {};
    // An impossible count shows whether the call wrote to it; a null array must leave it as it is.
    int count = -5;
    filter.GetKFCurvesFromAnimCurve(nullptr, 3, out, count);
    EXPECT_EQ(count, -5);
    filter.GetKFCurvesFromAnimCurve(curves, 3, out, count);
    // Results are packed, not aligned with the input: b is at index 2 of the input but at index 1
    // of the output, so the caller must use the count.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], a->GetKFCurve());
    EXPECT_EQ(out[1], b->GetKFCurve());
}

// ---------------------------------------------------------------------------------------------
// The same interpolation everywhere.

TEST_F(FilterBaseTest, AllSameInterpolationNeedsAKeyAndFollowsLayersOnlyWhenAsked)
{
    EXPECT_FALSE(KFCURVE_IsAllSameInterpolation(nullptr, KFCURVE_INTERPOLATION_CONSTANT, false));
    KFCurveNode* node = Node("R", {"X", "Y"});
    // Having no keys at all is not uniform but false, so callers cannot take an unanimated node
    // for a constant one.
    EXPECT_FALSE(KFCURVE_IsAllSameInterpolation(node, KFCURVE_INTERPOLATION_CONSTANT, false));

    Fill(*node->Get(0)->FCurveGet(), {{0, 1.0f}, {5, 2.0f}}, KFCURVE_INTERPOLATION_CONSTANT);
    // Y has no key yet and is ignored rather than counted as a mismatch.
    EXPECT_TRUE(KFCURVE_IsAllSameInterpolation(node, KFCURVE_INTERPOLATION_CONSTANT, false));
    EXPECT_FALSE(KFCURVE_IsAllSameInterpolation(node, KFCURVE_INTERPOLATION_LINEAR, false));
    // The combined value accepts keys of a kind it contains, so an exact match is not required.
    EXPECT_TRUE(KFCURVE_IsAllSameInterpolation(node, KFCURVE_INTERPOLATION_ALL, false));

    Fill(*node->Get(1)->FCurveGet(), {{0, 1.0f}}, KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_FALSE(KFCURVE_IsAllSameInterpolation(node, KFCURVE_INTERPOLATION_CONSTANT, false));
    // Removes the mismatch on Y, so the checks below depend on the layer alone.
    node->Get(1)->FCurveGet()->KeyClear();

    // A layer with a linear key counts only when layers are included.
    node->CreateLayerAt(1);
    KFCurveNode* layer = node->LayerGet();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->Get(0), nullptr);
    // The layer's child may come without a curve, and the linear key needs one to live on.
    if (!layer->Get(0)->FCurveGet())
        layer->Get(0)->FCurveSet(KFCurveCreate(), true);
    Fill(*layer->Get(0)->FCurveGet(), {{0, 1.0f}}, KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_TRUE(KFCURVE_IsAllSameInterpolation(node, KFCURVE_INTERPOLATION_CONSTANT, false));
    // The base node is still all constant; the single linear key on the layer turns the answer
    // once layers are followed.
    EXPECT_FALSE(KFCURVE_IsAllSameInterpolation(node, KFCURVE_INTERPOLATION_CONSTANT, true));
}

} // namespace
} // namespace zeltest
