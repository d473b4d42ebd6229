/*
 * Builds small scenes by hand, converts them to another length unit and compares nodes, curves,
 * attributes, clusters, limits and poses with computed values or with transforms evaluated
 * beforehand. ConvertScene is called on the target unit and takes the source unit from the scene's
 * global settings, so these have to be set first. Metres to centimetres gives the factor 100 seen
 * in many checks. Nodes further down get the scale through their top-level ancestor, which is why
 * their local translations are expected to stay.
 */
#include "skinnedscenefixture.h"

#include "scene/kzelcamera.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzellight.h"
#include "scene/kzelsystemunit.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::Affine;
using zeltest::Moved;
using zeltest::Near;
using zeltest::NearVector;
using zeltest::D3;
using zeltest::Local;
using zeltest::S;
using zeltest::V;

namespace {

/// Reaches the conversion's protected steps.
class UnitSteps : public KZelSystemUnit
{
public:
    // Copies the target unit into this object, so that a step called on it runs with that unit as
    // the target.
    explicit UnitSteps(const KZelSystemUnit& unit) : KZelSystemUnit(unit) {}
    using KZelSystemUnit::AdjustPivots;
};

class UnitConversionTest : public zeltest::SkinnedSceneTest
{
protected:
    // Only relabels the scene: values already in it keep their numbers and now count as metres.
    void InMetres() { mScene->GetGlobalSettings().SetSystemUnit(KZelSystemUnit::m); }
    /// The node's local transform at time 0 as the scene's evaluator gives it.
    static KZelXMatrix Evaluated(KZelNode& node)
    {
        return node.EvaluateLocalTransform(KTime(0), KZelNode::eSourcePivot, false, true);
    }
};

} // namespace

TEST_F(UnitConversionTest, MetresToCentimetresScaleTheTopLevelNodesAndTheirCurves)
{
    InMetres();
    KZelAnimLayer* layer = Layer();
    KZelNode* top = Node("Top", nullptr, KZelVector4(1, 2, 3));
    KZelNode* child = Node("Child", top, KZelVector4(4, 5, 6));
    KZelNode* rrs = Node("Rrs", top);
    rrs->SetTransformationInheritType(eInheritRrs);
    rrs->LclScaling.Set(D3(2, 2, 2));
    KZelAnimCurve* x = Curve(top->LclTranslation, layer, "X", {1.0f, 2.0f});
    KZelAnimCurve* sy = Curve(top->LclScaling, layer, "Y", {1.0f, 3.0f});

    // Scale factor 1 means centimetres, so lengths grow by 100; the second argument is a
    // multiplier, which goes into scaling but not into translation. Top's scaling becomes 1 * 100
    // * 2 = 200, while its translation becomes (100, 200, 300).
    const KZelSystemUnit target(1.0, 2.0);
    target.ConvertScene(mScene);

    EXPECT_TRUE(NearVector(V(top->LclTranslation.Get()), KZelVector4(100, 200, 300)));
    EXPECT_TRUE(NearVector(V(top->LclScaling.Get()), KZelVector4(200, 200, 200))) << "the multiplier too";
    // Top now scales by 200, which already reaches this translation; multiplying it here too would
    // count the factor twice.
    EXPECT_TRUE(NearVector(V(child->LclTranslation.Get()), KZelVector4(4, 5, 6)));
    // This inherit type leaves the parent's scaling out, so the node needs the factor itself: 2 *
    // 100 * 2 = 400.
    EXPECT_TRUE(NearVector(V(rrs->LclScaling.Get()), KZelVector4(400, 400, 400))) << "100 times the multiplier";
    ASSERT_EQ(x->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(x->KeyGetValue(0), 100.0f);
    EXPECT_FLOAT_EQ(x->KeyGetValue(1), 200.0f);
    // The slope has to grow with the values, or the curve would bend differently between the same
    // two keys.
    EXPECT_FLOAT_EQ(x->KeyGetRightDerivative(0), 200.0f);
    // Expected is 3 * 100: the keys of a scaling curve take the factor without the multiplier.
    EXPECT_FLOAT_EQ(sy->KeyGetValue(1), 300.0f);
    EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings().GetSystemUnit().GetScaleFactor(), 1.0) << "the settings keep the scale";
    EXPECT_TRUE(mScene->GetGlobalSettings().GetOriginalSystemUnit() == KZelSystemUnit::m);
}

