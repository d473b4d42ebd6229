/*
 * Checks the gimble killer, which rewrites three rotation curves so that neighbouring keys lie
 * close together while the orientation stays the same. A key is first fitted to the one before it,
 * by whole turns or by the flipped triple that means the same rotation, and extra keys are then
 * put into steps that remain large. The filter exists for curve-engine curves and for scene
 * curves, and many tests run both on equal keys and demand equal results. The rest cover the time
 * span, the key synchronisation that comes first, and the refusals, after which the curves must be
 * as they were.
 */
#include "rotationfixture.h"

#include "animation/filters/kfcurvefiltergimblekiller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace zeltest {
namespace {

class GimbleKillerTest : public RotationFilterTest
{
protected:
    /// Runs both families on the same keys; the two results must agree. Returns the
    /// curve-engine curves of the scene result.
    template <typename Setup>
    std::array<KFCurve*, 3> KillBoth(const RotationKeys& keys, Setup setup)
    {
        // Each family gets its own curves from the same keys, because Apply changes them in place.
        auto engine = Rotation(keys);
        auto scene = SceneRotation(keys);
        KFCurveFilterGimbleKiller engineFilter;
        KZelAnimCurveFilterGimbleKiller sceneFilter;
        // The same setup goes to two unrelated-looking filter types, so it must be a generic
        // lambda or take the parameter base that both share, as Defaults does.
        setup(engineFilter);
        setup(sceneFilter);
        EXPECT_TRUE(engineFilter.Apply(engine.data(), 3));
        EXPECT_TRUE(sceneFilter.Apply(scene.data(), 3));
        std::array<KFCurve*, 3> result{scene[0]->GetKFCurve(), scene[1]->GetKFCurve(), scene[2]->GetKFCurve()};
        // Key times must match exactly, values only within 1e-4. The times are read from the first
        // curve of each family.
        EXPECT_EQ(TimesInFrames(*engine[0]), TimesInFrames(*result[0]));
        ExpectTriples(Triples(result.data()), Triples(engine.data()), 1e-4f);
        return result;
    }
    static void Defaults(kfcurvefilter_detail::GimbleKillerParameters&) {}

    static double Seconds(KFCurve& curve, int index) { return curve.KeyGetTime(index).GetSecondDouble(); }
    // Makes a time from seconds, for keys that lie closer together than a frame. At 30 frames per
    // second, frame 30 is second 1.
    static KTime At(double seconds)
    {
        KTime time;
        time.SetSecondDouble(seconds);
        return time;
    }
    /// The four ways the two families take three rotation curves.
    enum class Form
    {
        eEngineCurves,
        eEngineNode,
        eSceneCurves,
        eSceneNode
    };
    /// A filter's answer and last error, and every word of the three curves before and after.
    struct FormRun
    {
        bool mAnswer = false;
        int mError = -1;
        std::vector<std::vector<uint64_t>> mBefore;
        std::vector<std::vector<uint64_t>> mAfter;
    };
    /// Rotation curves of the form holding the keys, their curve-engine curves then changed by
    /// shape, and the form's filter run over [startFrame, stopFrame].
    template <typename Shape>
    FormRun RunForm(Form form, const RotationKeys& keys, Shape shape, double startFrame, double stopFrame)
    {
        KFCurve* curves[3] = {nullptr, nullptr, nullptr};
        std::array<KZelAnimCurve*, 3> scene{};
        KFCurveNode* engineNode = nullptr;
        KZelAnimCurveNode* sceneNode = nullptr;
        std::vector<KZelAnimCurve*> channels;
        switch (form) {
        case Form::eEngineCurves: {
            // Only the array of pointers is local to this case. The pointers are copied out, since
            // the rest of the function works on curves.
            const auto loose = Rotation(keys);
            std::copy(loose.begin(), loose.end(), curves);
            break;
        }
        case Form::eEngineNode:
            engineNode = RotationNode(0, keys, curves);
            break;
        case Form::eSceneCurves:
            scene = SceneRotation(keys);
            break;
        case Form::eSceneNode:
            sceneNode = EulerNode(keys, channels);
            std::copy(channels.begin(), channels.end(), scene.begin());
            break;
        }
        // A filled scene array marks the two scene forms. Their curve-engine curves are fetched
        // here, so that shape and the snapshots handle all four forms alike.
        for (int c = 0; scene[0] && c < 3; ++c)
            curves[c] = scene[c]->GetKFCurve();
        // The shape is applied before the first snapshot; its changes thus belong to the state
        // that a refused call must leave behind.
        shape(curves);
        FormRun run;
        for (KFCurve* curve : curves)
            run.mBefore.push_back(KeyWords(*curve));
        KTime start = Frames(startFrame);
        KTime stop = Frames(stopFrame);
        // Both filters are made and given the span, but only the one that fits the form is run.
        KFCurveFilterGimbleKiller engineFilter;
        KZelAnimCurveFilterGimbleKiller sceneFilter;
        engineFilter.SetStartTime(start);
        engineFilter.SetStopTime(stop);
        sceneFilter.SetStartTime(start);
        sceneFilter.SetStopTime(stop);
        switch (form) {
        case Form::eEngineCurves:
            run.mAnswer = engineFilter.Apply(curves, 3);
            break;
        case Form::eEngineNode:
            run.mAnswer = engineFilter.Apply(*engineNode, true);
            break;
        case Form::eSceneCurves:
            run.mAnswer = sceneFilter.Apply(scene.data(), 3);
            break;
        case Form::eSceneNode:
            run.mAnswer = sceneFilter.Apply(*sceneNode);
            break;
        }
        // The error must come from the filter that ran. The other one was never applied and could
        // only report its initial state.
        run.mError = scene[0] ? sceneFilter.GetLastErrorID() : engineFilter.GetLastErrorID();
        for (KFCurve* curve : curves)
            run.mAfter.push_back(KeyWords(*curve));
        return run;
    }
    static constexpr Form kForms[] = {Form::eEngineCurves, Form::eEngineNode, Form::eSceneCurves, Form::eSceneNode};

