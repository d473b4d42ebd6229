/*
 * Checks the numbers the default evaluator gives for layered animation, inherit types, look-at
 * targets, pivots and limits. The layer cases each build a stack and make it the evaluator's
 * context before they read a value, so they can share one scene. The transform cases set node
 * properties, ask for a matrix and compare it with one known by hand or multiplied out by the
 * small matrix helpers. The hierarchy case also goes the way back, from global matrix to local
 * values.
 */
#include "evaluationfixture.h"

#include <functional>
#include <string>

namespace zeltest {

namespace {

class ClassicEvaluatorTest : public EvaluationTest
{
protected:
    /// A stack of its own for each case, evaluated against.
    KZelAnimLayer* FreshBase(const std::string& name)
    {
        mStack = KZelAnimStack::Create(mScene, name.c_str());
        mBase = mStack ? KZelAnimLayer::Create(mStack, "BaseLayer") : nullptr;
        EXPECT_NE(mBase, nullptr);
        // By the second case the scene holds several stacks, and an evaluator goes on with the
        // context it has stored. Without this line a case would be read against the stack of the
        // case before.
        Evaluator()->SetContext(mStack);
        return mBase;
    }
    static void SetLayer(KZelAnimLayer* layer, const char* name, int value)
    {
        layer->FindProperty(name).Set(&value, eZelTypeInt);
    }

