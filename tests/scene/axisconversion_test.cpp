/*
 * Checks the conversion of a scene between axis systems, and the conversion roots that carry such
 * a change in one node instead. The fixture supplies a Y up scene with one top-level node at (1,
 * 2, 3). Tests add curves, layers, limits, cameras, skins or poses to it, convert, and compare
 * with values worked out by hand. From Y up to Z up a point (x, y, z) becomes (x, -z, y), a
 * quarter turn about X, and most of the expected numbers follow from that. The conversion reads
 * its starting system from the scene's global settings, so these must be set before it runs.
 */
#include "skinnedscenefixture.h"

#include "scene/kzelaxissystem.h"
#include "scene/kzelcamera.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelrootnodeutility.h"

#include <cmath>
#include <vector>

using namespace zelsdk_2012_0;
using zeltest::Affine;
using zeltest::Moved;
using zeltest::Near;
using zeltest::NearVector;
using zeltest::D3;
using zeltest::Global;
using zeltest::V;

namespace {


using KZelArrayOfCurveNodes = KArrayTemplate<KZelAnimCurveNode*>;

/// Reaches the conversion's protected steps.
class AxisSteps : public KZelAxisSystem
{
public:
    // Copies a ready system such as TamoZUp, so that a single step can be run with that system's
    // axes.
    explicit AxisSteps(const KZelAxisSystem& system) : KZelAxisSystem(system) {}
    using KZelAxisSystem::ConvertCurveNodes;
};

// Starts each test with a scene marked as Y up and mTop directly below the scene root, the level
// whose transforms the conversion rewrites.
class AxisConversionTest : public zeltest::SkinnedSceneTest
{
protected:
    void SetUp() override
    {
        // Leaves SetUp at once if the base class failed fatally, before mScene is used.
        ASSERT_NO_FATAL_FAILURE(SkinnedSceneTest::SetUp());
        mScene->GetGlobalSettings().SetAxisSystem(KZelAxisSystem::TamoYUp);
        mTop = Node("Top", nullptr, KZelVector4(1, 2, 3));
    }

    KZelNode* mTop = nullptr;
};

} // namespace

// Follows one node through the turn: (1, 2, 3) becomes (1, -3, 2), and the curves of Y and Z have
// to change places in the same way, or the animation would contradict the static value.
TEST_F(AxisConversionTest, YUpToZUpTurnsTranslationsCurvesAndPreRotations)
{
    KZelAnimLayer* layer = Layer();
    KZelAnimCurve* y = Curve(mTop->LclTranslation, layer, "Y", {1.0f, 2.0f});
    KZelAnimCurve* z = Curve(mTop->LclTranslation, layer, "Z", {5.0f, -4.0f});
    // A child's translation is relative to its parent, which already carries the turn. Changing it
    // as well would turn it twice.
    KZelNode* child = Node("Child", mTop, KZelVector4(7, 8, 9));

    KZelAxisSystem::TamoZUp.ConvertScene(mScene);

    EXPECT_TRUE(NearVector(V(mTop->LclTranslation.Get()), KZelVector4(1, -3, 2)));
    EXPECT_TRUE(NearVector(V(child->LclTranslation.Get()), KZelVector4(7, 8, 9))) << "only the top level";
    KZelAnimCurveNode* node = mTop->LclTranslation.GetCurveNode(layer);
    ASSERT_NE(node, nullptr);
    // The pointers are compared, so the same curve objects must have changed channels: the old Y
    // curve drives channel 2 and the old Z curve channel 1. X had no curve and must not gain one.
    EXPECT_EQ(node->GetCurve(2, 0), y);
    EXPECT_EQ(node->GetCurve(1, 0), z);
    EXPECT_EQ(node->GetCurve(0, 0), nullptr);
    EXPECT_FLOAT_EQ(y->KeyGetValue(1), 2.0f) << "moved unchanged";
    EXPECT_FLOAT_EQ(z->KeyGetValue(0), -5.0f) << "moved and negated";
    EXPECT_FLOAT_EQ(z->KeyGetValue(1), 4.0f);
    // Slopes have to change sign with the key values, or the curve would leave its negated keys in
    // the old direction.
    EXPECT_FLOAT_EQ(z->KeyGetRightDerivative(0), -2.0f);
    // The quarter turn that the children and attributes need goes into the pre-rotation, which
    // leaves the node's own rotation property free. Rotation is made active along with it.
    EXPECT_TRUE(NearVector(mTop->GetPreRotation(KZelNode::eSourcePivot), KZelVector4(90, 0, 0)));
    EXPECT_TRUE(mTop->GetRotationActive());
    // The new system is recorded in the settings, which is what a later conversion starts from.
    EXPECT_TRUE(mScene->GetGlobalSettings().GetAxisSystem() == KZelAxisSystem::TamoZUp);
}

