/*
 * Checks how COLLADA animations become curves and how curves are written as COLLADA. The reading
 * tests build XML from an Animation and either hand its element straight to the reader class
 * (CurveOf) or read a whole document and look the curve up in the scene (Curve). The writing tests
 * put keys on a layer, write the scene, then look at the text, at the numbers of single sources,
 * at the schema's verdict or at the scene read back. The last tests compare global matrices at
 * several times, so that static and animated transform parts are judged together. Cases run in a
 * loop mostly share one scene, so what they leave behind adds up.
 */
#include "colladatesting.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "formats/collada/zelcolladaanimation.h"
#include "formats/collada/zelcolladautils.h"
#include "geometry/kzellayer.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzelmesh.h"
#include "io/kzelbuiltinformats.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "scene/kzelnull.h"
#include "support/colladaschema.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

using namespace zelsdk_2012_0;
using zeltest::ColladaFloatSource;
using zeltest::ColladaNameSource;
using zeltest::ColladaScene;

namespace {

typedef KZelAnimCurveDef D;

// One hand-written "animation": its sampler reads the sources below, and a source left empty
// is not written.
struct Animation
{
    std::string mId = "a";
    // The id of a node, the sid of one of its transform elements and, after the dot, the member
    // that is animated. Without the dot and member the animation aims at the whole element, as
    // "n/translate" with three values per key does.
    std::string mTarget = "n/translate.X";
    std::string mTimes = "0 2";
    // The count handed on for the INPUT source. It is not taken from mTimes, so a case that
    // changes the number of times has to change this too; OUTPUT uses it as well unless
    // mOutputKeys is set.
    int mKeys = 2;
    std::string mValues = "0 10";
    int mOutputKeys = -1; ///< mKeys when negative
    // Values per key of OUTPUT: 1 for a single channel, 3 for X, Y and Z together, 16 for a
    // matrix. It is passed on unchecked, so that a case can ask for a stride of 0.
    int mStride = 1;
    // Names separated by spaces. Their key count is taken from the text itself, so a single name
    // next to two times makes an INTERPOLATION source of one key.
    std::string mNames;
    int mNamesStride = 1;
    // One entry per key: a bare value with stride 1, a time and value pair with stride 2, or one
    // value for each component with stride 3. The first key's in-tangent and the last key's
    // out-tangent touch no interval, so the tests fill them with zeros or leave them unchecked.
    std::string mIn;
    int mInStride = 1;
    std::string mOut;
    int mOutStride = 1;
    // Put in ahead of the sources, as the first child of the animation. The unit tests use it to
    // give an animation another unit than its document.
    std::string mAsset;

    // Two strings grow side by side: text takes the sources and inputs takes the sampler's
    // references to them, so an optional source and its input are present or absent together. Each
    // id is made from mId ("a" gives "a-in", "a-out" and "a-s"), which is why animations that
    // share a document need different ids.
    std::string Text() const
    {
        // Counts the keys in a list of tokens. The division drops an incomplete last key, and a
        // stride of 0 or less gives 0 instead of dividing by it: "0 0 2 7" with stride 2 is 4 / 2
        // = 2 keys.
        auto count = [](const std::string& values, int stride) {
            std::istringstream stream(values);
            std::string token;
            int tokens = 0;
            while (stream >> token)
                ++tokens;
            return stride > 0 ? tokens / stride : 0;
        };
        std::string text = "<animation id=\"" + mId + "\">" + mAsset + ColladaFloatSource(mId + "-in", mTimes, mKeys) +
                           ColladaFloatSource(mId + "-out", mValues, mOutputKeys < 0 ? mKeys : mOutputKeys, mStride);
        std::string inputs = "<input semantic=\"INPUT\" source=\"#" + mId + "-in\"/><input semantic=\"OUTPUT\" source=\"#" +
                             mId + "-out\"/>";
        if (!mNames.empty()) {
            text += ColladaNameSource(mId + "-interp", mNames, count(mNames, mNamesStride), "Name_array", mNamesStride);
            inputs += "<input semantic=\"INTERPOLATION\" source=\"#" + mId + "-interp\"/>";
        }
        if (!mIn.empty()) {
            text += ColladaFloatSource(mId + "-intan", mIn, count(mIn, mInStride), mInStride);
            inputs += "<input semantic=\"IN_TANGENT\" source=\"#" + mId + "-intan\"/>";
        }
        if (!mOut.empty()) {
            text += ColladaFloatSource(mId + "-outtan", mOut, count(mOut, mOutStride), mOutStride);
            inputs += "<input semantic=\"OUT_TANGENT\" source=\"#" + mId + "-outtan\"/>";
        }
        // The sampler follows the sources it refers to, and the channel names the sampler by its
        // "-s" id and ties it to the target.
        return text + "<sampler id=\"" + mId + "-s\">" + inputs + "</sampler><channel source=\"#" + mId +
               "-s\" target=\"" + mTarget + "\"/></animation>";
    }
};

std::string Library(const std::string& animations)
{
    return "<library_animations>" + animations + "</library_animations>";
}

// A node "n" whose transform stack the animations above may target.
std::string AnimatedNode(const std::string& animations, const std::string& stack = "<translate sid=\"translate\">0 0 0</translate>",
                         const std::string& clips = "")
{
    // The clips come after the library of animations as a library of their own, so they must be
    // passed as a complete library element or left empty.
    return ColladaScene("<node id=\"n\" name=\"n\">" + stack + "</node>", Library(animations) + clips);
}

// CurveOf suits tests of keys, tangents and notices, since no node or target has to exist. Curve
// suits tests of targets, units and clips, which need the whole document to have been read first.
class ColladaAnimationTest : public zeltest::ColladaTest
{
protected:
    /// The curve made from the animation's component 0 (the keys read by the element alone).
    KZelAnimCurve* CurveOf(const Animation& animation, int component = 0, double factor = 1.0)
    {
        const std::string text = animation.Text();
        // The text is parsed as a document of its own with the animation as its root;
        // XML_PARSE_NONET keeps the parser off the network. Text that is not well formed gives
        // null, which fails the test and makes CurveOf return null.
        xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "a.dae", nullptr, XML_PARSE_NONET);
        EXPECT_NE(document, nullptr);
        if (!document)
            return nullptr;
        xmlNode* element = xmlDocGetRootElement(document);
        // The reader wants the sources by id, without the "#" that the inputs write before it.
        // Only direct children are gathered, and a second source with the same id would replace
        // the first.
        std::map<KString, xmlNode*> sources;
        for (xmlNode* child = element->children; child; child = child->next)
            if (ZEL_COLLADA::IsElement(child, "source"))
                sources[ZEL_COLLADA::GetAttributeText(child, "id")] = child;
        // No document has been read on this route, so the scene that will hold the curve is made
        // at the first call. Later calls add their curves to the same scene.
        if (!mScene)
            mScene = KZelScene::Create(mManager, "");
        KZelAnimCurve* curve = KZelAnimCurve::Create(mScene, "");
        ZEL_COLLADA::AnimationElement reader(mManager);
        // The element has to be read before a curve can be filled from it. The element and the
        // mapped sources are nodes of the parsed document, so that is freed only after ToCurve is
        // done.
        reader.FromCOLLADA(element, sources);
        reader.ToCurve(curve, component, factor);
        xmlFreeDoc(document);
        return curve;
    }