    // Matrices written out here, apart from the library's: A * B applies B first.
    static KZelXMatrix T(double x, double y, double z)
    {
        KZelXMatrix m;
        m.SetTRS(KZelVector4(x, y, z, 1.0), KZelVector4(0, 0, 0, 0), KZelVector4(1, 1, 1, 0));
        return m;
    }
    static KZelXMatrix T(const KZelVector4& v) { return T(v[0], v[1], v[2]); }
    static KZelXMatrix Axis(int axis, double degrees)
    {
        double r[3] = {0.0, 0.0, 0.0};
        // Only one angle is set, so the result does not depend on the order in which SetTRS turns
        // its axes. XYZ and ZYX spell out that order themselves by multiplying three such
        // matrices.
        r[axis] = degrees;
        KZelXMatrix m;
        m.SetTRS(KZelVector4(0, 0, 0, 1), KZelVector4(r[0], r[1], r[2], 0), KZelVector4(1, 1, 1, 0));
        return m;
    }
    /// X-Y-Z: X turns first.
    static KZelXMatrix XYZ(const KZelVector4& r) { return Axis(2, r[2]) * Axis(1, r[1]) * Axis(0, r[0]); }
    /// Z-Y-X: Z turns first.
    static KZelXMatrix ZYX(const KZelVector4& r) { return Axis(0, r[0]) * Axis(1, r[1]) * Axis(2, r[2]); }
    static KZelXMatrix S(double x, double y, double z)
    {
        KZelXMatrix m;
        m.SetTRS(KZelVector4(0, 0, 0, 1), KZelVector4(0, 0, 0, 0), KZelVector4(x, y, z, 0));
        return m;
    }
    /// The local transform of the pivot model, for rotation r turned in its order.
    static KZelXMatrix Local(const KZelVector4& t, const KZelXMatrix& r, const KZelVector4& s, KZelNode& node)
    {
        // Pivots, offsets and extra rotations are read from the node, so they must be set before
        // the call. The values t, r and s come from the caller, who passes them already clamped by
        // the limits.
        const auto set = KZelNode::eSourcePivot;
        const KZelVector4 rp = node.GetRotationPivot(set);
        const KZelVector4 sp = node.GetScalingPivot(set);
        // Read from the right: the scaling pivot goes to the origin, the point is scaled and put
        // back, and the scaling offset is added. The rotation pivot then encloses the three
        // rotations in the same way. Post-rotation enters inverted and acts first of the three,
        // pre-rotation last. Both are built X-Y-Z, whatever order r was turned in.
        return T(t) * T(node.GetRotationOffset(set)) * T(rp) * XYZ(node.GetPreRotation(set)) * r *
               XYZ(node.GetPostRotation(set)).Inverse() * T(rp * -1.0) * T(node.GetScalingOffset(set)) * T(sp) *
               S(s[0], s[1], s[2]) * T(sp * -1.0);
    }
    // The factor k changes some components, so that a node evaluated with another node's pivots
    // gives a wrong matrix. The rotation pivot's X, for example, is 0.3 for k = 1, -0.6 for -2 and
    // 0.15 for 0.5.
    static void Pivots(KZelNode* node, double k)
    {
        const auto set = KZelNode::eSourcePivot;
        node->SetRotationPivot(set, KZelVector4(0.3 * k, 0.2, -0.1, 0));
        node->SetRotationOffset(set, KZelVector4(-0.4, 0.6 * k, 0.1, 0));
        node->SetScalingPivot(set, KZelVector4(0.25, -0.5, 0.75 * k, 0));
        node->SetScalingOffset(set, KZelVector4(0.05 * k, 0.1, -0.2, 0));
        node->SetPreRotation(set, KZelVector4(5 * k, -15, 25, 0));
        node->SetPostRotation(set, KZelVector4(-7, 3 * k, 11, 0));
        node->SetRotationActive(true);
    }
};

} // namespace

TEST_F(ClassicEvaluatorTest, LayersBlendByWeightAndMode)
{
    // The cases are closures so that each builds its stack only when its turn comes. Built in
    // advance, the stacks would replace one another as context before a value is read.
    struct Case
    {
        const char* mName;
        /// Builds the case on a fresh stack and answers the value looked at.
        std::function<double()> mRun;
        double mExpected;
    };
    const KTime at(0);
    auto translationX = [&](KZelNode* node) { return Evaluator()->GetNodeLocalTranslation(node, at)[0]; };
    const Case cases[] = {
        {"a base layer at weight 50 still replaces",
         [&] {
             KZelAnimLayer* base = FreshBase("replaces");
             const double half = 50.0;
             // Blending 1 and 4 by half would give 2.5, and adding half of 4 to 1 would give 3.
             // The expected 4 shows that neither the property's 1 nor the weight counts in the
             // base layer.
             base->FindProperty("Weight").Set(&half, eZelTypeDouble);
             KZelNode* node = Node("n", nullptr, 1.0);
             Animate(node->LclTranslation, base, {4.0});
             return translationX(node);
         },
         4.0},
        {"a second additive layer at 50 adds half",
         [&] {
             KZelNode* node = Node("n", nullptr, 1.0);
             Animate(node->LclTranslation, FreshBase("adds"), {4.0});
             // 4 + 0.5 * 2 = 5; the property's own 1 is gone, since the base layer replaced it.
             Animate(node->LclTranslation, Layer("second", 50.0), {2.0});
             return translationX(node);
         },
         5.0},
        {"replace at 100",
         [&] {
             KZelNode* node = Node("n", nullptr, 1.0);
             Animate(node->LclTranslation, FreshBase("replace"), {4.0});
             Animate(node->LclTranslation, Layer("second", 100.0, KZelAnimLayer::eBlendModeReplace), {2.0});
             return translationX(node);
         },
         2.0},
        {"crossfade at 0",
         [&] {
             KZelNode* node = Node("n", nullptr, 1.0);
             Animate(node->LclTranslation, FreshBase("crossfade"), {4.0});
             // 4 * (1 - 0) + 2 * 0 = 4: at weight 0 the upper layer has no share.
             Animate(node->LclTranslation, Layer("second", 0.0, KZelAnimLayer::eBlendModeCrossfade), {2.0});
             return translationX(node);
         },
         4.0},
        {"a muted base layer leaves the second to blend onto the property",
         [&] {
             KZelNode* node = Node("n", nullptr, 1.0);
             KZelAnimLayer* base = FreshBase("muted");
             Animate(node->LclTranslation, base, {4.0});
             // With the base muted its 4 drops out, and the property's 1 is what the second layer
             // adds to: 1 + 0.5 * 2 = 2.
             SetLayer(base, "Mute", 1);
             Animate(node->LclTranslation, Layer("second", 50.0), {2.0});
             return translationX(node);
         },
         2.0},
        {"an animated weight is read at the time",
         [&] {
             KZelNode* node = Node("n", nullptr, 1.0);
             Animate(node->LclTranslation, FreshBase("weighted"), {4.0});
             KZelAnimLayer* second = Layer("second", 100.0);
             Animate(node->LclTranslation, second, {2.0});
             KZelProperty weight = second->FindProperty("Weight");
             // The weight's curve sits in the very layer it weighs. Its 25 wins over the static
             // 100: 4 + 0.25 * 2 = 4.5, where 100 would give 6.
             Animate(weight, second, {25.0});
             return translationX(node);
         },
         4.5},
        {"a bypass of the value type forces replace",
         [&] {
             KZelNode* node = Node("n", nullptr, 1.0);
             Animate(node->LclTranslation, FreshBase("bypass"), {4.0});
             KZelAnimLayer* second = Layer("second", 100.0);
             // The bypass is set per value type, and a translation is a Double3. The layer's
             // additive mode would give 4 + 2 = 6; bypassed, its 2 stands alone.
             second->SetBlendModeBypass(eZelTypeDouble3, true);
             Animate(node->LclTranslation, second, {2.0});
             return translationX(node);
         },
         2.0},
        {"whole rotations of 360 and 10 degrees make 10",
         [&] {
             KZelNode* node = Node("n");
             Animate(node->LclRotation, FreshBase("whole"), {360.0, 0.0, 0.0});
             // By default the layers' rotations combine as turns, not as numbers: 360 degrees is
             // no turn at all, so the 10 remains. The per-channel case below takes the same angles
             // and keeps their sum.
             Animate(node->LclRotation, Layer("second"), {10.0, 0.0, 0.0});
             return Evaluator()->GetNodeLocalRotation(node, at)[0];
         },
         10.0},
        {"a crossfade at 0 between nearly opposite quaternions keeps the base whole",
         [&] {
             // Around 120 degrees the matrices' quaternions change sign: the two are nearly opposite.
             KZelNode* node = Node("n");
             // Both angles are multiples of 1/16, which a float holds exactly, so a tolerance of
             // 1e-9 is fair. They lie 0.125 degrees apart, one on each side of 120.
             Animate(node->LclRotation, FreshBase("opposite"), {-119.9375, 0.0, 0.0});
             Animate(node->LclRotation, Layer("second", 0.0, KZelAnimLayer::eBlendModeCrossfade),
                     {-120.0625, 0.0, 0.0});
             return Evaluator()->GetNodeLocalRotation(node, at)[0];
         },
         -119.9375},
        {"per channel the angles add",
         [&] {
             KZelNode* node = Node("n");
             Animate(node->LclRotation, FreshBase("perChannel"), {360.0, 0.0, 0.0});
             KZelAnimLayer* second = Layer("second");
             SetLayer(second, "RotationAccumulationMode", KZelAnimLayer::eRotationAccumulatePerChannel);
             Animate(node->LclRotation, second, {10.0, 0.0, 0.0});
             return Evaluator()->GetNodeLocalRotation(node, at)[0];
         },
         370.0},
        {"scaling 2 multiplied by -3 gives 6",
         [&] {
             KZelNode* node = Node("n");
             Animate(node->LclScaling, FreshBase("multiply"), {2.0, 1.0, 1.0});
             // The product is expected as 6, not -6: the sign of the -3 does not come through when
             // scalings are multiplied. In the adding case below it does, 2 + (-3) = -1.
             Animate(node->LclScaling, Layer("second"), {-3.0, 1.0, 1.0});
             return Evaluator()->GetNodeLocalScaling(node, at)[0];
         },
         6.0},
        {"scaling added gives -1",
         [&] {
             KZelNode* node = Node("n");
             Animate(node->LclScaling, FreshBase("addScaling"), {2.0, 1.0, 1.0});
             KZelAnimLayer* second = Layer("second");
             SetLayer(second, "ScaleAccumulationMode", KZelAnimLayer::eScaleAccumulateAdd);
             Animate(node->LclScaling, second, {-3.0, 1.0, 1.0});
             return Evaluator()->GetNodeLocalScaling(node, at)[0];
         },
         -1.0},
        {"a property value 5 with a layer value 3 gives 8",
         [&] {
             KZelNode* node = Node("n");
             KZelProperty amount = KZelProperty::Create(node, DTDouble, "Amount");
             const double five = 5.0;
             amount.Set(&five, eZelTypeDouble);
             // A layer makes no curve node for a property without this flag, so it is set before
             // Animate.
             amount.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
             Animate(amount, FreshBase("property"), {3.0});
             // On a null answer the result stays 0, and the case fails against 8 instead of
             // crashing. Here the base layer adds to the property's value, 5 + 3, whereas it
             // replaces a node's translation.
             KZelAnimCurveNode* value = Evaluator()->GetPropertyValue(amount, at);
             double result = 0.0;
             if (value)
                 value->Evaluate(&result, at);
             return result;
         },
         8.0},
        {"at the largest time the layers take no part",
         [&] {
             KZelNode* node = Node("n", nullptr, 1.0);
             Animate(node->LclTranslation, FreshBase("static"), {4.0});
             // The infinite time asks for the static value: the property's 1, not the layer's 4.
             return Evaluator()->GetNodeLocalTranslation(node, kTimeInfinite)[0];
         },
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_NEAR(c.mRun(), c.mExpected, 1e-9);
    }
}

TEST_F(ClassicEvaluatorTest, InheritTypeRrsIgnoresTheParentsScale)
{
    KZelNode* parent = Node("parent");
    parent->LclScaling.Set(zelVectorTemplate3<double>(2.0, 2.0, 2.0));
    // At X = 1 under a parent scaled by 2, the child stands at 1 * 2 = 2 for each inherit type
    // tried. Its global scale is what tells them apart.
    KZelNode* child = Node("child", parent, 1.0, 0.0, 0.0);
    struct Case
    {
        int mInherit;
        double mScale;
    };
    // An inherit type outside 0 to 2 is taken as 0.
    for (const Case& c : {Case{eInheritRrSs, 2.0}, Case{eInheritRrs, 1.0}, Case{7, 2.0}}) {
        SCOPED_TRACE(c.mInherit);
        // Setting the property also marks the cached transform, so nothing has to be forced. The 7
        // comes after eInheritRrs: if the old type were kept, the scale would be 1 instead of 2.
        child->InheritType.Set(static_cast<ETransformInheritType>(c.mInherit));
        const KZelXMatrix& global = child->EvaluateGlobalTransform(KTime(0));
        EXPECT_TRUE(NearXYZ(global.GetS(), c.mScale, c.mScale, c.mScale));
        EXPECT_TRUE(NearXYZ(global.GetT(), 2.0, 0.0, 0.0)) << "the position follows the parent's scale";
    }
}

TEST_F(ClassicEvaluatorTest, LookAtTargets)
{
    KZelNode* node = Node("looker");
    KZelNode* target = Node("target", nullptr, 0.0, 0.0, 5.0);
    node->SetTarget(target);
    const KZelXMatrix& global = node->EvaluateGlobalTransform(KTime(0), KZelNode::eSourcePivot, true);
    // X points at the target; Y stays as near up as it can.
    EXPECT_TRUE(NearXYZ(global.GetRow(0), 0.0, 0.0, 1.0));
    EXPECT_TRUE(NearXYZ(global.GetRow(1), 0.0, 1.0, 0.0));
    EXPECT_TRUE(NearMatrix(node->EvaluateGlobalTransform(KTime(0)), KZelXMatrix(), 0.0)) << "without the target";

    // A target where the node is: no direction, no axes. The target's move marks it and what
    // is below it, not who looks at it: the looker is evaluated again by force.
    target->LclTranslation.Set(zelVectorTemplate3<double>(0.0, 0.0, 0.0));
    // The first true applies the target, the second forces the evaluation. With no distance to
    // normalise, the three axis rows come out as zeros.
    const KZelXMatrix& collapsed = node->EvaluateGlobalTransform(KTime(0), KZelNode::eSourcePivot, true, true);
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(NearXYZ(collapsed.GetRow(row), 0.0, 0.0, 0.0)) << row;

    // A target below the node is evaluated without looking at itself.
    KZelNode* below = Node("below", node, 0.0, 3.0, 0.0);
    // This makes a circle: the target's place depends on the node, and the node's aim on the
    // target. Taken from the node without its aim, the target is at (0, 3, 0), so X points along
    // (0, 1, 0).
    node->SetTarget(below);
    const KZelXMatrix& down = node->EvaluateGlobalTransform(KTime(0), KZelNode::eSourcePivot, true, true);
    // Only X is checked: it now lies along up, so up no longer tells where Y should go.
    EXPECT_TRUE(NearXYZ(down.GetRow(0), 0.0, 1.0, 0.0));
}

TEST_F(ClassicEvaluatorTest, AHierarchyOfPivotsAndLimitsIsTheProductOfItsLocalTransforms)
{
    KZelNode* root = Node("root", nullptr, 1.0, 2.0, 3.0);
    root->LclRotation.Set(zelVectorTemplate3<double>(10.0, 20.0, 30.0));
    root->LclScaling.Set(zelVectorTemplate3<double>(2.0, 3.0, 4.0));
    Pivots(root, 1.0);

    KZelNode* middle = Node("middle", root, -1.5, 0.5, 2.0);
    middle->LclRotation.Set(zelVectorTemplate3<double>(40.0, -15.0, 25.0));
    middle->LclScaling.Set(zelVectorTemplate3<double>(1.5, 1.5, 1.5));
    // The expected globals below are plain products of parent and local matrix. That needs the
    // parent's scaling to act on the child's whole local transform, as it does with this type.
    middle->InheritType.Set(eInheritRSrs);
    Pivots(middle, -2.0);
    middle->SetRotationOrder(KZelNode::eSourcePivot, eEulerZYX);
    // Rotation about X held at 20 at most.
    KZelLimits& rotationLimits = middle->GetLimits().mRotationLimits;
    // The flags stand for X, Y and Z. Only X is limited, from 40 down to 20; Z keeps its 25
    // although the maximum written for it is 0.
    rotationLimits.SetLimitMaxActive(true, false, false);
    rotationLimits.SetLimitMax(KZelVector4(20.0, 0.0, 0.0, 0.0));

    KZelNode* leaf = Node("leaf", middle, 0.25, 2.0, -1.0);
    leaf->LclRotation.Set(zelVectorTemplate3<double>(-30.0, 12.0, 5.0));
    leaf->LclScaling.Set(zelVectorTemplate3<double>(1.5, 0.5, 2.0));
    leaf->InheritType.Set(eInheritRSrs);
    Pivots(leaf, 0.5);
    // Translation along Y held at 0.5 at most.
    leaf->TranslationActive.Set(true);
    KZelLimits& translationLimits = leaf->GetLimits().mTranslationLimits;
    // Only Y is limited, from 2 down to 0.5. X keeps its 0.25 although the maximum written for it
    // is 0.
    translationLimits.SetLimitMaxActive(false, true, false);
    translationLimits.SetLimitMax(KZelVector4(0.0, 0.5, 0.0, 0.0));

    const KZelXMatrix rootLocal =
        Local(KZelVector4(1, 2, 3, 1), XYZ(KZelVector4(10, 20, 30, 0)), KZelVector4(2, 3, 4, 0), *root);
    const KZelXMatrix middleLocal =
        Local(KZelVector4(-1.5, 0.5, 2, 1), ZYX(KZelVector4(20, -15, 25, 0)), KZelVector4(1.5, 1.5, 1.5, 0), *middle);
    const KZelXMatrix leafLocal =
        Local(KZelVector4(0.25, 0.5, -1, 1), XYZ(KZelVector4(-30, 12, 5, 0)), KZelVector4(1.5, 0.5, 2, 0), *leaf);
    const KZelXMatrix expected[] = {rootLocal, rootLocal * middleLocal, rootLocal * middleLocal * leafLocal};
    KZelNode* nodes[] = {root, middle, leaf};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(nodes[i]->GetName());
        EXPECT_TRUE(NearMatrix(nodes[i]->EvaluateGlobalTransform(KTime(0)), expected[i], 1e-9));
    }
    EXPECT_TRUE(NearMatrix(leaf->EvaluateLocalTransform(KTime(0)), leafLocal, 1e-9));

    // The inverse: the global transforms give back the clamped local values.
    struct Values
    {
        KZelNode* mNode;
        KZelVector4 mT, mR, mS;
    };
    const Values locals[] = {{root, KZelVector4(1, 2, 3), KZelVector4(10, 20, 30), KZelVector4(2, 3, 4)},
                            {middle, KZelVector4(-1.5, 0.5, 2), KZelVector4(20, -15, 25), KZelVector4(1.5, 1.5, 1.5)},
                            {leaf, KZelVector4(0.25, 0.5, -1), KZelVector4(-30, 12, 5), KZelVector4(1.5, 0.5, 2)}};
    for (const Values& l : locals) {
        SCOPED_TRACE(l.mNode->GetName());
        KZelXMatrix global = l.mNode->EvaluateGlobalTransform(KTime(0));
        KZelVector4 t, r, s;
        int hint = -1;
        Evaluator()->ComputeLocalTRSFromGlobal(t, r, s, l.mNode, hint, global, KTime(0), KZelNode::eSourcePivot, false,
                                               false);
        // The middle node gives back 20 and the leaf 0.5, since the 40 and the 2 never entered the
        // global matrices. The Y angles lie well within 90 degrees, so the angles taken from a
        // matrix are the ones put in.
        EXPECT_TRUE(NearXYZ(t, l.mT[0], l.mT[1], l.mT[2]));
        EXPECT_TRUE(NearXYZ(r, l.mR[0], l.mR[1], l.mR[2]));
        EXPECT_TRUE(NearXYZ(s, l.mS[0], l.mS[1], l.mS[2]));
    }
}

TEST_F(ClassicEvaluatorTest, TheEvaluatorIsLeftOutOfFiles)
{
    // The flag and the name are what is checked; no file is written here.
    EXPECT_TRUE(Evaluator()->GetObjectFlags(KZelObject::eZelObjectFlagInternal));
    EXPECT_STREQ(Evaluator()->GetName(), "ZelSdkDefaultEvaluator");
}

} // namespace zeltest