TEST_F(UnitConversionTest, EveryLayerScalesLikeItsOneLayerEquivalent)
{
    // Translations blend as plain values on every layer, so each layer takes the factor. A
    // scaling layer that multiplies onto the base already gets it from the base; any other
    // blend takes it itself.
    using L = KZelAnimLayer;
    struct Case
    {
        const char* mName;
        int mMode;
        double mWeight;
        int mAccumulation;
        // With multiplying accumulation the weight acts as an exponent: 2 * 4^0.5 = 4 at half
        // weight, and 2^0.5 * 8^0.5 = 4 for the crossfade. Adding gives 2 + 0.5 * 4 = 4, and
        // replacing at full weight keeps just the upper 4.
        float mBaseScaling;
        float mUpperScaling;
    };
    // Each blend of the two scalings gives 4.
    const Case cases[] = {
        {"multiplied", L::eBlendModeAdd, 100.0, L::eScaleAccumulateMultiply, 2.0f, 2.0f},
        {"multiplied at half weight", L::eBlendModeAdd, 50.0, L::eScaleAccumulateMultiply, 2.0f, 4.0f},
        {"added", L::eBlendModeAdd, 50.0, L::eScaleAccumulateAdd, 2.0f, 4.0f},
        {"crossfaded", L::eBlendModeCrossfade, 50.0, L::eScaleAccumulateMultiply, 2.0f, 8.0f},
        {"replacing", L::eBlendModeReplace, 100.0, L::eScaleAccumulateMultiply, 3.0f, 4.0f}};
    const std::vector<float> baseX{1.0f, 2.0f, 0.5f}, upperX{-0.5f, 0.25f, 2.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // The previous case left its scene in centimetres, so each case starts a new one, before
        // InMetres and the layers need it.
        mScene = KZelScene::Create(mManager, c.mName);
        InMetres();
        KZelAnimLayer* base = Layer();
        KZelAnimLayer* upper = UpperLayer(base, c.mMode, c.mWeight, c.mAccumulation);
        const double w = c.mWeight / 100.0;
        std::vector<float> flatX;
        for (size_t i = 0; i < baseX.size(); ++i) {
            const double below = c.mMode == L::eBlendModeReplace ? 0.0 : baseX[i];
            // For the first keys, 1 and -0.5, half-weight adding gives 1 - 0.25 = 0.75, the
            // crossfade 0.5 - 0.25 = 0.25 and replacing -0.5. Blending just the keys is enough,
            // because a weighted sum of linear curves with keys at the same times is linear too.
            flatX.push_back(static_cast<float>(c.mMode == L::eBlendModeCrossfade ? (1.0 - w) * below + w * upperX[i]
                                                                                 : below + w * upperX[i]));
        }
        const std::vector<float> zeros{0.0f, 0.0f, 0.0f};
        KZelNode* layered = Node("Layered");
        KZelNode* flat = Node("Flat");
        for (KZelNode* node : {layered, flat})
            node->LclScaling.Set(D3(4, 4, 4));
        for (const char* channel : {"X", "Y", "Z"}) {
            const bool x = channel[0] == 'X';
            LinearCurve(layered->LclTranslation, base, channel, x ? baseX : zeros);
            LinearCurve(layered->LclTranslation, upper, channel, x ? upperX : zeros);
            LinearCurve(flat->LclTranslation, base, channel, x ? flatX : zeros);
            LinearCurve(layered->LclScaling, base, channel, {c.mBaseScaling});
            LinearCurve(layered->LclScaling, upper, channel, {c.mUpperScaling});
            LinearCurve(flat->LclScaling, base, channel, {4.0f});
        }
        // The child's offset is multiplied by its parent's scaling, so a scaling layer that took
        // the factor twice or not at all shows up in its position.
        Node("Child", layered, KZelVector4(1, 1, 1));
        Node("Child", flat, KZelVector4(1, 1, 1));

        KZelSystemUnit::cm.ConvertScene(mScene);

        for (double seconds : {0.0, 0.25, 0.5, 1.0, 1.75, 2.0, 3.0}) {
            KTime time;
            time.SetSecondDouble(seconds);
            for (int child = 0; child < 2; ++child) {
                KZelNode* flatNode = child ? flat->GetChild(0) : flat;
                const KZelXMatrix expected = flatNode->EvaluateGlobalTransform(time);
                // Both nodes were converted, so this proves that they agree with each other, not
                // that the factor is 100. The tolerance allows for flatX being rounded to float.
                EXPECT_TRUE(Near((child ? layered->GetChild(0) : layered)->EvaluateGlobalTransform(time), expected,
                                 1e-6))
                    << flatNode->GetName() << " at " << seconds << " s";
            }
        }
    }
}