// Builds the same motion twice, once spread over two layers and once on the base layer alone with
// the blend worked out beforehand. If the conversion treats every layer alike, both nodes have the
// same global transform afterwards.
TEST_F(AxisConversionTest, EveryLayerTurnsLikeItsOneLayerEquivalent)
{
    // The layer above the base is blended onto it: left as it was, it added Y up motion to
    // the turned base.
    struct Case
    {
        const char* mName;
        int mMode;
        // In percent: 50 gives the factor 0.5 used in the blend.
        double mWeight;
    };
    const Case cases[] = {{"added", KZelAnimLayer::eBlendModeAdd, 100.0},
                          {"added at half weight", KZelAnimLayer::eBlendModeAdd, 50.0},
                          {"crossfaded", KZelAnimLayer::eBlendModeCrossfade, 50.0},
                          {"replacing", KZelAnimLayer::eBlendModeReplace, 100.0}};
    const std::vector<float> baseX{2.0f, 2.0f, 4.0f}, baseY{-1.0f, 0.5f, 1.0f}, baseZ{3.0f, 2.5f, -1.0f};
    const std::vector<float> upperY{0.75f, 1.5f, -2.0f}, upperZ{-0.25f, 0.5f, 3.0f};
    // The upper layer's X channel has no curve: it holds the static X it was made with.
    const float still = 1.25f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each case gets a scene of its own, so that layers and earlier conversions don't pile up.
        // The new scene needs its axis system set again, and mTop stays behind in the fixture's
        // scene.
        mScene = KZelScene::Create(mManager, c.mName);
        mScene->GetGlobalSettings().SetAxisSystem(KZelAxisSystem::TamoYUp);
        KZelAnimLayer* base = Layer();
        KZelAnimLayer* upper = UpperLayer(base, c.mMode, c.mWeight, KZelAnimLayer::eScaleAccumulateMultiply);
        const double w = c.mWeight / 100.0;
        // The expected mix of one key, by mode. With -1 below and 0.75 above, adding at half
        // weight gives -1 + 0.5 * 0.75 = -0.625, crossfading at half weight gives -0.125, and
        // replacing at full weight gives 0.75.
        auto blend = [&](float below, float above) {
            if (c.mMode == KZelAnimLayer::eBlendModeAdd)
                return static_cast<float>(below + w * above);
            if (c.mMode == KZelAnimLayer::eBlendModeCrossfade)
                return static_cast<float>((1.0 - w) * below + w * above);
            return static_cast<float>(w * above);
        };
        // An empty upper list stands for a channel without a curve, so the static 1.25 is blended
        // at each key: a base X of 2 added at full weight becomes 3.25.
        auto blended = [&](const std::vector<float>& below, const std::vector<float>& above) {
            std::vector<float> values;
            for (size_t i = 0; i < below.size(); ++i)
                values.push_back(blend(below[i], above.empty() ? still : above[i]));
            return values;
        };

        // The static 7 for Y and Z occurs in no curve, so a channel that lost its curve would
        // stand out.
        KZelNode* layered = Node("Layered", nullptr, KZelVector4(still, 7, 7));
        LinearCurve(layered->LclTranslation, base, "X", baseX);
        LinearCurve(layered->LclTranslation, base, "Y", baseY);
        LinearCurve(layered->LclTranslation, base, "Z", baseZ);
        LinearCurve(layered->LclTranslation, upper, "Y", upperY);
        LinearCurve(layered->LclTranslation, upper, "Z", upperZ);
        KZelNode* flat = Node("Flat", nullptr, KZelVector4(still, 7, 7));
        LinearCurve(flat->LclTranslation, base, "X", blended(baseX, {}));
        LinearCurve(flat->LclTranslation, base, "Y", blended(baseY, upperY));
        LinearCurve(flat->LclTranslation, base, "Z", blended(baseZ, upperZ));

        KZelAxisSystem::TamoZUp.ConvertScene(mScene);

        // Times between the keys count too. Blending with a constant weight keeps straight
        // segments straight, so the two nodes must agree there and not just at the keys.
        for (double seconds : {0.0, 0.25, 0.5, 1.0, 1.75, 2.0, 3.0}) {
            KTime time;
            time.SetSecondDouble(seconds);
            const KZelXMatrix expected = flat->EvaluateGlobalTransform(time);
            EXPECT_TRUE(Near(layered->EvaluateGlobalTransform(time), expected, 1e-6)) << "at " << seconds << " s";
        }
    }
}

