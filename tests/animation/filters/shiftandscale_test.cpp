/*
 * Checks two pairs of filters, each in a curve-engine and a scene form: one moves keys in time,
 * the other multiplies their values. The two answer differently: the time filters return false
 * even after moving keys, so success is read from an error ID of -1, while the value filters
 * return true when they change something. Refused curves are compared with their former times or
 * values, since a refusal must not leave part of the keys changed.
 */
#include "filterfixture.h"

#include "animation/filters/kfcurvefilterscale.h"
#include "animation/filters/kfcurvefiltertimeshiftandscale.h"
#include "animation/kzelanimcurvenode.h"
#include "object/kzeldatatype.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zeltest {
namespace {

using ShiftAndScaleTest = FilterTest;

struct ShiftCase
{
    const char* mName;
    double mShiftFrames;
    // Multiplies the shifted time, not the original one; a negative factor leaves the shift to act
    // alone.
    double mScale;
    std::vector<double> mExpected; // frames of keys first at 0, 10 and 20
};

TEST_F(ShiftAndScaleTest, KeysMoveByTheShiftThenScaleAboutZero)
{
    // With a shift of 5 and a scale of 2 the key at 10 goes to (10 + 5) * 2 = 30. In the last case
    // the scale of -1 has no effect: 0, 10 and 20 become -5, 5 and 15.
    const ShiftCase cases[] = {
        {"shift", 5, 1.0, {5, 15, 25}},
        {"shift and scale", 5, 2.0, {10, 30, 50}},
        {"scale", 0, 0.5, {0, 5, 10}},
        {"shift with a negative scale", -5, -1.0, {-5, 5, 15}},
    };
    for (const ShiftCase& c : cases) {
        KFCurve* engine = Curve({{0, 1}, {10, 2}, {20, 3}});
        KZelAnimCurve* scene = SceneCurve({{0, 1}, {10, 2}, {20, 3}});
        KTime shift = Frames(c.mShiftFrames);
        KFCurveFilterTimeShiftAndScale engineFilter;
        engineFilter.SetShift(shift);
        engineFilter.SetScale(c.mScale);
        KZelAnimCurveFilterTSS sceneFilter;
        sceneFilter.SetShift(shift);
        sceneFilter.SetScale(c.mScale);
        // Moving keys still answers false: success is the absence of a new error.
        EXPECT_FALSE(engineFilter.Apply(*engine)) << c.mName;
        EXPECT_FALSE(sceneFilter.Apply(*scene)) << c.mName;
        EXPECT_EQ(engineFilter.GetLastErrorID(), -1) << c.mName;
        EXPECT_EQ(sceneFilter.GetLastErrorID(), -1) << c.mName;
        EXPECT_EQ(TimesInFrames(*engine), c.mExpected) << c.mName;
        EXPECT_EQ(TimesInFrames(*scene->GetKFCurve()), c.mExpected) << c.mName;
        EXPECT_EQ(Values(*engine), (std::vector<float>{1, 2, 3})) << c.mName;
    }
}

TEST_F(ShiftAndScaleTest, NothingToDoAndNoKeysAreReported)
{
    KFCurveFilterTimeShiftAndScale filter;
    EXPECT_STREQ(filter.GetName(), "TimeShiftAndScaleFilter");
    EXPECT_EQ(filter.GetStartTime(), KTime(0));
    // A negative scale is passed over and the shift is still zero, so nothing is left to do and
    // error 1 is reported.
    filter.SetScale(-1.0);
    KFCurve* curve = Curve({{0, 1}, {10, 2}});
    EXPECT_FALSE(filter.Apply(*curve));
    EXPECT_EQ(filter.GetLastErrorID(), 1);
    EXPECT_STREQ(filter.GetLastErrorString(), "TimeShiftAndScaleFilter, No key were changed by filter.");
    EXPECT_EQ(TimesInFrames(*curve), (std::vector<double>{0, 10}));

    KTime shift = Frames(1);
    filter.SetShift(shift);
    // An empty curve is a separate error, with ID 0, even when the shift would have moved keys.
    EXPECT_FALSE(filter.Apply(*Curve()));
    EXPECT_EQ(filter.GetLastErrorID(), 0);
    EXPECT_STREQ(filter.GetLastErrorString(), "TimeShiftAndScaleFilter, No key to be filtered.");

    KZelAnimCurveFilterTSS scene;
    scene.SetShift(shift);
    scene.SetScale(3.0);
    // Reset has to clear both settings: with a shift of 0 and a scale of 1 the Apply below finds
    // nothing to change.
    scene.Reset();
    EXPECT_EQ(scene.GetShift(), KTime(0));
    EXPECT_EQ(scene.GetScale(), 1.0);
    EXPECT_FALSE(scene.Apply(*SceneCurve({{0, 1}})));
    EXPECT_STREQ(scene.GetLastErrorString(), "TimeShiftAndScaleFilter, No key were changed by filter.");
}

TEST_F(ShiftAndScaleTest, AResultOutsideTheTimeRangeIsRefusedWholly)
{
    KFCurve* curve = Curve();
    Fill(*curve, {{0, 1}});
    curve->KeyAppendFast(KTime(int64_t(1) << 62), 2.0f);
    // The second key would land at 2^62 + 2^62 = 2^63, one past the largest signed 64-bit value.
    // The first key would fit at 2^62, yet it has to stay at zero as well.
    KTime shift(int64_t(1) << 62);
    KFCurveFilterTimeShiftAndScale filter;
    filter.SetShift(shift);
    filter.SetScale(1.0);
    EXPECT_FALSE(filter.Apply(*curve));
    EXPECT_EQ(filter.GetLastErrorID(), 1);
    EXPECT_EQ(curve->KeyGetTime(0), KTime(0));
    EXPECT_EQ(curve->KeyGetTime(1), KTime(int64_t(1) << 62));

    // Scaling can leave the range too, and can make keys a tick apart meet.
    KTime none(0);
    filter.SetShift(none);
    // Four times 2^62 is 2^64, again out of range.
    filter.SetScale(4.0);
    EXPECT_FALSE(filter.Apply(*curve));
    EXPECT_EQ(curve->KeyGetTime(1), KTime(int64_t(1) << 62));
    KFCurve* close = Curve();
    close->KeyAppendFast(KTime(2), 1.0f);
    close->KeyAppendFast(KTime(3), 1.0f);
    // Halved, 2 and 3 ticks become 1 and 1.5; cut to whole ticks both are 1, and two keys would
    // share a time.
    filter.SetScale(0.5);
    EXPECT_FALSE(filter.Apply(*close));
    EXPECT_EQ(close->KeyGetTime(0), KTime(2));
    EXPECT_EQ(close->KeyGetTime(1), KTime(3));
}

// ---------------------------------------------------------------------------------------------
// Value scale.

TEST_F(ShiftAndScaleTest, ValuesScaleInBothFamiliesAndTheEngineScalesTheCurveValue)
{
    KFCurve* engine = Curve({{0, 1}, {1, 2}, {2, 3}});
    // The curve has a value of its own beside its keys; 4 differs from the key values, so the 8
    // below can come from nowhere else.
    engine->SetValue(4.0f);
    KZelAnimCurve* scene = SceneCurve({{0, 1}, {1, 2}, {2, 3}});
    KFCurveFilterScale engineFilter;
    engineFilter.SetScale(2.0);
    KZelAnimCurveFilterScale sceneFilter;
    sceneFilter.SetScale(2.0);
    EXPECT_TRUE(engineFilter.Apply(*engine));
    EXPECT_TRUE(sceneFilter.Apply(*scene));
    EXPECT_EQ(Values(*engine), (std::vector<float>{2, 4, 6}));
    EXPECT_EQ(Values(*scene->GetKFCurve()), (std::vector<float>{2, 4, 6}));
    EXPECT_EQ(engine->GetValue(), 8.0f);

    // Without keys the curve engine still scales the curve's value.
    KFCurve* bare = Curve();
    bare->SetValue(1.5f);
    EXPECT_TRUE(engineFilter.Apply(*bare));
    EXPECT_EQ(bare->GetValue(), 3.0f);
}

TEST_F(ShiftAndScaleTest, ANegativeFactorTurnsUserSlopesAroundOnEveryKey)
{
    KFCurve* curve = Curve({{0, 1}, {1, 2}, {2, 3}}, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 0.5f, 0.5f);
    KFCurveFilterScale filter;
    filter.SetScale(-1.0);
    EXPECT_TRUE(filter.Apply(*curve));
    EXPECT_EQ(Values(*curve), (std::vector<float>{-1, -2, -3}));
    for (int i = 0; i < 3; ++i) {
        // The first key has no segment on its left and the last none on its right, so those outer
        // slopes are left unchecked.
        if (i > 0) {
            EXPECT_EQ(curve->KeyGetLeftDerivative(i), -0.5f) << i;
        }
        if (i < 2) {
            EXPECT_EQ(curve->KeyGetRightDerivative(i), -0.5f) << i;
        }
    }
}

TEST_F(ShiftAndScaleTest, ANewCurveEngineValueScaleRefusesUntilGivenAFactor)
{
    KFCurveFilterScale filter;
    EXPECT_STREQ(filter.GetName(), "Filter Scale");
    EXPECT_EQ(filter.GetStopTime(), KFCURVEFILTER_HIGHEST_TIME);
    KFCurve* curve = Curve({{0, 1}});
    curve->SetValue(2.0f);
    // A new engine filter has a factor of 0. Applying it would wipe out the values, but it is
    // refused, and the curve's value stays 2.
    EXPECT_FALSE(filter.Apply(*curve));
    EXPECT_EQ(filter.GetLastErrorID(), 1);
    EXPECT_STREQ(filter.GetLastErrorString(), "FilterScale, No key were changed by filter.");
    EXPECT_EQ(curve->GetValue(), 2.0f);
    filter.SetScale(3.0);
    EXPECT_TRUE(filter.Apply(*curve));
    EXPECT_EQ(curve->KeyGetValue(0), 3.0f);
    filter.Reset();
    EXPECT_EQ(filter.GetScale(), 0.0);

    KZelAnimCurveFilterScale scene;
    EXPECT_EQ(scene.GetScale(), 1.0);
    // The scene filter starts at a factor of 1 instead, which changes nothing and is refused as
    // well.
    EXPECT_FALSE(scene.Apply(*SceneCurve({{0, 1}})));
}

TEST_F(ShiftAndScaleTest, ValueScaleOfASceneNodeScalesChannelValuesAndFirstCurves)
{
    KZelObject* object = KZelObject::Create(mScene, "cube");
    KZelProperty translation = KZelProperty::Create(object, DTLocalTranslation, "Lcl Translation");
    const zelVectorTemplate3<double> value(1.0, 2.0, 3.0);
    translation.Set(&value, eZelTypeDouble3);
    KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    ASSERT_NE(node, nullptr);
    KZelAnimCurve* first = SceneCurve({{0, 1}, {1, 2}});
    KZelAnimCurve* second = SceneCurve({{0, 5}});
    // Both curves go to channel 1, so channels 0 and 2 have a value but no curve.
    node->ConnectToChannel(first, 1u);
    node->ConnectToChannel(second, 1u);

    KZelAnimCurveFilterScale filter;
    filter.SetScale(-2.0);
    EXPECT_TRUE(filter.Apply(*node));
    // The channels are the children of the node's property "d", reached one after another through
    // GetSibling.
    KZelProperty channel = node->FindProperty("d").GetChild();
    std::vector<double> channels;
    for (; channel.IsValid(); channel = channel.GetSibling()) {
        double v = 0.0;
        channel.Get(&v, eZelTypeDouble);
        channels.push_back(v);
    }
    // The channel values 1, 2 and 3 are multiplied by -2, whether or not a curve is connected.
    EXPECT_EQ(channels, (std::vector<double>{-2, -4, -6}));
    EXPECT_EQ(Values(*first->GetKFCurve()), (std::vector<float>{-2, -4}));
    // On a channel with two curves the first is scaled and the second keeps its 5.
    EXPECT_EQ(Values(*second->GetKFCurve()), (std::vector<float>{5}));

    // A factor of 1 still writes the channels, and the curves refuse it.
    filter.SetScale(1.0);
    EXPECT_FALSE(filter.Apply(*node));
}

} // namespace
} // namespace zeltest