TEST_F(UnitConversionTest, PivotsKeepTheLocalTransformScaled)
{
    // The evaluated local transform is the reference: pre- and post-rotation and the rotation
    // order count only while rotation is active, and the post-rotation turns back. Composed
    // from the values alone, the second and third cases came out moved.
    struct Case
    {
        const char* mName;
        bool mRotationActive;
        ERotationOrder mOrder;
    };
    const Case cases[] = {{"Inactive", false, eEulerXYZ}, {"ActiveXYZ", true, eEulerXYZ}, {"ActiveZYX", true, eEulerZYX}};
    InMetres();
    std::vector<std::pair<KZelNode*, KZelXMatrix>> before;
    const auto set = KZelNode::eSourcePivot;
    for (const Case& c : cases) {
        KZelNode* node = Node(c.mName, nullptr, KZelVector4(1, -2, 0.5));
        node->LclRotation.Set(D3(10, 20, 30));
        node->LclScaling.Set(D3(1.5, 0.5, 2));
        node->SetRotationPivot(set, KZelVector4(0.3, 0.2, -0.1, 0));
        node->SetRotationOffset(set, KZelVector4(-0.4, 0.6, 0.1, 0));
        node->SetScalingPivot(set, KZelVector4(0.25, -0.5, 0.75, 0));
        node->SetScalingOffset(set, KZelVector4(0.05, 0.1, -0.2, 0));
        node->SetPreRotation(set, KZelVector4(5, -15, 25, 0));
        node->SetPostRotation(set, KZelVector4(-7, 3, 11, 0));
        node->SetRotationOrder(set, c.mOrder);
        node->SetRotationActive(c.mRotationActive);
        // Has to come after the last setter and before ConvertScene, since it depends on all the
        // values above.
        before.emplace_back(node, Evaluated(*node));
    }

    KZelSystemUnit::cm.ConvertScene(mScene);

    for (const auto& [node, local] : before) {
        SCOPED_TRACE(node->GetName());
        // Scaling stands on the left, so it acts after the old transform and enlarges its
        // translation as well as its axes.
        EXPECT_TRUE(Near(Evaluated(*node), S(KZelVector4(100, 100, 100)) * local, 1e-9));
        // Scaling about a pivot p shifts points by p - S * p. When S grows 100 times and p stays,
        // the other fields must supply the missing 99 * p, for x 99 * 0.25 = 24.75.
        EXPECT_TRUE(NearVector(node->GetScalingPivot(set), KZelVector4(0.25, -0.5, 0.75))) << "the pivot stays";
    }
}