// Covers data that is not a plain translation, each with its own rule: limits change ends when
// their axis is negated, pivots are made up for by an offset, camera up vectors turn at any depth,
// and pose entries depend on whether they are local.
TEST_F(AxisConversionTest, LimitsPivotsCamerasClustersAndPosesFollow)
{
    // Held by reference, so the checks after the conversion read the node's converted limits.
    KZelLimits& limits = mTop->GetLimits().mTranslationLimits;
    limits.SetLimitMin(KZelVector4(0, 0, -1, 0));
    limits.SetLimitMax(KZelVector4(0, 0, 5, 0));
    limits.SetLimitMinActive(false, false, true);
    limits.SetLimitMaxActive(true, false, false);
    mTop->SetRotationPivot(KZelNode::eSourcePivot, KZelVector4(0, 1, 0, 0));
    std::vector<KZelCamera*> cameras;
    // One camera sits just below mTop and the other three levels below it. An up vector must turn
    // at both depths, unlike a translation, which changes at the top level only.
    for (KZelNode* parent : {mTop, Node("Deep", Node("Mid", mTop))}) {
        KZelNode* eye = Node("Eye", parent);
        cameras.push_back(KZelCamera::Create(mScene, "camera"));
        eye->SetNodeAttribute(cameras.back());
        cameras.back()->UpVector.Set(D3(0, 1, 0));
    }
    KZelNode* body = Node("Body", mTop);
    KZelNode* bone = Bone("Bone");
    Skinned(body, Moved(1, 2, 3), {{bone, Moved(0, 2, 0)}});
    KZelPose* pose = BindPose();
    // The third argument marks an entry as local: the body's matrix is global and must turn, the
    // bone's is local and must stay.
    pose->Add(body, KZelMatrix(Moved(1, 2, 3)), false, true);
    pose->Add(bone, KZelMatrix(Moved(0, 2, 0)), true, true);

    KZelAxisSystem::TamoZUp.ConvertScene(mScene);

    // The old Z range from -1 to 5 is negated into the new Y range from -5 to 1, so the old
    // maximum supplies the new minimum.
    EXPECT_TRUE(NearVector(limits.GetLimitMin(), KZelVector4(0, -5, 0)));
    EXPECT_TRUE(NearVector(limits.GetLimitMax(), KZelVector4(0, 1, 0)));
    bool x, y, z;
    limits.GetLimitMinActive(x, y, z);
    // The active flag of the Z minimum goes to the Y minimum, although the value there now comes
    // from the old maximum.
    EXPECT_EQ(std::vector<bool>({x, y, z}), std::vector<bool>({false, true, false})) << "flags move, never swap";
    limits.GetLimitMaxActive(x, y, z);
    EXPECT_EQ(std::vector<bool>({x, y, z}), std::vector<bool>({true, false, false}));
    // The pivot (0, 1, 0) turns into (0, 0, 1), and subtracting the old pivot leaves (0, -1, 1)
    // for the offset to make up.
    EXPECT_TRUE(NearVector(mTop->GetRotationOffset(KZelNode::eSourcePivot), KZelVector4(0, -1, 1)))
        << "C rp - rp";
    for (KZelCamera* camera : cameras)
        EXPECT_TRUE(NearVector(V(camera->UpVector.Get()), KZelVector4(0, 0, 1)));
    KZelXMatrix matrix;
    KZelCluster* cluster = static_cast<KZelSkin*>(body->GetMesh()->GetDeformer(0, KZelDeformer::eSkin))->GetCluster(0);
    // The cluster's matrix takes the whole turn, so both its translation and its rotation change.
    EXPECT_TRUE(NearVector(cluster->GetTransformMatrix(matrix).GetT(), KZelVector4(1, -3, 2)));
    EXPECT_TRUE(NearVector(cluster->GetTransformMatrix(matrix).GetR(), KZelVector4(90, 0, 0)));
    const int bodyEntry = pose->Find(body);
    EXPECT_TRUE(NearVector(Affine(pose->GetMatrix(bodyEntry)).GetT(), KZelVector4(1, -3, 2)));
    // The tolerance of zero demands that the local entry is exactly as it was stored.
    EXPECT_TRUE(Near(Affine(pose->GetMatrix(pose->Find(bone))), Moved(0, 2, 0), 0.0)) << "local entries stay";
}