    /// Every step between consecutive keys is below the threshold.
    static void ExpectSmallSteps(KFCurve* const* curves)
    {
        const std::vector<Triple> triples = Triples(curves);
        for (size_t i = 1; i < triples.size(); ++i) {
            double step = 0.0;
            // Adds up squared differences, so 75 is a limit on the squared distance. A step on one
            // axis alone may be up to about 8.66 degrees, as 8.66 times 8.66 is about 75.
            for (int c = 0; c < 3; ++c)
                step += (triples[i][c] - triples[i - 1][c]) * (triples[i][c] - triples[i - 1][c]);
            EXPECT_LT(step, 75.0) << "key " << i;
        }
    }
};

TEST_F(GimbleKillerTest, ALargeStepIsRefinedAlongTheShortestRotation)
{
    // One step of 90 degrees has a squared size of 8100, far above 75, so keys must be added. The
    // two given keys become 16, which makes 14 new ones.
    auto curves = KillBoth({{0, {0, 0, 0}}, {30, {90, 0, 0}}}, Defaults);
    ASSERT_EQ(curves[0]->KeyGetCount(), 16);
    // The first new key sits at a sixteenth of a second. Its step of 5.155 degrees has a squared
    // size of about 26.6, well below the limit.
    EXPECT_NEAR(Seconds(*curves[0], 1), 0.0625, 1e-9);
    EXPECT_NEAR(curves[0]->KeyGetValue(1), 5.155f, 1e-3);
    EXPECT_NEAR(Seconds(*curves[0], 14), 0.9269, 1e-4);
    EXPECT_NEAR(curves[0]->KeyGetValue(14), 83.13f, 1e-2);
    // The last key was given, not added, and keeps its 90 degrees. The step before it is 90 -
    // 83.13 = 6.87 degrees, about 47 when squared.
    EXPECT_NEAR(curves[0]->KeyGetValue(15), 90.0f, 1e-4);
    ExpectSmallSteps(curves.data());
    // Starts at 1 because the first key is not rewritten. The added keys and the given last key
    // all end with the same flags on all three curves.
    for (int i = 1; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(curves[c]->InternalPriKeyAttrGetPtr(i)->mFlags, 0x2108u) << "key " << i << " curve " << c;
        }
    }
}