    /// The curve of the node's property channel on the first layer of the stack.
    KZelAnimCurve* Curve(KZelNode* node, KZelProperty& property, const char* channel, const char* stack = "Take 001")
    {
        // Every step passes a null on: a missing stack, layer, curve node or channel ends as a
        // null curve and not as a crash. Tests rely on this to show that a channel is not animated
        // in a given stack.
        KZelAnimStack* found = static_cast<KZelAnimStack*>(mScene->FindSrcObject(KZelAnimStack::ClassId, stack));
        KZelAnimLayer* layer = found ? static_cast<KZelAnimLayer*>(found->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
        KZelAnimCurveNode* curves = layer ? property.GetCurveNode(layer, false) : nullptr;
        const int index = curves ? curves->GetChannelIndex(channel) : -1;
        (void)node;
        return index < 0 ? nullptr : curves->GetCurve(static_cast<unsigned int>(index));
    }

    // Key times in seconds. A null curve gives an empty list, so a missing curve shows up as a
    // failed comparison.
    static std::vector<double> Times(KZelAnimCurve* curve)
    {
        std::vector<double> times;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            times.push_back(curve->KeyGetTime(i).GetSecondDouble());
        return times;
    }
    // Key values in key order; as with Times, a null curve counts as one without keys.
    static std::vector<float> Values(KZelAnimCurve* curve)
    {
        std::vector<float> values;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            values.push_back(curve->KeyGetValue(i));
        return values;
    }
};

// ---- Keys of one curve ------------------------------------------------------------------------------------

TEST_F(ColladaAnimationTest, InterpolationsAndTangentsBecomeKeys)
{
    // Each case reshapes a default Animation, with keys at 0 s and 2 s and values 0 and 10, and
    // then checks the curve made from it. The slopes below follow from that interval of 2 s and
    // that rise of 10.
    struct Case
    {
        const char* mName;
        std::function<void(Animation&)> mShape;
        std::function<void(KZelAnimCurve*)> mCheck;
    };
    // The weight expected when a tangent entry has no time of its own: its control point is then
    // taken to lie a third of the way into the interval.
    const float third = 0.3333f;
    const Case cases[] = {
        {"LINEAR", [](Animation& a) { a.mNames = "LINEAR LINEAR"; },
         [](KZelAnimCurve* c) {
             EXPECT_EQ(c->KeyGetInterpolation(0), D::eKeyLinear);
             EXPECT_EQ(c->KeyGetTangentMode(0), D::eSlopeAuto);
             EXPECT_FLOAT_EQ(c->KeyGetValue(1), 10.0f);
             EXPECT_NEAR(c->KeyGetTime(1).GetSecondDouble(), 2.0, 1e-9);
         }},
        {"no interpolation source", [](Animation&) {},
         [](KZelAnimCurve* c) { EXPECT_EQ(c->KeyGetInterpolation(0), D::eKeyLinear); }},
        {"STEP", [](Animation& a) { a.mNames = "STEP STEP"; },
         [](KZelAnimCurve* c) {
             EXPECT_EQ(c->KeyGetInterpolation(0), D::eKeyStep);
             EXPECT_EQ(c->KeyGetConstantMode(0), D::eStepHold);
         }},
        {"BEZIER without tangents", [](Animation& a) { a.mNames = "BEZIER BEZIER"; },
         [](KZelAnimCurve* c) {
             EXPECT_EQ(c->KeyGetInterpolation(0), D::eKeyCubic);
             // The mode is tested as a bit and not for equality, so other flags set beside it do
             // not fail the case.
             EXPECT_TRUE(c->KeyGetTangentMode(0) & D::eSlopeAuto);
         }},
        {"BEZIER, one-dimensional tangents",
         [](Animation& a) {
             // With one value per entry the control point's time is implied, a third of 2 s from
             // its key. The out entry 1 of the first key gives the slope 1 / (2 / 3) = 1.5, and
             // the in entry 3 of the second gives 3 / (2 / 3) = 4.5.
             a.mNames = "BEZIER BEZIER";
             a.mIn = "0 3";
             a.mOut = "1 0";
         },
         [third](KZelAnimCurve* c) {
             EXPECT_EQ(c->KeyGetInterpolation(0), D::eKeyCubic);
             EXPECT_TRUE(c->KeyGetTangentMode(0) & D::eSlopeUser);
             EXPECT_NEAR(c->KeyGetRightDerivative(0), 1.0 / (2.0 / 3.0), 1e-5); // entry / (dt / 3)
             EXPECT_NEAR(c->KeyGetLeftDerivative(1), 3.0 / (2.0 / 3.0), 1e-5);
             EXPECT_NEAR(c->KeyGetRightTangentWeight(0), third, 1e-4);
             EXPECT_NEAR(c->KeyGetLeftTangentWeight(1), third, 1e-4);
         }},
        {"BEZIER, control points at their key's time",
         [](Animation& a) {
             // The pairs are time and value: the first key at 0 s has its out control point at (0,
             // 5), the second at 2 s its in control point at (2, 7). Both lie straight above or
             // below their key, where a slope would divide by a time difference of 0; a slope of 0
             // with next to no weight is expected instead.
             a.mNames = "BEZIER BEZIER";
             a.mIn = "0 0 2 7";
             a.mInStride = 2;
             a.mOut = "0 5 2 0";
             a.mOutStride = 2;
         },
         [](KZelAnimCurve* c) {
             EXPECT_FLOAT_EQ(c->KeyGetRightDerivative(0), 0.0f);
             EXPECT_FLOAT_EQ(c->KeyGetLeftDerivative(1), 0.0f);
             EXPECT_NEAR(c->KeyGetRightTangentWeight(0), 0.0, 2e-4); // the smallest weight a key holds
             EXPECT_NEAR(c->KeyGetLeftTangentWeight(1), 0.0, 2e-4);
         }},
        {"BEZIER, control points inside the interval",
         [](Animation& a) {
             // The first key at (0, 0) has its out control point at (0.5, 2.5): the slope is 2.5 /
             // 0.5 = 5, and the weight is the share of the interval it spans, 0.5 / 2 = 0.25.
             a.mNames = "BEZIER BEZIER";
             a.mOut = "0.5 2.5 2 0";
             a.mOutStride = 2;
         },
         [](KZelAnimCurve* c) {
             EXPECT_NEAR(c->KeyGetRightDerivative(0), 5.0, 1e-5);
             EXPECT_NEAR(c->KeyGetRightTangentWeight(0), 0.25, 1e-4);
         }},
        {"a BEZIER key before a LINEAR one",
         [](Animation& a) {
             // The interpolation named at a key governs the interval after it, and a key's
             // in-tangent counts only if it is a BEZIER key itself. The in entry 3 would give 4.5,
             // but the second key is LINEAR, so its left slope is that of the straight line, (10 -
             // 0) / 2 = 5.
             a.mNames = "BEZIER LINEAR";
             a.mIn = "0 3";
             a.mOut = "1 0";
         },
         [](KZelAnimCurve* c) {
             EXPECT_NEAR(c->KeyGetLeftDerivative(1), 5.0, 1e-5); // the chord, not the in-tangent
             EXPECT_NEAR(c->KeyGetRightDerivative(0), 1.5, 1e-5);
             EXPECT_EQ(c->KeyGetInterpolation(1), D::eKeyLinear);
         }},
        {"HERMITE",
         [](Animation& a) {
             a.mNames = "HERMITE HERMITE";
             a.mOut = "2 0";
         },
         [](KZelAnimCurve* c) { EXPECT_NEAR(c->KeyGetRightDerivative(0), 10.0, 1e-5); }},
        {"lower-case linear",
         [](Animation& a) { a.mNames = "linear linear"; },
         [](KZelAnimCurve* c) { EXPECT_EQ(c->KeyGetInterpolation(0), D::eKeyCubic); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Animation animation;
        c.mShape(animation);
        KZelAnimCurve* curve = CurveOf(animation);
        // The checks index key 1, so a curve of another length has to stop the test here.
        ASSERT_EQ(curve->KeyGetCount(), 2);
        c.mCheck(curve);
    }
    // The names are matched by their exact case. "linear" is therefore an unknown type, read as a
    // cubic key with this notice.
    EXPECT_TRUE(HasDetail("Warning: This interpolation type is not supported: linear It will be interpreted as BEZIER."));
}

// The factor applies to values and slopes alike, since a slope is a value per second: 10 becomes
// 1000, and the slope 1 / (2 / 3) = 1.5 becomes 150.
TEST_F(ColladaAnimationTest, FactorsScaleValuesAndSlopes)
{
    Animation animation;
    animation.mNames = "BEZIER BEZIER";
    animation.mOut = "1 0";
    KZelAnimCurve* curve = CurveOf(animation, 0, 100.0);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 1000.0f);
    EXPECT_NEAR(curve->KeyGetRightDerivative(0), 150.0, 1e-3);
}

// With stride 3 the entries of the components are interleaved, so component c of key k stands at k
// * 3 + c. Component 2 thus picks BEZIER from the names, the out entry 3 with its slope 3 / (2 /
// 3) = 4.5, and the value 30 for its second key.
TEST_F(ColladaAnimationTest, PerComponentNamesAndTangentsFollowTheirComponent)
{
    Animation animation;
    animation.mValues = "0 0 0 10 20 30";
    animation.mStride = 3;
    animation.mNames = "LINEAR STEP BEZIER LINEAR STEP BEZIER";
    animation.mNamesStride = 3;
    animation.mOut = "1 2 3 0 0 0";
    animation.mOutStride = 3;
    EXPECT_EQ(CurveOf(animation, 0)->KeyGetInterpolation(0), D::eKeyLinear);
    EXPECT_EQ(CurveOf(animation, 1)->KeyGetInterpolation(0), D::eKeyStep);
    KZelAnimCurve* z = CurveOf(animation, 2);
    EXPECT_EQ(z->KeyGetInterpolation(0), D::eKeyCubic);
    EXPECT_NEAR(z->KeyGetRightDerivative(0), 3.0 / (2.0 / 3.0), 1e-5);
    EXPECT_FLOAT_EQ(z->KeyGetValue(1), 30.0f);
}

// A key is kept only if its time is later than that of the last key kept, and the shortest source
// decides how many keys are looked at. Each case expects the times that survive and the notice
// that tells how many were dropped or read.
TEST_F(ColladaAnimationTest, BrokenKeyListsGiveOrderedKeysAndANotice)
{
    struct Case
    {
        const char* mName;
        std::function<void(Animation&)> mShape;
        std::vector<double> mTimes;
        const char* mNotice;
    };
    const Case cases[] = {
        {"duplicate key times",
         [](Animation& a) {
             // The second key at 1 s is not later than the first one there, so it is dropped and
             // the keys at 0, 1 and 2 s stay.
             a.mTimes = "0 1 1 2";
             a.mKeys = 4;
             a.mValues = "0 1 2 3";
         },
         {0.0, 1.0, 2.0},
         "Warning: The animation element with ID \"a\" has 1 keys whose time is no number or not later than the key "
         "before: they are not read."},
        {"times going back and no number",
         [](Animation& a) {
             // 1 is refused because it comes after 2, NaN because it is no number, and 1e300 is
             // refused as well, which makes three. The 3 stays, since it is compared with 2, the
             // last key kept, and not with the NaN just before it.
             a.mTimes = "0 2 1 NaN 3 1e300";
             a.mKeys = 6;
             a.mValues = "0 1 2 3 4 5";
         },
         {0.0, 2.0, 3.0},
         "Warning: The animation element with ID \"a\" has 3 keys whose time is no number or not later than the key "
         "before: they are not read."},
        {"OUTPUT shorter than INPUT",
         [](Animation& a) {
             // Three times but two values: only the keys that have both are read, so the time 2 is
             // left out.
             a.mTimes = "0 1 2";
             a.mKeys = 3;
             a.mValues = "5 6";
             a.mOutputKeys = 2;
         },
         {0.0, 1.0},
         "Warning: The sources of the animation element with ID \"a\" hold different numbers of keys: 2 keys are read."},
        {"interpolations shorter than INPUT",
         [](Animation& a) { a.mNames = "LINEAR"; },
         {0.0},
         "Warning: The sources of the animation element with ID \"a\" hold different numbers of keys: 1 keys are read."},
        {"output stride 0",
         [](Animation& a) { a.mStride = 0; },
         {},
         "Warning: The sources of the animation element with ID \"a\" hold different numbers of keys: 0 keys are read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Animation animation;
        c.mShape(animation);
        KZelAnimCurve* curve = CurveOf(animation);
        // Exact comparison is possible because the surviving times are whole seconds.
        EXPECT_EQ(Times(curve), c.mTimes);
        EXPECT_TRUE(HasDetail(c.mNotice));
        // Looks at the whole scene, which by now also holds the curves of the cases before.
        EXPECT_EQ(zeltest::BrokenCurves(*mScene), "");
    }
}

// ---- Animations of a document --------------------------------------------------------------------------

TEST_F(ColladaAnimationTest, WithoutClipsTheCurvesGoToTake001)
{
    // A document without a library of clips gets one stack with one layer, under the fixed names
    // checked here; "Take 001" is also the stack that Curve searches by default.
    Read(AnimatedNode(Animation().Text()));
    ASSERT_EQ(mScene->GetSrcObjectCount(KZelAnimStack::ClassId), 1);
    KZelAnimStack* stack = static_cast<KZelAnimStack*>(mScene->GetSrcObject(KZelAnimStack::ClassId, 0));
    EXPECT_STREQ(stack->GetName(), "Take 001");
    ASSERT_EQ(stack->GetMemberCount(), 1);
    EXPECT_STREQ(stack->GetMember(0)->GetName(), "Layer0");
    KZelAnimCurve* curve = Curve(Top(0), Top(0)->LclTranslation, "X");
    EXPECT_EQ(Values(curve), (std::vector<float>{0.0f, 10.0f}));
}

TEST_F(ColladaAnimationTest, EachClipGetsAStackNamedAfterIt)
{
    Animation x, y, free;
    x.mId = "ax";
    y.mId = "ay";
    y.mTarget = "n/translate.Y";
    y.mValues = "0 20";
    // No clip instances this animation. It must not be lost, so a third stack, "Take 001", appears
    // beside "walk" and "run" to hold it.
    free.mId = "az";
    free.mTarget = "n/translate.Z";
    // The clip instances an animation that holds the one of Y.
    const std::string clips = "<library_animation_clips><animation_clip id=\"walk\"><instance_animation url=\"#ax\"/>"
                              "</animation_clip><animation_clip id=\"run\"><instance_animation url=\"#outer\"/>"
                              "</animation_clip></library_animation_clips>";
    Read(AnimatedNode(x.Text() + "<animation id=\"outer\">" + y.Text() + "</animation>" + free.Text(),
                      "<translate sid=\"translate\">0 0 0</translate>", clips));
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelAnimStack::ClassId), 3);
    KZelNode* node = Top(0);
    EXPECT_EQ(Values(Curve(node, node->LclTranslation, "X", "walk")), (std::vector<float>{0.0f, 10.0f}));
    EXPECT_EQ(Values(Curve(node, node->LclTranslation, "Y", "run")), (std::vector<float>{0.0f, 20.0f}));
    EXPECT_EQ(Values(Curve(node, node->LclTranslation, "Z", "Take 001")), (std::vector<float>{0.0f, 10.0f}));
    // An animation goes only into the stack of the clip that instances it: the curve of X belongs
    // to "walk", so "run" has none.
    EXPECT_EQ(Curve(node, node->LclTranslation, "X", "run"), nullptr);
}

TEST_F(ColladaAnimationTest, ThreeValuesPerKeyAnimateXYZ)
{
    Animation animation;
    // The target names the whole translate element, so the three values of each key are shared out
    // to the channels: key 0 holds 1, 2, 3 and key 1 holds 4, 5, 6, which gives X the values 1 and
    // 4.
    animation.mTarget = "n/translate";
    animation.mValues = "1 2 3 4 5 6";
    animation.mStride = 3;
    Read(AnimatedNode(animation.Text()));
    KZelNode* node = Top(0);
    EXPECT_EQ(Values(Curve(node, node->LclTranslation, "X")), (std::vector<float>{1.0f, 4.0f}));
    EXPECT_EQ(Values(Curve(node, node->LclTranslation, "Y")), (std::vector<float>{2.0f, 5.0f}));
    EXPECT_EQ(Values(Curve(node, node->LclTranslation, "Z")), (std::vector<float>{3.0f, 6.0f}));
}

TEST_F(ColladaAnimationTest, UnitsOfAnimationsScaleLengthsOnly)
{
    // Centimetres in a document in metres; the rotation has no length.
    const std::string centimetres = "<asset><unit meter=\"0.01\"/></asset>";
    Animation translation;
    translation.mAsset = centimetres;
    Animation rotation;
    rotation.mId = "r";
    rotation.mTarget = "n/rotateZ.ANGLE";
    rotation.mValues = "0 90";
    rotation.mAsset = centimetres;
    // The animation's own unit is measured against that of the document: 10 centimetres are 10 *
    // 0.01 / 1 = 0.1 metres. The rotation carries the same asset and still has to stay at 90.
    Read(zeltest::ColladaDocument("<asset><unit meter=\"1\"/></asset>" + Library(translation.Text() + rotation.Text()) +
                                  "<library_visual_scenes><visual_scene id=\"VS\"><node id=\"n\">"
                                  "<translate sid=\"translate\">0 0 0</translate><rotate sid=\"rotateZ\">0 0 1 0</rotate>"
                                  "</node></visual_scene></library_visual_scenes>"
                                  "<scene><instance_visual_scene url=\"#VS\"/></scene>"));
    KZelNode* node = Top(0);
    const std::vector<float> translations = Values(Curve(node, node->LclTranslation, "X"));
    ASSERT_EQ(translations.size(), 2u);
    EXPECT_NEAR(translations[1], 0.1f, 1e-6);
    EXPECT_EQ(Values(Curve(node, node->LclRotation, "Z")), (std::vector<float>{0.0f, 90.0f}));
}

TEST_F(ColladaAnimationTest, MatrixAnimationsDecomposeIntoTheNodesCurves)
{
    Animation animation;
    animation.mTarget = "n/matrix";
    // Two matrices written row by row, with the translation in the last column. The first is a
    // pure translation by (1, 2, 3); the second turns by 90 degrees about Z and doubles Z. The
    // document's unit makes the translation 1 / 0.01 = 100 times as large, so key 0 expects 100,
    // 200 and 300.
    animation.mValues = "1 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1  0 -1 0 0 1 0 0 0 0 0 2 0 0 0 0 1";
    animation.mStride = 16;
    // The animation is in metres, the document in centimetres: translations times 100.
    animation.mAsset = "<asset><unit meter=\"1\"/></asset>";
    Read(zeltest::ColladaDocument("<asset><unit meter=\"0.01\"/></asset>" + Library(animation.Text()) +
                                  "<library_visual_scenes><visual_scene id=\"VS\"><node id=\"n\">"
                                  "<matrix sid=\"matrix\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>"
                                  "</node></visual_scene></library_visual_scenes>"
                                  "<scene><instance_visual_scene url=\"#VS\"/></scene>"));
    KZelNode* node = Top(0);
    const char* axes[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<float> translation = Values(Curve(node, node->LclTranslation, axes[axis]));
        ASSERT_EQ(translation.size(), 2u);
        EXPECT_FLOAT_EQ(translation[0], 100.0f * (axis + 1));
        // No interpolation source is given, and the decomposed curves are linear like those of a
        // single channel.
        EXPECT_EQ(Curve(node, node->LclTranslation, axes[axis])->KeyGetInterpolation(0), D::eKeyLinear);
    }
    EXPECT_NEAR(Values(Curve(node, node->LclRotation, "Z"))[1], 90.0f, 1e-4);
    EXPECT_NEAR(Values(Curve(node, node->LclScaling, "Z"))[1], 2.0f, 1e-6);
}

TEST_F(ColladaAnimationTest, AnimationsOfTheWrongShapeAreRefusedWithANotice)
{
    // Both animations are well formed in themselves, with two keys of 7 and of 12 values, so it is
    // the number of values per key that rules them out. A matrix target takes 16 and nothing less,
    // even if the missing last row would be the usual 0 0 0 1.
    Animation seven;
    seven.mValues = "1 2 3 4 5 6 7 8 9 10 11 12 13 14";
    seven.mStride = 7;
    Animation twelve;
    twelve.mId = "m";
    twelve.mTarget = "k/matrix";
    twelve.mValues = "1 0 0 0 0 1 0 0 0 0 1 0 1 0 0 0 0 1 0 0 0 0 1 0";
    twelve.mStride = 12;
    Read(ColladaScene("<node id=\"n\"><translate sid=\"translate\">0 0 0</translate></node><node id=\"k\">"
                      "<matrix sid=\"matrix\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>",
                      Library(seven.Text() + twelve.Text())));
    EXPECT_TRUE(HasDetail("Warning: The animation element with ID \"a\" holds 7 values per key, which the target "
                          "\"n/translate.X\" cannot take: it is not imported."));
    EXPECT_TRUE(HasDetail("Warning: The animation element with ID \"m\" holds 12 values per key where the matrix of "
                          "target \"k/matrix\" needs 16: it is not imported."));
    // With both animations refused there is nothing to hold, so no empty "Take 001" is left
    // behind.
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelAnimStack::ClassId), 0);
}

} // namespace