// The second call finds DirectX in the settings and must do nothing. If it mirrored again, X would
// return from -1 to 1.
TEST_F(AxisConversionTest, DirectXMirrorsXAndTheSameSystemChangesNothing)
{
    KZelAxisSystem::DirectX.ConvertScene(mScene);
    EXPECT_TRUE(NearVector(V(mTop->LclTranslation.Get()), KZelVector4(-1, 2, 3)));
    KZelAxisSystem::DirectX.ConvertScene(mScene);
    EXPECT_TRUE(NearVector(V(mTop->LclTranslation.Get()), KZelVector4(-1, 2, 3)));
    // A mirror is no rotation: what stays is the turn half way round X that its axes make.
    const KZelVector4 pre = mTop->GetPreRotation(KZelNode::eSourcePivot);
    // Turns of 180 and -180 degrees are the same, so only the size of the angle is compared.
    EXPECT_NEAR(std::fabs(pre[0]), 180.0, 1e-9);
    EXPECT_NEAR(pre[1], 0.0, 1e-9);
    EXPECT_NEAR(pre[2], 0.0, 1e-9);
}

// An unusable system must change nothing, whether it is the target or the one the scene claims to
// be in. The second half hands a curve node with too few channels to the curve step.
TEST_F(AxisConversionTest, InvalidSystemsAndShortCurveNodesAreLeftAlone)
{
    // Names axis 1 twice and axis 0 not at all, so it spans no space.
    const KZelAxisSystem repeated(KZelAxisSystem::SignedAxis{1, 1}, KZelAxisSystem::SignedAxis{1, 1},
                                  KZelAxisSystem::SignedAxis{2, 1});
    // Uses each axis once, but with a sign of 2 instead of 1 or -1.
    const KZelAxisSystem signed2(KZelAxisSystem::SignedAxis{1, 2}, KZelAxisSystem::SignedAxis{2, 1},
                                 KZelAxisSystem::SignedAxis{0, 1});
    for (const KZelAxisSystem& bad : {repeated, signed2}) {
        bad.ConvertScene(mScene);
        EXPECT_TRUE(mScene->GetGlobalSettings().GetAxisSystem() == KZelAxisSystem::TamoYUp);
        // Now the invalid system is the start and the target is good. The node must still be at
        // (1, 2, 3).
        mScene->GetGlobalSettings().SetAxisSystem(bad);
        KZelAxisSystem::TamoZUp.ConvertScene(mScene);
        EXPECT_TRUE(NearVector(V(mTop->LclTranslation.Get()), KZelVector4(1, 2, 3)));
        // Puts Y up back, so the next invalid target is tried from the same start.
        mScene->GetGlobalSettings().SetAxisSystem(KZelAxisSystem::TamoYUp);
    }

    // A curve node of one channel keeps its curve where it is.
    KZelAnimLayer* layer = Layer();
    KZelProperty single = KZelProperty::Create(mTop, DTDouble, "single");
    single.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
    KZelAnimCurveNode* node = single.GetCurveNode(layer, true);
    ASSERT_NE(node, nullptr);
    // The point of the case: with one channel there are no channels 1 and 2 to exchange.
    ASSERT_EQ(node->GetChannelsCount(), 1u);
    KZelAnimCurve* curve = node->CreateCurve(node->GetName(), 0u);
    KZelArrayOfCurveNodes nodes;
    nodes.Add(node);
    // The step is called directly, so the node reaches it whatever the full conversion would
    // select.
    AxisSteps(KZelAxisSystem::TamoZUp).ConvertCurveNodes(nodes, KZelAxisSystem::TamoYUp);
    EXPECT_EQ(node->GetCurve(0, 0), curve);
    // Null arguments must simply return. There is nothing to compare, so getting past these calls
    // is the check.
    KZelAxisSystem::TamoZUp.ConvertScene(nullptr);
    KZelAxisSystem::TamoZUp.ConvertChildren(nullptr, KZelAxisSystem::TamoYUp);
}