TEST_F(UnitConversionTest, AZeroScalingKeepsTheScalingOffset)
{
    // Neither value has a usable inverse, so arithmetic that scales by it and back again would
    // yield NaN.
    for (double bad : {0.0, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        KZelNode* node = Node("Flat");
        node->LclScaling.Set(D3(1, bad, 1));
        node->SetScalingOffset(KZelNode::eSourcePivot, KZelVector4(1, 2, 3, 0));
        const KZelXMatrix local = Local(*node);
        UnitSteps(KZelSystemUnit::cm).AdjustPivots(node, 100.0, local);
        const KZelVector4 offset = node->GetScalingOffset(KZelNode::eSourcePivot);
        // One bad axis is enough to keep all three components, not just y.
        EXPECT_TRUE(NearVector(offset, KZelVector4(1, 2, 3)));
        EXPECT_TRUE(std::isfinite(node->GetRotationOffset(KZelNode::eSourcePivot)[0]));
    }
}

TEST_F(UnitConversionTest, LightsFollowTheirDecay)
{
    mScene->GetGlobalSettings().SetSystemUnit(KZelSystemUnit::dm);
    KZelAnimLayer* layer = Layer();
    const struct
    {
        KZelLight::EDecayType mDecay;
        // The key value 2 times the factor 10 raised to the decay's power: 2 * 10^3, 2 * 10^2, 2 *
        // 10 and, without decay, 2.
        float mExpected;
    } cases[] = {{KZelLight::eDecayCubic, 2000.0f},
                 {KZelLight::eDecayQuadratic, 200.0f},
                 {KZelLight::eDecayLinear, 20.0f},
                 {KZelLight::eDecayNone, 2.0f}};
    std::vector<KZelAnimCurve*> curves;
    for (const auto& c : cases) {
        KZelNode* node = Node("Lamp");
        KZelLight* light = KZelLight::Create(mScene, "light");
        node->SetNodeAttribute(light);
        light->DecayType.Set(c.mDecay);
        light->Intensity.Set(50.0);
        curves.push_back(Curve(light->Intensity, layer, nullptr, {2.0f}));
    }
    KZelSystemUnit::cm.ConvertScene(mScene);
    for (size_t i = 0; i < curves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(curves[i]->KeyGetValue(0), cases[i].mExpected);
    }
}

TEST_F(UnitConversionTest, LightSizesCameraPlanesClustersAndLimitsScale)
{
    InMetres();
    KZelNode* lamp = Node("Lamp");
    KZelLight* light = KZelLight::Create(mScene, "light");
    lamp->SetNodeAttribute(light);
    KZelProperty radius = KZelProperty::Create(light, DTDouble, "sphere_radius");
    const double half = 0.5;
    radius.Set(&half, eZelTypeDouble);
    // Camera, skin and limits sit below the top-level lamp: their values take the factor even
    // there, unlike a node's local translation.
    KZelNode* eye = Node("Eye", lamp);
    KZelCamera* camera = KZelCamera::Create(mScene, "camera");
    eye->SetNodeAttribute(camera);
    camera->NearPlane.Set(0.5);
    camera->FarPlane.Set(40.0);
    KZelNode* body = Node("Body", eye);
    KZelNode* bone = Bone("Bone");
    Skinned(body, Moved(1, 0, 0), {{bone, Moved(0, 2, 0)}});
    body->GetLimits().mTranslationLimits.SetLimitMin(KZelVector4(-1, -2, -3, 0));
    body->GetLimits().mScalingLimits.SetLimitMax(KZelVector4(2, 2, 2, 0));

    KZelSystemUnit::cm.ConvertScene(mScene);

    double value = 0.0;
    radius.Get(&value, eZelTypeDouble);
    EXPECT_DOUBLE_EQ(value, 50.0);
    EXPECT_DOUBLE_EQ(camera->NearPlane.Get(), 50.0);
    EXPECT_DOUBLE_EQ(camera->FarPlane.Get(), 4000.0);
    KZelXMatrix matrix;
    KZelCluster* cluster = static_cast<KZelSkin*>(body->GetMesh()->GetDeformer(0, KZelDeformer::eSkin))->GetCluster(0);
    EXPECT_TRUE(Near(cluster->GetTransformMatrix(matrix), S(KZelVector4(100, 100, 100)) * Moved(1, 0, 0), 1e-12));
    EXPECT_TRUE(Near(cluster->GetTransformLinkMatrix(matrix), S(KZelVector4(100, 100, 100)) * Moved(0, 2, 0), 1e-12));
    EXPECT_TRUE(NearVector(body->GetLimits().mTranslationLimits.GetLimitMin(), KZelVector4(-100, -200, -300)));
    EXPECT_TRUE(NearVector(body->GetLimits().mScalingLimits.GetLimitMax(), KZelVector4(200, 200, 200)));
}

TEST_F(UnitConversionTest, PosesBecomeGlobalAndScaled)
{
    InMetres();
    KZelNode* top = Node("Top");
    KZelNode* inner = Node("Inner", top);
    KZelPose* pose = KZelPose::Create(mManager, "rest");
    mScene->AddPose(pose);
    pose->Add(top, KZelMatrix(Moved(1, 0, 0)), true, true);
    pose->Add(inner, KZelMatrix(Moved(2, 0, 0)), true, true);

    KZelSystemUnit::cm.ConvertScene(mScene);

    ASSERT_EQ(pose->GetCount(), 2);
    // Looked up by node, so the check does not depend on the order of the entries after the
    // conversion.
    const int topIndex = pose->Find(top);
    EXPECT_FALSE(pose->IsLocalMatrix(topIndex));
    EXPECT_TRUE(Near(Affine(pose->GetMatrix(topIndex)), S(KZelVector4(100, 100, 100)) * Moved(1, 0, 0), 1e-12));
    const int innerIndex = pose->Find(inner);
    EXPECT_TRUE(pose->IsLocalMatrix(innerIndex)) << "below a top-level node the local matrix stays";
    // Tolerance 0 asks for the matrix to be untouched, not just close.
    EXPECT_TRUE(Near(Affine(pose->GetMatrix(innerIndex)), Moved(2, 0, 0), 0.0));
}

TEST_F(UnitConversionTest, EqualInvalidAndMissingInputsChangeNoNode)
{
    KZelNode* top = Node("Top", nullptr, KZelVector4(1, 2, 3));
    mScene->GetGlobalSettings().SetSystemUnit(KZelSystemUnit::cm);
    KZelSystemUnit::cm.ConvertScene(mScene);
    EXPECT_TRUE(NearVector(V(top->LclTranslation.Get()), KZelVector4(1, 2, 3)));
    EXPECT_TRUE(mScene->GetGlobalSettings().GetOriginalSystemUnit() == KZelSystemUnit::cm) << "still written";

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative and NaN scale factors and a zero multiplier are each tried first as the
    // target, then as the scene's own unit.
    for (const KZelSystemUnit& bad : {KZelSystemUnit(0.0), KZelSystemUnit(-1.0), KZelSystemUnit(nan),
                                      KZelSystemUnit(1.0, 0.0)}) {
        mScene->GetGlobalSettings().SetSystemUnit(KZelSystemUnit::m);
        bad.ConvertScene(mScene);
        EXPECT_TRUE(NearVector(V(top->LclTranslation.Get()), KZelVector4(1, 2, 3)));
        EXPECT_TRUE(mScene->GetGlobalSettings().GetSystemUnit() == KZelSystemUnit::m);
        mScene->GetGlobalSettings().SetSystemUnit(bad);
        KZelSystemUnit::cm.ConvertScene(mScene);
        EXPECT_TRUE(NearVector(V(top->LclTranslation.Get()), KZelVector4(1, 2, 3)));
    }
    KZelSystemUnit::cm.ConvertScene(nullptr);
    KZelNode* loose = KZelNode::Create(mManager, "loose");
    KZelNode* looseChild = KZelNode::Create(mManager, "looseChild");
    loose->AddChild(looseChild);
    looseChild->LclTranslation.Set(D3(1, 0, 0));
    // The source unit is an argument here, as there are no scene settings to read it from; loose
    // plays the part of the root and its child's translation becomes 1 * 100.
    KZelSystemUnit::cm.ConvertChildren(loose, KZelSystemUnit::m);
    EXPECT_TRUE(NearVector(V(looseChild->LclTranslation.Get()), KZelVector4(100, 0, 0))) << "no scene is needed";
    KZelSystemUnit::cm.ConvertChildren(nullptr, KZelSystemUnit::m);
}