TEST_F(GimbleKillerTest, KeysAreFittedAndSmallStepsLeftAlone)
{
    // The triple (x + 180, 180 - y, z + 180) is the same rotation as (x, y, z), so (190, 160, 210)
    // comes back to (10, 20, 30). Whole turns are taken off per axis: 375 - 360 = 15 and -340 +
    // 360 = 20. That leaves a step of 5 degrees, 25 when squared, so no key is added.
    struct Case
    {
        const char* mName;
        RotationKeys mKeys;
        std::vector<Triple> mExpected;
    } cases[] = {
        {"flipped triple", {{0, {10, 20, 30}}, {30, {190, 160, 210}}}, {{10, 20, 30}, {10, 20, 30}}},
        {"whole turns", {{0, {10, 20, 30}}, {30, {375, -340, 30}}}, {{10, 20, 30}, {15, 20, 30}}},
        {"not a number", {{0, {0, 0, 0}}, {30, {std::numeric_limits<float>::quiet_NaN(), 0, 0}}, {60, {5, 0, 0}}},
         {{0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 180, 180}, {5, 0, 0}}},
        {"not a number first",
         {{0, {std::numeric_limits<float>::quiet_NaN(), 0, 0}}, {30, {370, 0, 0}}, {60, {375, 0, 0}}},
         {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, {370, 0, 0}, {375, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        auto curves = KillBoth(c.mKeys, Defaults);
        // A value that is not a number can't be compared by distance. The second key of that case
        // ends in its flipped form, with 180 for Y and Z, and the key after it stays at 5. When
        // the first key is affected, 370 is not brought down to 10, and 375 is kept because it is
        // already near 370.
        ExpectTriples(Triples(curves.data()), c.mExpected);
        // The first key keeps its own kind; every later one is cubic and automatic.
        EXPECT_EQ(curves[0]->KeyGetInterpolation(0), KFCURVE_INTERPOLATION_LINEAR);
        EXPECT_EQ(curves[0]->KeyGetInterpolation(1), KFCURVE_INTERPOLATION_CUBIC);
        EXPECT_EQ(curves[0]->KeyGetTangeantMode(1), KFCURVE_TANGEANT_AUTO);
    }
}

TEST_F(GimbleKillerTest, KeysCloserThanTheShortestStepAreNotRefined)
{
    // Starts with empty curves, because the keys are placed by seconds below and not by frames.
    auto engine = Rotation({});
    KFCurve* curves[3] = {engine[0], engine[1], engine[2]};
    for (int c = 0; c < 3; ++c) {
        curves[c]->KeyAppendFast(At(0.0), 0.0f);
        // Half a millisecond after the first key. Only X jumps, by 90 degrees.
        curves[c]->KeyAppendFast(At(1.0 / 2000.0), c == 0 ? 90.0f : 0.0f);
    }
    KFCurveFilterGimbleKiller filter;
    ASSERT_TRUE(filter.Apply(curves, 3));
    // The same jump gained 14 keys when it was spread over a second. Here the keys are too close
    // in time, so both stay as given and nothing is put between them.
    ExpectTriples(Triples(curves), {{0, 0, 0}, {90, 0, 0}});
}

TEST_F(GimbleKillerTest, FarTurnsComeBackBeforeTheyAreRefined)
{
    // A billion degrees is 2777778 whole turns less 80 degrees, hence the expected -80. The number
    // has an exact float form, so no rounding blurs the remainder.
    auto curves = KillBoth({{0, {0, 0, 0}}, {30, {1e9f, 0, 0}}}, Defaults);
    const int count = curves[0]->KeyGetCount();
    // A step of 80 degrees is still 6400 when squared, so it is refined after the turns are gone.
    // If refinement came first, it would have to cover the billion degrees.
    ASSERT_GT(count, 2);
    EXPECT_NEAR(curves[0]->KeyGetValue(count - 1), -80.0f, 1e-3);
    ExpectSmallSteps(curves.data());
}

TEST_F(GimbleKillerTest, ASpanAfterTheFirstKeyKeepsTheKeysUpToItsStart)
{
    const RotationKeys keys = {{0, {0, 0, 0}}, {10, {5, 0, 0}}, {20, {370, 0, 0}}};
    // The lambda is generic because KillBoth calls it with both filter types. The start time is a
    // named variable, as the setters are given one throughout these tests.
    auto curves = KillBoth(keys, [&](auto& filter) {
        KTime start = Frames(10);
        filter.SetStartTime(start);
    });
    // The key at frame 10 is the reference: 370 is fitted to its 5 and becomes 10. The step of 5
    // degrees is small, so the count stays at three.
    ExpectTriples(Triples(curves.data()), {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    EXPECT_EQ(curves[0]->KeyGetInterpolation(0), KFCURVE_INTERPOLATION_LINEAR);
    // The key at the start of the span is not rewritten either and stays linear. Only the key
    // after it turns cubic.
    EXPECT_EQ(curves[0]->KeyGetInterpolation(1), KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(curves[0]->KeyGetInterpolation(2), KFCURVE_INTERPOLATION_CUBIC);
}

TEST_F(GimbleKillerTest, KeysAreSynchronisedFirstUnlessTurnedOff)
{
    auto engine = Rotation({{0, {0, 0, 0}}, {10, {4, 4, 4}}});
    // Puts a key at frame 5 of Y, taken from the curve's own first key. It lands between the two
    // others, so it has index 1 when its value is set to 2.
    engine[1]->KeyAdd(Frames(5), engine[1], 0);
    engine[1]->KeySetValue(1, 2.0f);
    KFCurveFilterGimbleKiller filter;
    EXPECT_TRUE(filter.GetApplyKeySyncFilter());
    filter.SetApplyKeySyncFilter(false);
    // Without synchronisation the curves have 2, 3 and 2 keys. The filter works on keys by common
    // index, so it refuses with error 2 and adds nothing.
    EXPECT_FALSE(filter.Apply(engine.data(), 3));
    EXPECT_EQ(filter.GetLastErrorID(), 2);
    EXPECT_EQ(TimesInFrames(*engine[0]), (std::vector<double>{0, 10}));

    // Reset turns the synchronisation back on, and the same filter object then accepts the curves
    // it has just refused.
    filter.Reset();
    EXPECT_TRUE(filter.GetApplyKeySyncFilter());
    EXPECT_TRUE(filter.Apply(engine.data(), 3));
    // X and Z have gained the key at frame 5 that only Y had.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(TimesInFrames(*engine[c]), (std::vector<double>{0, 5, 10})) << c;
    }
}

TEST_F(GimbleKillerTest, ASpanWithoutKeysLeavesTheCurvesAsTheyWere)
{
    const RotationKeys keys = {{0, {10, 30, 0}}, {10, {15, 30, 5}}, {20, {20, 30, 10}}};
    const struct
    {
        const char* mName;
        double mStart;
        double mStop;
    } spans[] = {
        {"past the last key", 100, 200},
        {"before the first key", -200, -100},
        {"between two keys", 12, 18},
    };
    // Three spans times four forms give twelve runs, each on new curves. The span from 12 to 18
    // lies inside the curve's range but between the keys at 10 and 20.
    for (const auto& span : spans) {
        for (Form form : kForms) {
            SCOPED_TRACE(testing::Message() << span.mName << ", form " << static_cast<int>(form));
            const FormRun run = RunForm(form, keys, [](KFCurve* const*) {}, span.mStart, span.mStop);
            // Having no key in the span is no error: the answer is true, and yet no word of any
            // key may differ.
            EXPECT_TRUE(run.mAnswer);
            EXPECT_EQ(run.mAfter, run.mBefore);
        }
    }
}

TEST_F(GimbleKillerTest, ARefusalAfterTheSynchronisationLeavesTheCurvesAsTheyWere)
{
    // X has a key at 5 that the others lack, Z none at 20: synchronised over 0 to 15, Y and Z
    // gain the key at 5, and Z still has one key fewer.
    const RotationKeys keys = {{0, {10, 30, 0}}, {10, {15, 30, 5}}, {20, {20, 30, 10}}};
    // Leaves X with four keys, Y with three and Z with two. After synchronising over the span the
    // counts would be 4, 4 and 3, still unequal.
    const auto uneven = [](KFCurve* const* curves) {
        KFCurveKey key;
        key.Set(Frames(5), 12.0f, KFCURVE_INTERPOLATION_LINEAR);
        curves[0]->KeyAdd(Frames(5), key);
        curves[2]->KeyRemove(2);
    };
    for (Form form : kForms) {
        SCOPED_TRACE(static_cast<int>(form));
        const FormRun run = RunForm(form, keys, uneven, 0, 15);
        EXPECT_FALSE(run.mAnswer);
        EXPECT_EQ(run.mError, 2);
        // Y and Z had received a key by the time of the refusal. Equal words mean that it was
        // taken out again and that the older keys have their former contents.
        EXPECT_EQ(run.mAfter, run.mBefore);
    }
}

TEST_F(GimbleKillerTest, TheCurveEngineRepairsARotationNodeInItsOrder)
{
    // In order X-Z-Y (node order 2) the flip of (10, 20, 30) moves X and Y by half a turn.
    KFCurve* curves[3];
    // The mirrored axis is the middle one of the order, here Z: 180 - 30 = 150, while X and Y
    // become 10 + 180 = 190 and 20 + 180 = 200. Read in the order X-Y-Z this triple would be
    // another rotation, so the result depends on the node's order being used.
    KFCurveNode* node = RotationNode(2, {{0, {10, 20, 30}}, {10, {190, 200, 150}}}, curves);
    KFCurveFilterGimbleKiller filter;
    EXPECT_TRUE(filter.NeedApply(*node, true));
    ASSERT_TRUE(filter.Apply(*node, true));
    ExpectTriples(Triples(curves), {{10, 20, 30}, {10, 20, 30}});
}

TEST_F(GimbleKillerTest, EachFamilyRefusesWhatItCannotRepair)
{
    const RotationKeys keys = {{0, {0, 0, 0}}, {10, {90, 0, 0}}};
    const std::vector<Triple> unchanged{{0, 0, 0}, {90, 0, 0}};
    auto engine = Rotation(keys);
    auto scene = SceneRotation(keys);
    // The arrays below reuse the curves of engine and scene, so one comparison with the unchanged
    // triples after each case covers them.
    KFCurve* engineFour[4] = {engine[0], engine[1], engine[2], engine[0]};
    KFCurve* withNull[3] = {engine[0], nullptr, engine[2]};
    KZelAnimCurve* sceneFour[4] = {scene[0], scene[1], scene[2], scene[0]};
    KZelAnimCurve* sceneWithNull[3] = {scene[0], nullptr, scene[2]};
    auto emptyEngine = Rotation({});
    auto emptyScene = SceneRotation({});
    auto uneven = Rotation(keys);
    // Leaves two keys on X and Y and one on Z. These curves are kept apart so that the others stay
    // even.
    uneven[2]->KeyRemove(1);
    auto sceneUneven = SceneRotation(keys);
    sceneUneven[2]->KeyRemove(1);

    KFCurveNode* twoChannels = Node("R", {"X", "Y"});
    twoChannels->SetLayerType(KFCurveNode::eLayerTypeEulerXYZ);
    // Has three channels with curves but is given no layer type, so it fails only because it isn't
    // marked as a rotation.
    KFCurveNode* plain = Node("R", {"X", "Y", "Z"});
    KFCurveNode* quaternion = Node("R");
    quaternion->SetLayerType(KFCurveNode::eLayerTypeQuat);
    // These channels get no curves. The layer type alone has the node refused, with the same error
    // as the plain one.
    for (const char* name : {"X", "Y", "Z"})
        quaternion->Add(KFCurveNodeCreate(name, KDataTypeNumber::DataType));
    // Three children are not enough: the channels are looked up by name, and without a Y the error
    // is the one for a wrong child count.
    KFCurveNode* missingY = Node("R", {"X", "Q", "Z"});
    missingY->SetLayerType(KFCurveNode::eLayerTypeEulerXYZ);

    const char* needThree = "Need 3 KFCurve to apply a gimble killer filter.";
    const char* childs = "Gimble Killer. ioCurveNode does not have 3 childs.";
    const char* notRotation = "Gimble Killer. Not a Rotation node!";
    struct EngineCase
    {
        const char* mName;
        std::function<bool(KFCurveFilterGimbleKiller&)> mApply;
        int mId;
        const char* mText;
    } engineCases[] = {
        {"one curve", [&](KFCurveFilterGimbleKiller& f) { return f.Apply(*engine[0]); }, 2, "Not 3 curve"},
        {"two curves", [&](KFCurveFilterGimbleKiller& f) { return f.Apply(engine.data(), 2); }, 2, needThree},
        {"four curves", [&](KFCurveFilterGimbleKiller& f) { return f.Apply(engineFour, 4); }, 2, needThree},
        {"a null curve", [&](KFCurveFilterGimbleKiller& f) { return f.Apply(withNull, 3); }, 2, needThree},
        {"two channels", [&](KFCurveFilterGimbleKiller& f) { return f.Apply(*twoChannels, true); }, 2, childs},
        {"not a rotation node", [&](KFCurveFilterGimbleKiller& f) { return f.Apply(*plain, true); }, 3, notRotation},
        {"a quaternion node", [&](KFCurveFilterGimbleKiller& f) { return f.Apply(*quaternion, true); }, 3,
         notRotation},
        {"no channel Y", [&](KFCurveFilterGimbleKiller& f) { return f.Apply(*missingY, true); }, 2, childs},
        {"no key", [&](KFCurveFilterGimbleKiller& f) { return f.Apply(emptyEngine.data(), 3); }, 0, "No key"},
        {"uneven key counts",
         [&](KFCurveFilterGimbleKiller& f) {
             // With synchronisation on, the missing key would be added first. It is turned off so
             // that the uneven counts reach the check.
             f.SetApplyKeySyncFilter(false);
             return f.Apply(uneven.data(), 3);
         },
         2, "Not 3 curve"},
    };
    for (const EngineCase& c : engineCases) {
        SCOPED_TRACE(c.mName);
        // A new filter for each case, so that an error or a setting from the case before can't
        // show up in this one.
        KFCurveFilterGimbleKiller filter;
        EXPECT_FALSE(c.mApply(filter));
        EXPECT_EQ(filter.GetLastErrorID(), c.mId);
        EXPECT_STREQ(filter.GetLastErrorString(), c.mText);
        ExpectTriples(Triples(engine.data()), unchanged);
    }
    // The counts are still 2 and 1, so the refusal did not even them out.
    EXPECT_EQ(uneven[0]->KeyGetCount(), 2);
    EXPECT_EQ(uneven[2]->KeyGetCount(), 1);

    const char* notEnough = "Gimble Killer. Not enough animation curves.";
    // The scene family words the wrong curve count in its own way. Where -1 and an empty text are
    // expected, the call answers false without recording an error: a single curve, a stack, and
    // both questions put to NeedApply.
    struct SceneCase
    {
        const char* mName;
        std::function<bool(KZelAnimCurveFilterGimbleKiller&)> mApply;
        int mId;
        const char* mText;
    } sceneCases[] = {
        {"one curve", [&](KZelAnimCurveFilterGimbleKiller& f) { return f.Apply(*scene[0]); }, -1, ""},
        {"two curves", [&](KZelAnimCurveFilterGimbleKiller& f) { return f.Apply(scene.data(), 2); }, 2, notEnough},
        {"four curves", [&](KZelAnimCurveFilterGimbleKiller& f) { return f.Apply(sceneFour, 4); }, 2, notEnough},
        {"a null curve", [&](KZelAnimCurveFilterGimbleKiller& f) { return f.Apply(sceneWithNull, 3); }, 2,
         notEnough},
        {"no key", [&](KZelAnimCurveFilterGimbleKiller& f) { return f.Apply(emptyScene.data(), 3); }, 0, "No key"},
        {"uneven key counts",
         [&](KZelAnimCurveFilterGimbleKiller& f) {
             f.SetApplyKeySyncFilter(false);
             return f.Apply(sceneUneven.data(), 3);
         },
         2, "Not 3 curve"},
        {"asked of four curves", [&](KZelAnimCurveFilterGimbleKiller& f) { return f.NeedApply(sceneFour, 4); }, -1,
         ""},
        {"asked of one curve", [&](KZelAnimCurveFilterGimbleKiller& f) { return f.NeedApply(*scene[0]); }, -1, ""},
        {"a stack", [&](KZelAnimCurveFilterGimbleKiller& f) { return f.Apply(static_cast<KZelAnimStack*>(nullptr)); },
         -1, ""},
    };
    for (const SceneCase& c : sceneCases) {
        SCOPED_TRACE(c.mName);
        KZelAnimCurveFilterGimbleKiller filter;
        EXPECT_FALSE(c.mApply(filter));
        EXPECT_EQ(filter.GetLastErrorID(), c.mId);
        EXPECT_STREQ(filter.GetLastErrorString(), c.mText);
        // Scene curves are read like curve-engine ones here, and X must still go from 0 to 90 with
        // no key added.
        ExpectTriples(Triples(scene), unchanged);
    }
    EXPECT_EQ(sceneUneven[2]->KeyGetCount(), 1);

    KZelAnimCurveFilterGimbleKiller sceneFilter;
    EXPECT_TRUE(sceneFilter.NeedApply(scene.data(), 3));
    EXPECT_STREQ(sceneFilter.GetName(), "Gimble Killer");
    KFCurveFilterGimbleKiller engineFilter;
    EXPECT_STREQ(engineFilter.GetName(), "Gimble Killer");
    // The families differ on a single curve: this one answers true to NeedApply, although its
    // Apply refuses such a curve, while the scene filter answers false to both.
    EXPECT_TRUE(engineFilter.NeedApply(*engine[0]));
}

} // namespace
} // namespace zeltest