namespace {

// ---- Writing -------------------------------------------------------------------------------------------

struct Key
{
    double mSeconds;
    float mValue;
    // Applies to the interval from this key to the next. The two slopes below matter only for a
    // cubic key, and both belong to that same interval, so the left slope of a key is given on the
    // key before it.
    D::EInterpolationType mType = D::eKeyLinear;
    float mRight = 0.0f;    ///< right slope of a cubic key
    float mNextLeft = 0.0f; ///< left slope of the next key
};

// Writes the list onto the curve from index 0 up. Nothing is cleared first, so a curve that is set
// again keeps its old keys beyond the end of a shorter list; the test that reuses a curve passes
// two keys each time.
void SetKeys(KZelAnimCurve* curve, const std::vector<Key>& keys)
{
    curve->KeyModifyBegin();
    for (size_t i = 0; i < keys.size(); ++i) {
        KTime time;
        time.SetSecondDouble(keys[i].mSeconds);
        const bool cubic = keys[i].mType == D::eKeyCubic;
        // Only a cubic key takes the user slope mode, which makes the given slopes count; other
        // keys leave their slopes automatic.
        curve->KeySet(static_cast<int>(i), time, keys[i].mValue, keys[i].mType, cubic ? D::eSlopeUser : D::eSlopeAuto,
                      keys[i].mRight, keys[i].mNextLeft, D::eWeightOff, 1.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f);
    }
    curve->KeyModifyEnd();
}

class ColladaAnimationWriterTest : public zeltest::ColladaWriterTest
{
protected:
    // The stack and its layer are made at the first call and reused afterwards. The writer exports
    // the first stack, so a test that adds another stack has to call this before it.
    KZelAnimLayer* Layer()
    {
        if (!mLayer) {
            KZelAnimStack* stack = KZelAnimStack::Create(mScene, "Take");
            mLayer = KZelAnimLayer::Create(mScene, "Layer");
            stack->AddMember(mLayer);
        }
        return mLayer;
    }
    // One settings object serves the whole test: the defaults are filled in once, and each call
    // then sets both properties anew. A later call therefore also changes what an earlier caller
    // still holds.
    KZelIOSettings* Settings(bool singleMatrix, double frameRate = 30.0)
    {
        if (!mSettings) {
            mSettings = KZelIOSettings::Create(mManager, "IOSRoot");
            FillColladaExportOptions(*mSettings);
        }
        mSettings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", singleMatrix);
        mSettings->SetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", frameRate);
        return mSettings;
    }
    /// The text of the written library of animations, empty without one.
    std::string Animations()
    {
        // The cut starts at the opening tag and stops before the closing one, so the result ends
        // with the line break and the indent of the closing tag. Comparing with an empty string
        // tells that no library was written.
        const std::string text = Written();
        const size_t begin = text.find("<library_animations>");
        const size_t end = text.find("</library_animations>");
        return begin == std::string::npos || end == std::string::npos ? "" : text.substr(begin, end - begin);
    }