// Inserts a conversion root, removes it, and compares global transforms with those taken at the
// start. While the root is there it holds the whole change. On removal the change passes to the
// nodes below it, whose places in space must stay the same, expressed in the new axes and units.
TEST_F(AxisConversionTest, ConversionRootsComeAndGoWithoutMovingAnything)
{
    // The scene starts in metres, so asking for centimetres later needs a factor of 100 besides
    // the turn.
    mScene->GetGlobalSettings().SetSystemUnit(KZelSystemUnit::m);
    KZelNode* child = Node("Child", mTop, KZelVector4(0, 1, 0));
    child->LclRotation.Set(D3(0, 30, 0));
    KZelNode* other = Node("Other", nullptr, KZelVector4(-2, 0, 4));
    // A pivot away from the origin together with a rotation makes the case harder: the removal
    // must allow for the pivot, not just multiply translation and rotation.
    other->SetRotationPivot(KZelNode::eSourcePivot, KZelVector4(0.5, 0, 0, 0));
    other->LclRotation.Set(D3(0, 0, 45));
    std::vector<KZelNode*> nodes = {mTop, child, other};
    std::vector<KZelXMatrix> before;
    for (KZelNode* n : nodes)
        before.push_back(Global(*n));

    // Nothing needs converting here, which counts as success, and the scene root keeps its two
    // children.
    EXPECT_TRUE(KZelRootNodeUtility::InsertZelRoot(mScene, KZelAxisSystem::TamoYUp, KZelSystemUnit::m));
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 2) << "the scene's own system: no root";

    ASSERT_TRUE(KZelRootNodeUtility::InsertZelRoot(mScene, KZelAxisSystem::TamoZUp, KZelSystemUnit::cm));
    KZelNode* sceneRoot = mScene->GetRootNode();
    ASSERT_EQ(sceneRoot->GetChildCount(), 1);
    KZelNode* root = sceneRoot->GetChild(0);
    EXPECT_TRUE(KZelRootNodeUtility::IsZelRootNode(root));
    // The root alone carries the quarter turn and the factor from metres to centimetres.
    EXPECT_TRUE(NearVector(V(root->LclRotation.Get()), KZelVector4(90, 0, 0)));
    EXPECT_TRUE(NearVector(V(root->LclScaling.Get()), KZelVector4(100, 100, 100)));
    EXPECT_TRUE(NearVector(V(mTop->LclTranslation.Get()), KZelVector4(1, 2, 3))) << "below it nothing moves";
    EXPECT_TRUE(mScene->GetGlobalSettings().GetAxisSystem() == KZelAxisSystem::TamoZUp);

    ASSERT_TRUE(KZelRootNodeUtility::RemoveAllZelRoots(mScene));
    ASSERT_EQ(sceneRoot->GetChildCount(), 2);
    // Before the insertion mTop came first. Code that relies on child indexes must look them up
    // again after a removal.
    EXPECT_EQ(sceneRoot->GetChild(0), other) << "in reverse order";
    EXPECT_EQ(sceneRoot->GetChild(1), mTop);
    KZelXMatrix toCm;
    // The same transform the root held, applied to the positions from the start: mTop at (1, 2, 3)
    // is expected at (100, -300, 200).
    toCm.SetTRS(KZelVector4(), KZelVector4(90, 0, 0), KZelVector4(100, 100, 100));
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(nodes[i]->GetName());
        EXPECT_TRUE(Near(Global(*nodes[i]), toCm * before[i], 1e-9));
    }
    EXPECT_FALSE(KZelRootNodeUtility::RemoveAllZelRoots(nullptr));
    EXPECT_FALSE(KZelRootNodeUtility::InsertZelRoot(nullptr, KZelAxisSystem::TamoZUp, KZelSystemUnit::cm));
}

// The marker may stand anywhere in the name, but must be complete and match in case: "Zel_Roo"
// lacks a letter and "zel_root" differs in case, so neither counts.
TEST(ConversionRootNameTest, AnyNameHoldingTheMarkerIsAConversionRoot)
{
    // Without a fixture the test owns its manager, and destroys it at the end.
    KZelSdkManager* manager = KZelSdkManager::Create();
    const struct
    {
        const char* mName;
        bool mRoot;
    } cases[] = {{"Zel_Root", true}, {"my_Zel_Root_2", true}, {"Zel_Roo", false}, {"zel_root", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        KZelNode* node = KZelNode::Create(manager, c.mName);
        EXPECT_EQ(KZelRootNodeUtility::IsZelRootNode(node), c.mRoot);
    }
    EXPECT_FALSE(KZelRootNodeUtility::IsZelRootNode(nullptr));
    manager->Destroy();
}
