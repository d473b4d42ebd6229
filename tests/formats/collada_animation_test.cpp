#include "colladatesting.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "formats/collada/zelcolladaanimation.h"
#include "formats/collada/zelcolladautils.h"
#include "scene/kzelcamera.h"
#include "scene/kzellight.h"
#include "support/colladaschema.h"

#include <libxml/parser.h>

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
    std::string mTarget = "n/translate.X";
    std::string mTimes = "0 2";
    int mKeys = 2;
    std::string mValues = "0 10";
    int mOutputKeys = -1; ///< mKeys when negative
    int mStride = 1;
    std::string mNames;
    int mNamesStride = 1;
    std::string mIn;
    int mInStride = 1;
    std::string mOut;
    int mOutStride = 1;
    std::string mAsset;

    std::string Text() const
    {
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
    return ColladaScene("<node id=\"n\" name=\"n\">" + stack + "</node>", Library(animations) + clips);
}

class ColladaAnimationTest : public zeltest::ColladaTest
{
protected:
    /// The curve made from the animation's component 0 (the keys read by the element alone).
    KZelAnimCurve* CurveOf(const Animation& animation, int component = 0, double factor = 1.0)
    {
        const std::string text = animation.Text();
        xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "a.dae", nullptr, XML_PARSE_NONET);
        EXPECT_NE(document, nullptr);
        if (!document)
            return nullptr;
        xmlNode* element = xmlDocGetRootElement(document);
        std::map<KString, xmlNode*> sources;
        for (xmlNode* child = element->children; child; child = child->next)
            if (ZEL_COLLADA::IsElement(child, "source"))
                sources[ZEL_COLLADA::GetAttributeText(child, "id")] = child;
        if (!mScene)
            mScene = KZelScene::Create(mManager, "");
        KZelAnimCurve* curve = KZelAnimCurve::Create(mScene, "");
        ZEL_COLLADA::AnimationElement reader(mManager);
        reader.FromCOLLADA(element, sources);
        reader.ToCurve(curve, component, factor);
        xmlFreeDoc(document);
        return curve;
    }

    /// The curve of the node's property channel on the first layer of the stack.
    KZelAnimCurve* Curve(KZelNode* node, KZelProperty& property, const char* channel, const char* stack = "Take 001")
    {
        KZelAnimStack* found = static_cast<KZelAnimStack*>(mScene->FindSrcObject(KZelAnimStack::ClassId, stack));
        KZelAnimLayer* layer = found ? static_cast<KZelAnimLayer*>(found->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
        KZelAnimCurveNode* curves = layer ? property.GetCurveNode(layer, false) : nullptr;
        const int index = curves ? curves->GetChannelIndex(channel) : -1;
        (void)node;
        return index < 0 ? nullptr : curves->GetCurve(static_cast<unsigned int>(index));
    }

    static std::vector<double> Times(KZelAnimCurve* curve)
    {
        std::vector<double> times;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i)
            times.push_back(curve->KeyGetTime(i).GetSecondDouble());
        return times;
    }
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
    struct Case
    {
        const char* mName;
        std::function<void(Animation&)> mShape;
        std::function<void(KZelAnimCurve*)> mCheck;
    };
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
             EXPECT_TRUE(c->KeyGetTangentMode(0) & D::eSlopeAuto);
         }},
        {"BEZIER, one-dimensional tangents",
         [](Animation& a) {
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
        ASSERT_EQ(curve->KeyGetCount(), 2);
        c.mCheck(curve);
    }
    EXPECT_TRUE(HasDetail("Warning: This interpolation type is not supported: linear It will be interpreted as BEZIER."));
}

TEST_F(ColladaAnimationTest, FactorsScaleValuesAndSlopes)
{
    Animation animation;
    animation.mNames = "BEZIER BEZIER";
    animation.mOut = "1 0";
    KZelAnimCurve* curve = CurveOf(animation, 0, 100.0);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 1000.0f);
    EXPECT_NEAR(curve->KeyGetRightDerivative(0), 150.0, 1e-3);
}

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
             a.mTimes = "0 1 1 2";
             a.mKeys = 4;
             a.mValues = "0 1 2 3";
         },
         {0.0, 1.0, 2.0},
         "Warning: The animation element with ID \"a\" has 1 keys whose time is no number or not later than the key "
         "before: they are not read."},
        {"times going back and no number",
         [](Animation& a) {
             a.mTimes = "0 2 1 NaN 3 1e300";
             a.mKeys = 6;
             a.mValues = "0 1 2 3 4 5";
         },
         {0.0, 2.0, 3.0},
         "Warning: The animation element with ID \"a\" has 3 keys whose time is no number or not later than the key "
         "before: they are not read."},
        {"OUTPUT shorter than INPUT",
         [](Animation& a) {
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
        EXPECT_EQ(Times(curve), c.mTimes);
        EXPECT_TRUE(HasDetail(c.mNotice));
    }
}

// ---- Animations of a document --------------------------------------------------------------------------

TEST_F(ColladaAnimationTest, WithoutClipsTheCurvesGoToTake001)
{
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
    EXPECT_EQ(Curve(node, node->LclTranslation, "X", "run"), nullptr);
}

TEST_F(ColladaAnimationTest, ThreeValuesPerKeyAnimateXYZ)
{
    Animation animation;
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
        EXPECT_EQ(Curve(node, node->LclTranslation, axes[axis])->KeyGetInterpolation(0), D::eKeyLinear);
    }
    EXPECT_NEAR(Values(Curve(node, node->LclRotation, "Z"))[1], 90.0f, 1e-4);
    EXPECT_NEAR(Values(Curve(node, node->LclScaling, "Z"))[1], 2.0f, 1e-6);
}

TEST_F(ColladaAnimationTest, AnimationsOfTheWrongShapeAreRefusedWithANotice)
{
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
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelAnimStack::ClassId), 0);
}

} // namespace