    KZelAnimLayer* mLayer = nullptr;
    KZelIOSettings* mSettings = nullptr;
};

TEST_F(ColladaAnimationWriterTest, OneCurveIsWrittenAsSourcesSamplerAndChannel)
{
    KZelNode* box = AddNode(mScene->GetRootNode(), "box");
    // Two linear keys need three sources and no tangents. The ids come from the node and the
    // channel, with the bare "box-translate.X" for the sampler, and the whole text is compared, so
    // a change in order, indent or number format shows up here.
    SetKeys(box->LclTranslation.GetCurve<KZelAnimCurve>(Layer(), "X", true), {{0.0, 0.0f}, {1.0, 10.0f}});
    ASSERT_TRUE(Write("out.dae", Settings(false)));
    // Only the transform channel: the node's own animation element would be empty.
    EXPECT_EQ(Animations(),
              "<library_animations>\n"
              "    <animation>\n"
              "      <source id=\"box-translate.X-input\"><float_array id=\"box-translate.X-input-array\" count=\"2\">"
              "0 1</float_array><technique_common><accessor source=\"#box-translate.X-input-array\" "
              "count=\"2\" stride=\"1\"><param type=\"float\"></param></accessor></technique_common></source>\n"
              "      <source id=\"box-translate.X-output\"><float_array id=\"box-translate.X-output-array\" count=\"2\">"
              "0 10</float_array><technique_common><accessor source=\"#box-translate.X-output-array\" "
              "count=\"2\" stride=\"1\"><param type=\"float\"></param></accessor></technique_common></source>\n"
              "      <source id=\"box-translate.X-interpolation\"><Name_array id=\"box-translate.X-interpolation-array\" "
              "count=\"2\">LINEAR LINEAR</Name_array><technique_common><accessor "
              "source=\"#box-translate.X-interpolation-array\" count=\"2\" stride=\"1\"><param type=\"name\"></param>"
              "</accessor></technique_common></source>\n"
              "      <sampler id=\"box-translate.X\">\n"
              "        <input semantic=\"INPUT\" source=\"#box-translate.X-input\"/>\n"
              "        <input semantic=\"OUTPUT\" source=\"#box-translate.X-output\"/>\n"
              "        <input semantic=\"INTERPOLATION\" source=\"#box-translate.X-interpolation\"/>\n"
              "      </sampler>\n"
              "      <channel source=\"#box-translate.X\" target=\"box/translate.X\"/>\n"
              "    </animation>\n  ");
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

TEST_F(ColladaAnimationWriterTest, ABezierKeyAddsTangentPairsForEveryKey)
{
    KZelNode* box = AddNode(mScene->GetRootNode(), "box");
    // The slope 10 over 1 s puts the control points at (1/3, 10/3) and (1 - 1/3, 10 - 10/3). The
    // second key is linear, yet one cubic key is enough for both tangent sources to be written,
    // with a pair for each key and 0 0 where there is no interval to shape.
    SetKeys(box->LclTranslation.GetCurve<KZelAnimCurve>(Layer(), "X", true),
            {{0.0, 0.0f, D::eKeyCubic, 10.0f, 10.0f}, {1.0, 10.0f}});
    ASSERT_TRUE(Write("out.dae", Settings(false)));
    const std::string text = Animations();
    EXPECT_NE(text.find("count=\"2\">BEZIER LINEAR</Name_array>"), std::string::npos);
    // The control points sit a third of a key apart, by the curve's single-precision weight.
    EXPECT_NE(text.find("<float_array id=\"box-translate.X-intan-array\" count=\"4\">0 0 0.6666666567325592 "
                        "6.666666567325592</float_array>"),
              std::string::npos);
    EXPECT_NE(text.find("<float_array id=\"box-translate.X-outtan-array\" count=\"4\">0.3333333432674408 "
                        "3.333333432674408 0 0</float_array>"),
              std::string::npos);
    EXPECT_NE(text.find("<input semantic=\"IN_TANGENT\" source=\"#box-translate.X-intan\"/>\n"
                        "        <input semantic=\"OUT_TANGENT\" source=\"#box-translate.X-outtan\"/>"),
              std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

// The numbers of the array of the source of that id in the written document.
std::vector<double> SourceNumbers(const std::string& path, const std::string& id, std::string* names = nullptr)
{
    // An id that is not found, or a file that cannot be parsed, gives an empty list, so callers
    // check the size before they index. With names given, the tokens go there, joined by single
    // spaces, and the returned list stays empty.
    std::vector<double> numbers;
    xmlDoc* document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    // A walk over the tree with a stack of its own instead of recursion. Only elements are pushed;
    // it starts with a null entry if there is no document, which has no children to visit.
    std::vector<xmlNode*> pending{document ? xmlDocGetRootElement(document) : nullptr};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        for (xmlNode* child = node ? node->children : nullptr; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                pending.push_back(child);
        if (!ZEL_COLLADA::IsElement(node, "source") || ZEL_COLLADA::GetAttributeText(node, "id") != id.c_str())
            continue;
        xmlNode* array = ZEL_COLLADA::FindChildElement(node, "float_array");
        if (!array)
            array = ZEL_COLLADA::FindChildElement(node, "Name_array");
        xmlChar* content = xmlNodeGetContent(array);
        // The stream takes a copy of the text, so the buffer from libxml can be freed before the
        // tokens are read.
        std::istringstream stream(content ? reinterpret_cast<char*>(content) : "");
        xmlFree(content);
        std::string token;
        while (stream >> token) {
            // std::stod throws on text that is no number, so the array of names has to be read
            // with names given.
            if (names)
                *names += (names->empty() ? "" : " ") + token;
            else
                numbers.push_back(std::stod(token));
        }
    }
    xmlFreeDoc(document);
    return numbers;
}

TEST_F(ColladaAnimationWriterTest, OneMatrixIsSampledAtTheExportFrameRate)
{
    KZelNode* box = AddNode(mScene->GetRootNode(), "box");
    SetKeys(box->LclTranslation.GetCurve<KZelAnimCurve>(Layer(), "X", true), {{0.0, 0.0f}, {1.0, 10.0f}});
    ASSERT_TRUE(Write("out.dae", Settings(true)));
    const std::vector<double> times = SourceNumbers(Path("out.dae"), "box-Matrix-animation-input");
    // One second at 30 per second has 30 intervals and, with both ends sampled, 31 times.
    ASSERT_EQ(times.size(), 31u);
    EXPECT_DOUBLE_EQ(times[0], 0.0);
    EXPECT_NEAR(times[1], 1.0 / 30.0, 1e-6);
    EXPECT_DOUBLE_EQ(times[30], 1.0);
    std::string names;
    SourceNumbers(Path("out.dae"), "box-Interpolations", &names);
    // Every sample gets its own name, so the list is as long as the list of times.
    std::string linear = "LINEAR";
    for (int i = 1; i < 31; ++i)
        linear += " LINEAR";
    EXPECT_EQ(names, linear);
    const std::vector<double> matrices = SourceNumbers(Path("out.dae"), "box-Matrix-animation-output-transform");
    ASSERT_EQ(matrices.size(), 31u * 16u);
    EXPECT_NEAR(matrices[3], 0.0, 1e-6); // translation X at the start, in the last column
    // Sample 15 lies at 15 / 30 = 0.5 s, halfway between the values 0 and 10. Its matrix begins at
    // 15 * 16, and the fourth number of the first row is the translation in X.
    EXPECT_NEAR(matrices[15 * 16 + 3], 5.0, 1e-5);
    EXPECT_NE(Animations().find("<channel source=\"#box-Matrix-animation-transform\" target=\"box/matrix\"/>"),
              std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

TEST_F(ColladaAnimationWriterTest, OneMatrixIsSampledAtTheScenesRateUnlessTheCallerSetsOne)
{
    // The option counts only if it differs from its default of 30; at 30 the scene's own rate is
    // used, even when 30 was set on purpose. So 120 with 30 gives 121 samples over one second,
    // while 120 with 24 gives 25.
    struct Case
    {
        KTime::ETimeMode mSceneMode;
        double mOption; ///< the export frame rate; 30 is its default
        size_t mSamples;
    };
    const Case cases[] = {
        {KTime::eTimeMode120, 30.0, 121u},
        {KTime::eTimeMode24, 30.0, 25u},
        {KTime::eTimeMode120, 24.0, 25u},
        {KTime::eTimeMode24, 60.0, 61u},
    };
    KZelNode* box = AddNode(mScene->GetRootNode(), "box");
    SetKeys(box->LclTranslation.GetCurve<KZelAnimCurve>(Layer(), "X", true), {{0.0, 0.0f}, {1.0, 10.0f}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene mode " << c.mSceneMode << ", option " << c.mOption);
        mScene->GetGlobalSettings().SetTimeMode(c.mSceneMode);
        ASSERT_TRUE(Write("out.dae", Settings(true, c.mOption)));
        const std::vector<double> times = SourceNumbers(Path("out.dae"), "box-Matrix-animation-input");
        ASSERT_EQ(times.size(), c.mSamples);
        // With both ends sampled there is one interval less than there are samples: 121 samples
        // over one second lie 1/120 s apart.
        EXPECT_NEAR(times[1], 1.0 / static_cast<double>(c.mSamples - 1), 1e-6);
        EXPECT_DOUBLE_EQ(times.back(), 1.0);
    }
}

TEST_F(ColladaAnimationWriterTest, AHugeFrameRateIsCappedToTheMostSamples)
{
    KZelNode* box = AddNode(mScene->GetRootNode(), "box");
    // A rotation order other than XYZ makes the pivot conversion sample the rotation too.
    box->SetRotationPivot(KZelNode::eSourcePivot, KZelVector4(1.0, 0.0, 0.0));
    box->SetRotationOrder(KZelNode::eSourcePivot, eEulerZYX);
    SetKeys(box->LclTranslation.GetCurve<KZelAnimCurve>(Layer(), "X", true), {{0.0, 0.0f}, {1.0, 10.0f}});
    SetKeys(box->LclRotation.GetCurve<KZelAnimCurve>(Layer(), "Y", true), {{0.0, 0.0f}, {1.0, 90.0f}});
    // The writer is driven by hand because the limit on samples has to be set on it before Write.
    KZelWriterCollada writer(*mManager, 8);
    writer.SetClock(&zeltest::FixedClock);
    writer.SetIOSettings(Settings(true, 1e9));
    writer.SetMaxSampledMatrices(101);
    std::string path = Path("out.dae");
    ASSERT_TRUE(writer.FileCreate(&path[0]));
    ASSERT_TRUE(writer.Write(mScene));
    const std::vector<double> times = SourceNumbers(path, "box-Matrix-animation-input");
    // At this rate one second would ask for a billion samples. The limit of 101 spreads them
    // evenly over the span instead of cutting it short: they lie 0.01 s apart, number 50 falls on
    // 0.5 s and the last one still on 1 s.
    ASSERT_EQ(times.size(), 101u);
    EXPECT_NEAR(times[50], 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(times[100], 1.0);
    EXPECT_TRUE(HasDetail("Warning: The animation of node box is sampled 101 times, fewer than the export frame rate "
                          "asks."));
}

// The last sample holds the last key's pose at its own time, whether the span is a whole
// number of periods or not, and whether the most samples spread it or the frame rate does.
TEST_F(ColladaAnimationWriterTest, TheLastSampledMatrixIsTheLastKeys)
{
    // A case is capped when the rate asks for more samples than mMost; reaching the limit exactly
    // is not capped and gives no notice.
    struct Case
    {
        double mLastKey; ///< seconds; the first key is at 0
        double mRate;
        int mMost;
        size_t mSamples;
        bool mCapped;
    };
    // 0.05 s at 30 per second is one and a half periods, so the end gets an extra sample and three
    // are needed: a limit of 3 is enough, a limit of 2 leaves only the two ends. In the same way
    // one second needs 31, so 31 passes and 30 is capped.
    const Case cases[] = {
        {0.05, 30.0, 1000, 3u, false}, // 0, 1/30, 0.05
        {0.05, 30.0, 3, 3u, false},
        {0.05, 30.0, 2, 2u, true},
        {1.0, 30.0, 31, 31u, false},
        {1.0, 30.0, 30, 30u, true},
        {1.0, 1e9, 8, 8u, true}, // a seventh of a second does not fall on a tick
    };
    KZelNode* box = AddNode(mScene->GetRootNode(), "box");
    KZelAnimCurve* curve = box->LclTranslation.GetCurve<KZelAnimCurve>(Layer(), "X", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys up to " << c.mLastKey << " s at " << c.mRate << " per second, at most "
                                        << c.mMost << " samples");
        SetKeys(curve, {{0.0, 0.0f}, {c.mLastKey, 10.0f}});
        const std::string capped = "Warning: The animation of node box is sampled " + std::to_string(c.mMost) +
                                   " times, fewer than the export frame rate asks.";
        // Notices pile up over the cases, and two cases may share the same text. Counting it
        // before and after the write shows what this case alone has added.
        const std::vector<std::string> before = Details();
        KZelWriterCollada writer(*mManager, 8);
        writer.SetClock(&zeltest::FixedClock);
        writer.SetIOSettings(Settings(true, c.mRate));
        writer.SetMaxSampledMatrices(c.mMost);
        std::string path = Path("out.dae");
        ASSERT_TRUE(writer.FileCreate(&path[0]));
        ASSERT_TRUE(writer.Write(mScene));
        const std::vector<double> times = SourceNumbers(path, "box-Matrix-animation-input");
        ASSERT_FALSE(times.empty());
        EXPECT_EQ(times.size(), c.mSamples);
        EXPECT_DOUBLE_EQ(times.front(), 0.0);
        // Exact, since a last time reached by adding up periods could miss the key by a rounding
        // error.
        EXPECT_DOUBLE_EQ(times.back(), c.mLastKey);
        // Sorted and without equal neighbours, which means strictly rising: the extra sample at
        // the end must not repeat the one before it.
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()) &&
                    std::adjacent_find(times.begin(), times.end()) == times.end());
        const std::vector<double> matrices = SourceNumbers(path, "box-Matrix-animation-output-transform");
        ASSERT_EQ(matrices.size(), times.size() * 16u);
        // The last matrix starts 16 numbers before the end, and its fourth number is the
        // translation in X, which has to be the value of the last key.
        EXPECT_NEAR(matrices[matrices.size() - 16 + 3], 10.0, 1e-5); // translation X, in the last column
        const std::vector<std::string> after = Details();
        EXPECT_EQ(std::count(after.begin(), after.end(), capped) - std::count(before.begin(), before.end(), capped),
                  c.mCapped ? 1 : 0);
    }
}

TEST_F(ColladaAnimationWriterTest, CurvesOfLightsAndCamerasTargetTheirElements)
{
    KZelLight* light = KZelLight::Create(mScene, "Lamp");
    light->LightType.Set(KZelLight::eSpotLight);
    AddNode(mScene->GetRootNode(), "lampNode", light);
    // The property is a percentage and the file holds a factor, so 100 and 50 are written as 1 and
    // 0.5 and come back as 100 and 50.
    SetKeys(light->Intensity.GetCurve<KZelAnimCurve>(Layer(), nullptr, true), {{0.0, 100.0f}, {1.0, 50.0f}});
    // Channel "Y" of a color is green: it is written to the target "color.G" and, unlike the
    // single values, its source id ends in the letter.
    SetKeys(light->Color.GetCurve<KZelAnimCurve>(Layer(), "Y", true), {{0.0, 0.25f}, {1.0, 0.75f}});
    SetKeys(light->ConeAngle.GetCurve<KZelAnimCurve>(Layer(), nullptr, true), {{0.0, 30.0f}, {1.0, 40.0f}});
    // A point light's element holds no angle its curve could aim at.
    KZelLight* bulb = KZelLight::Create(mScene, "Bulb");
    bulb->LightType.Set(KZelLight::ePointLight);
    AddNode(mScene->GetRootNode(), "bulbNode", bulb);
    SetKeys(bulb->ConeAngle.GetCurve<KZelAnimCurve>(Layer(), nullptr, true), {{0.0, 30.0f}, {1.0, 40.0f}});
    KZelCamera* camera = KZelCamera::Create(mScene, "Cam");
    // The aperture mode decides which angle the file holds: vertical gives yfov here, while the
    // focal length mode of the next test gives xfov.
    camera->SetApertureMode(KZelCamera::eVERTICAL);
    AddNode(mScene->GetRootNode(), "camNode", camera);
    SetKeys(camera->FieldOfView.GetCurve<KZelAnimCurve>(Layer(), nullptr, true), {{0.0, 30.0f}, {2.0, 60.0f}});
    KZelCamera* flat = KZelCamera::Create(mScene, "Flat");
    flat->ProjectionType.Set(KZelCamera::eORTHOGONAL);
    AddNode(mScene->GetRootNode(), "flatNode", flat);
    SetKeys(flat->FieldOfView.GetCurve<KZelAnimCurve>(Layer(), nullptr, true), {{0.0, 30.0f}, {2.0, 60.0f}});
    ASSERT_TRUE(Write("out.dae", Settings(false)));

    EXPECT_EQ(SourceNumbers(Path("out.dae"), "Lamp-intensity-animation-output"), (std::vector<double>{1.0, 0.5}));
    EXPECT_EQ(SourceNumbers(Path("out.dae"), "Lamp-color-animation-outputG"), (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(SourceNumbers(Path("out.dae"), "Cam-yfov-animation-output"), (std::vector<double>{30.0, 60.0}));
    const std::string text = Animations();
    EXPECT_NE(text.find("target=\"Lamp/intensity\""), std::string::npos);
    EXPECT_NE(text.find("target=\"Lamp/color.G\""), std::string::npos);
    EXPECT_NE(text.find("target=\"Lamp/angle\""), std::string::npos);
    EXPECT_EQ(text.find("Bulb/angle"), std::string::npos);
    EXPECT_NE(text.find("target=\"Cam/yfov\""), std::string::npos);
    EXPECT_EQ(text.find("Flat"), std::string::npos); // an orthographic camera has no angle
    EXPECT_NE(text.find("<animation id=\"lampNode-anim\" name=\"lampNode\">"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");

    // Read back: the percentages and angles on the properties they came from.
    KZelScene* read = ReadBack();
    KZelNode* lampNode = read->GetRootNode()->FindChild("lampNode", false);
    KZelNode* camNode = read->GetRootNode()->FindChild("camNode", false);
    // A missing node, light or camera has to stop the test here, because the lines below reach
    // through these pointers.
    ASSERT_TRUE(lampNode && lampNode->GetLight() && camNode && camNode->GetCamera());
    KZelAnimStack* stack = static_cast<KZelAnimStack*>(read->GetSrcObject(KZelAnimStack::ClassId, 0));
    KZelAnimLayer* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
    KZelAnimCurve* intensity = lampNode->GetLight()->Intensity.GetCurve<KZelAnimCurve>(layer, nullptr, false);
    ASSERT_NE(intensity, nullptr);
    EXPECT_FLOAT_EQ(intensity->KeyGetValue(1), 50.0f);
    KZelAnimCurve* green = lampNode->GetLight()->Color.GetCurve<KZelAnimCurve>(layer, "Y", false);
    ASSERT_NE(green, nullptr);
    EXPECT_FLOAT_EQ(green->KeyGetValue(1), 0.75f);
    KZelAnimCurve* cone = lampNode->GetLight()->ConeAngle.GetCurve<KZelAnimCurve>(layer, nullptr, false);
    ASSERT_NE(cone, nullptr);
    EXPECT_FLOAT_EQ(cone->KeyGetValue(1), 40.0f);
    KZelAnimCurve* angle = camNode->GetCamera()->FieldOfView.GetCurve<KZelAnimCurve>(layer, nullptr, false);
    ASSERT_NE(angle, nullptr);
    EXPECT_FLOAT_EQ(angle->KeyGetValue(1), 60.0f);
}

TEST_F(ColladaAnimationWriterTest, AFocalLengthCurveIsWrittenAsTheAngleTheCameraHolds)
{
    KZelCamera* camera = KZelCamera::Create(mScene, "Cam");
    camera->SetApertureMode(KZelCamera::eFOCAL_LENGTH);
    AddNode(mScene->GetRootNode(), "camNode", camera);
    SetKeys(camera->FocalLength.GetCurve<KZelAnimCurve>(Layer(), nullptr, true), {{0.0, 35.0f}, {1.0, 50.0f}});
    ASSERT_TRUE(Write("out.dae", Settings(false)));
    const std::vector<double> angles = SourceNumbers(Path("out.dae"), "Cam-xfov-animation-output");
    ASSERT_EQ(angles.size(), 2u);
    // The expected angles come from the camera's own conversion, so the test pins that each key is
    // converted by value and does not repeat the formula. The keys at 35 and 50 stay two keys; no
    // samples are added between them.
    EXPECT_NEAR(angles[0], camera->ComputeFieldOfView(35.0), 1e-5);
    EXPECT_NEAR(angles[1], camera->ComputeFieldOfView(50.0), 1e-5);
    EXPECT_TRUE(HasDetail("Warning: Camera Focal Length converted to Field Of View"));
}

TEST_F(ColladaAnimationWriterTest, ANodeWithoutCurvesOnTheWrittenLayerGetsNoAnimation)
{
    KZelNode* box = AddNode(mScene->GetRootNode(), "box");
    Layer(); // the first stack, which is written, holds nothing
    KZelAnimStack* other = KZelAnimStack::Create(mScene, "Other");
    KZelAnimLayer* layer = KZelAnimLayer::Create(mScene, "OtherLayer");
    other->AddMember(layer);
    SetKeys(box->Visibility.GetCurve<KZelAnimCurve>(layer, nullptr, true), {{0.0, 1.0f}, {1.0, 0.0f}});
    SetKeys(box->LclTranslation.GetCurve<KZelAnimCurve>(Layer(), "X", true), {{0.0, 1.0f}}); // one key
    ASSERT_TRUE(Write("out.dae", Settings(false)));
    // Neither curve gets through: the one of Visibility sits on a layer of the second stack, and
    // the one of X has a single key. With nothing left to write the library is left out
    // altogether, not written empty.
    EXPECT_EQ(Written().find("<library_animations"), std::string::npos);
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");
}

} // namespace

namespace {

// ---- Round trip --------------------------------------------------------------------------------

TEST_F(ColladaAnimationWriterTest, ASceneComesBackWithEveryNumberOfItsArraysExact)
{
    // Numbers six decimals would change: thirds, tenths, tiny and huge ones.
    const double awkward[] = {1.0 / 3.0, 0.1, -2.5e-7, 123456.78901234567, 1e21, -7.0 / 9.0};
    KZelMesh* mesh = KZelMesh::Create(mScene, "");
    mesh->InitControlPoints(4);
    // Each point takes three neighbouring numbers from the table, starting one further on than the
    // point before, so point 3 uses entries 3 to 5 and the table is used to its end.
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(KZelVector4(awkward[i], awkward[i + 1], awkward[i + 2], 1.0), i);
    for (const auto& triangle : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 3}}) {
        mesh->BeginPolygon();
        for (int point : triangle)
            mesh->AddPolygon(point);
        mesh->EndPolygon();
    }
    mesh->CreateLayer();
    auto* uvs = static_cast<KZelLayerElementUV*>(
        mesh->GetLayer(0)->CreateLayerElementOfType(KZelLayerElement::eDiffuseTextures, true));
    uvs->SetMappingMode(KZelLayerElement::eByPolygonVertex);
    // Corners refer to the three coordinates by index, six indices for two triangles of three
    // corners. The second triangle uses them in another order, so a mix-up of indices would show.
    uvs->SetReferenceMode(KZelLayerElement::eIndexToDirect);
    for (int i = 0; i < 3; ++i)
        uvs->GetDirectArray().Add(KZelVector2(awkward[i + 3], awkward[i]));
    const int uvIndices[6] = {0, 1, 2, 0, 2, 1};
    for (int index : uvIndices)
        uvs->GetIndexArray().Add(index);
    KZelNode* arm = AddNode(mScene->GetRootNode(), "Arm", mesh);
    arm->LclTranslation.Set(zelVectorTemplate3<double>(1.0 / 3.0, 0.1, -2.5));
    KZelNode* hand = AddNode(arm, "Hand", KZelNull::Create(mScene, ""));
    hand->LclRotation.Set(zelVectorTemplate3<double>(10.0 / 3.0, 0.0, 45.0));
    // The times are not whole frames and the values are not short decimals, so both have to
    // survive the way through text.
    SetKeys(arm->LclTranslation.GetCurve<KZelAnimCurve>(Layer(), "X", true),
            {{1.0 / 3.0, 0.1f}, {0.7, 1.0f / 3.0f}, {1.1, -7.25e-5f}});
    ASSERT_TRUE(Write("out.dae", Settings(false)));
    EXPECT_EQ(zeltest::ColladaSchemaProblems(Path("out.dae")), "");

    KZelScene* read = ReadBack();
    // The root, Arm and Hand, so no helper node was added on the way.
    EXPECT_EQ(read->GetSrcObjectCount(KZelNode::ClassId), 3);
    KZelNode* readArm = read->GetRootNode()->FindChild("Arm", false);
    ASSERT_NE(readArm, nullptr);
    ASSERT_EQ(readArm->GetChildCount(), 1);
    EXPECT_STREQ(readArm->GetChild(0)->GetName(), "Hand");
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(readArm->LclTranslation.Get()[axis], arm->LclTranslation.Get()[axis], 1e-6);
        EXPECT_NEAR(readArm->GetChild(0)->LclRotation.Get()[axis], hand->LclRotation.Get()[axis], 1e-6);
    }
    KZelMesh* readMesh = readArm->GetMesh();
    ASSERT_NE(readMesh, nullptr);
    ASSERT_EQ(readMesh->GetControlPointsCount(), 4);
    // Compared exactly and not within a tolerance: the file has to carry enough digits for each
    // double to come back as the same one. The transforms above are allowed a difference of 1e-6.
    for (int i = 0; i < 4; ++i)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(readMesh->GetControlPointAt(i)[axis], awkward[i + axis]) << i << "," << axis;
    ASSERT_EQ(readMesh->GetPolygonCount(), 2);
    const KZelLayerElementUV* readUVs = readMesh->GetLayer(0)->GetUVs();
    ASSERT_NE(readUVs, nullptr);
    // Each corner is looked up through the index array, so the coordinate it ends at is what
    // counts and not how the direct array is laid out.
    for (int corner = 0; corner < 6; ++corner) {
        const KZelVector2 actual = readUVs->GetDirectArray().GetAt(readUVs->GetIndexArray().GetAt(corner));
        EXPECT_EQ(actual[0], awkward[uvIndices[corner] + 3]) << corner;
        EXPECT_EQ(actual[1], awkward[uvIndices[corner]]) << corner;
    }
    KZelAnimStack* stack = static_cast<KZelAnimStack*>(read->GetSrcObject(KZelAnimStack::ClassId, 0));
    ASSERT_NE(stack, nullptr);
    KZelAnimLayer* layer = static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0));
    // The original curve is the measure, not the literals given to SetKeys: its times already went
    // through KTime and its values are floats, so what is compared is what the writer had to work
    // with.
    KZelAnimCurve* written = arm->LclTranslation.GetCurve<KZelAnimCurve>(Layer(), "X", false);
    KZelAnimCurve* curve = readArm->LclTranslation.GetCurve<KZelAnimCurve>(layer, "X", false);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->KeyGetCount(), 3);
    for (int key = 0; key < 3; ++key) {
        EXPECT_EQ(curve->KeyGetTime(key).Get(), written->KeyGetTime(key).Get()) << key;
        EXPECT_EQ(curve->KeyGetValue(key), written->KeyGetValue(key)) << key;
    }
}

} // namespace

namespace {

// ---- Static parts of animated stacks -------------------------------------------------------------

// One element of a hand-made stack. A non-empty member is animated linearly from mFrom at 0 s
// to mTo at 1 s.
struct StackElement
{
    const char* mTag;
    // May be empty; the element is then written without a sid and no animation can aim at it.
    const char* mSid;
    // Three values for translate and scale; for rotate the axis and then the angle in degrees, as
    // the document lists them.
    double mValues[4];
    const char* mMember = "";
    double mFrom = 0.0;
    double mTo = 0.0;
};

struct AnimatedStack
{
    const char* mName;
    // In document order, which is also the order of multiplication: the first element is the
    // outermost.
    std::vector<StackElement> mElements;
};

// The element's own matrix at that time. Rotations here turn about one principal axis.
KZelXMatrix ElementMatrix(const StackElement& element, double seconds)
{
    // Starts from the static values and replaces the one that is animated. An empty member matches
    // no name, so a static element gives the same matrix at all times; an angle going from 25 to
    // 90 is 25 + 65 * 0.5 = 57.5 at 0.5 s.
    double values[4] = {element.mValues[0], element.mValues[1], element.mValues[2], element.mValues[3]};
    static const char* const kMembers[4] = {"X", "Y", "Z", "ANGLE"};
    for (int i = 0; i < 4; ++i)
        if (std::string(element.mMember) == kMembers[i])
            values[i] = element.mFrom + (element.mTo - element.mFrom) * seconds;
    KZelXMatrix matrix;
    const std::string tag = element.mTag;
    if (tag == "translate") {
        matrix.SetT(KZelVector4(values[0], values[1], values[2]));
    } else if (tag == "scale") {
        matrix.SetS(KZelVector4(values[0], values[1], values[2]));
    } else {
        KZelVector4 angles(0.0, 0.0, 0.0);
        // Turns axis and angle into the three angles SetR takes: {0, 1, 0, -20} becomes (0, -20,
        // 0). It works only for an axis with a single component of exactly 1; a slanted or
        // negative axis would give no rotation or a wrong one.
        for (int axis = 0; axis < 3; ++axis)
            if (values[axis] == 1.0)
                angles[axis] = values[3];
        matrix.SetR(angles);
    }
    return matrix;
}

// The default stream format keeps six significant digits, which is enough for the short numbers in
// the stacks below. A value with more digits would make the document differ from the expected
// matrix.
std::string Number(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

TEST_F(ColladaAnimationTest, StaticElementsReachTheAnimatedTransform)
{
    // The animated element stands first, last or between static ones, and some stacks hold two
    // translates or two animated elements. A node has one translation, rotation and scaling to
    // animate, so the static neighbours have to find their way into its curves or its other
    // transform properties.
    const AnimatedStack stacks[] = {
        {"rotateX animated last",
         {{"rotate", "rotateZ", {0, 0, 1, 30}}, {"rotate", "rotateY", {0, 1, 0, -20}},
          {"rotate", "rotateX", {1, 0, 0, 25}, "ANGLE", 25, 90}}},
        {"rotateY animated between static rotates",
         {{"translate", "translate", {1, 2, 3}}, {"rotate", "rotateZ", {0, 0, 1, 30}},
          {"rotate", "rotateY", {0, 1, 0, -20}, "ANGLE", -20, 40}, {"rotate", "rotateX", {1, 0, 0, 25}}}},
        {"rotateZ animated first",
         {{"rotate", "rotateZ", {0, 0, 1, 30}, "ANGLE", 30, -45}, {"rotate", "rotateY", {0, 1, 0, -20}},
          {"rotate", "rotateX", {1, 0, 0, 25}}}},
        {"rotate animated under a static rotate, translate and scale",
         {{"translate", "translate", {1, 2, 3}}, {"rotate", "rotateX", {1, 0, 0, 10}},
          {"rotate", "rotateZ", {0, 0, 1, 30}, "ANGLE", 30, 120}, {"scale", "scale", {2, 3, 4}}}},
        {"translate animated before a static translate",
         {{"translate", "translate", {1, 2, 3}, "X", 1, 5}, {"translate", "", {0.5, -1, 2}},
          {"rotate", "rotateZ", {0, 0, 1, 30}}, {"scale", "scale", {2, 3, 4}}}},
        {"translate animated after a static origin",
         {{"translate", "origin", {0.5, -1, 2}}, {"translate", "translate", {1, 2, 3}, "Y", 2, -6},
          {"rotate", "rotateY", {0, 1, 0, 45}}}},
        {"two translates animated on other axes",
         {{"translate", "translation", {1, 2, 3}, "Z", 3, 7}, {"translate", "translate", {-4, 0.25, 1}, "X", -4, 6}}},
        {"scale animated under static rotates and translate",
         {{"translate", "translate", {1, 2, 3}}, {"rotate", "rotateY", {0, 1, 0, -20}},
          {"rotate", "rotateX", {1, 0, 0, 25}}, {"scale", "scale", {2, 3, 4}, "Z", 4, 1}}},
        {"scale and rotate animated around a static rotate",
         {{"rotate", "rotateZ", {0, 0, 1, 30}, "ANGLE", 30, 60}, {"rotate", "rotateX", {1, 0, 0, 25}},
          {"scale", "scale", {2, 3, 4}, "X", 2, 0.5}}},
    };
    for (const AnimatedStack& stack : stacks) {
        // Each stack starts without a scene, so neither the nodes nor the curves of the stack
        // before can be taken for its own.
        if (mScene)
            mScene->Destroy();
        mScene = nullptr;
        std::string elements, animations;
        for (size_t i = 0; i < stack.mElements.size(); ++i) {
            const StackElement& e = stack.mElements[i];
            const std::string sid = *e.mSid ? std::string(" sid=\"") + e.mSid + "\"" : "";
            const int count = std::string(e.mTag) == "rotate" ? 4 : 3;
            elements += std::string("<") + e.mTag + sid + ">";
            for (int v = 0; v < count; ++v)
                elements += (v ? " " : "") + Number(e.mValues[v]);
            elements += std::string("</") + e.mTag + ">";
            if (!*e.mMember)
                continue;
            Animation animation;
            // Numbered by element, because a stack with two animated elements puts two animations
            // into one library and their ids must not clash.
            animation.mId = "a" + std::to_string(i);
            animation.mTarget = std::string("n/") + e.mSid + "." + e.mMember;
            // Two times for the two keys that mKeys already states; the range of one second
            // matches the one ElementMatrix interpolates over.
            animation.mTimes = "0 1";
            animation.mValues = Number(e.mFrom) + " " + Number(e.mTo);
            animation.mNames = "LINEAR LINEAR";
            animations += animation.Text();
        }
        Read(AnimatedNode(animations, elements));
        KZelNode* node = Top(0);
        // 0.5 lies between the keys, where a wrong interpolation shows although both keys are
        // right.
        for (double seconds : {0.0, 0.5, 1.0}) {
            KZelXMatrix expected;
            // The elements are multiplied in document order, each at this time. This result owes
            // nothing to the reader, so it can stand as the measure for the node's evaluated
            // transform.
            for (const StackElement& e : stack.mElements)
                expected = expected * ElementMatrix(e, seconds);
            KTime time;
            time.SetSecondDouble(seconds);
            const KZelXMatrix actual = node->EvaluateGlobalTransform(time);
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    EXPECT_NEAR(actual.Get(row, column), expected.Get(row, column), 1e-4)
                        << stack.mName << " at " << seconds << " s, " << row << "," << column;
        }
    }
}

TEST_F(ColladaAnimationWriterTest, StaticAndAnimatedPartsComeBackAsTheSameGlobalMatrices)
{
    KZelNode* arm = AddNode(mScene->GetRootNode(), "Arm", KZelNull::Create(mScene, ""));
    arm->LclTranslation.Set(zelVectorTemplate3<double>(1.0, 2.0, 3.0));
    arm->LclRotation.Set(zelVectorTemplate3<double>(25.0, -20.0, 30.0));
    arm->LclScaling.Set(zelVectorTemplate3<double>(2.0, 3.0, 4.0));
    // Only X of the rotation and Y of the translation are animated. The other axes hold nonzero
    // static values that must not be lost beside the curves.
    SetKeys(arm->LclRotation.GetCurve<KZelAnimCurve>(Layer(), "X", true), {{0.0, 25.0f}, {0.5, 60.0f}, {1.0, 90.0f}});
    SetKeys(arm->LclTranslation.GetCurve<KZelAnimCurve>(Layer(), "Y", true), {{0.0, 2.0f}, {1.0, -3.0f}});
    KZelNode* hand = AddNode(arm, "Hand", KZelNull::Create(mScene, ""));
    hand->SetTransformationInheritType(eInheritRSrs); // as every read node inherits
    hand->SetRotationActive(true);
    hand->SetRotationOrder(KZelNode::eSourcePivot, eEulerZXY);
    // The pre-rotation and the order other than XYZ are not plain translate, rotate and scale
    // values, so the writer has to express them in the node's transform elements for the pose to
    // survive.
    hand->SetPreRotation(KZelNode::eSourcePivot, KZelVector4(0.0, 0.0, 15.0));
    hand->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 5.0, -1.0));
    hand->LclRotation.Set(zelVectorTemplate3<double>(10.0, 40.0, -35.0));
    hand->LclScaling.Set(zelVectorTemplate3<double>(1.0, 2.0, 0.5));
    SetKeys(hand->LclRotation.GetCurve<KZelAnimCurve>(Layer(), "Y", true), {{0.0, 40.0f}, {1.0, -30.0f}});
    // This curve ends at 0.5 s, so the check at 1 s also covers a time past the last key.
    SetKeys(hand->LclScaling.GetCurve<KZelAnimCurve>(Layer(), "Z", true), {{0.0, 0.5f}, {0.5, 1.5f}});

    const double keys[] = {0.0, 0.5, 1.0};
    // Global matrices are kept, not the local properties: the read node may spread its transform
    // over other properties as long as the pose is the same. They also carry the arm's motion into
    // the hand.
    std::map<std::string, std::vector<KZelXMatrix>> globals;
    for (KZelNode* node : {arm, hand})
        for (double seconds : keys) {
            KTime time;
            time.SetSecondDouble(seconds);
            globals[node->GetName()].push_back(node->EvaluateGlobalTransform(time));
        }
    ASSERT_TRUE(Write("out.dae", Settings(false)));

    KZelScene* read = ReadBack();
    for (const auto& entry : globals) {
        // Searches below the direct children too, since Hand hangs under Arm.
        KZelNode* node = read->GetRootNode()->FindChild(entry.first.c_str(), true);
        ASSERT_NE(node, nullptr) << entry.first;
        for (size_t k = 0; k < entry.second.size(); ++k) {
            KTime time;
            time.SetSecondDouble(keys[k]);
            const KZelXMatrix actual = node->EvaluateGlobalTransform(time);
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    EXPECT_NEAR(actual.Get(row, column), entry.second[k].Get(row, column), 1e-4)
                        << entry.first << " at " << keys[k] << " s, " << row << "," << column;
        }
    }
}

} // namespace
