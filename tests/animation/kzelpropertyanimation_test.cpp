/*
 * Checks how a property finds or makes the curve nodes and curves that animate it. A node belongs
 * to a property and a layer at once: it is connected to the property and is a member of the layer,
 * and a look-up needs both to match. The tests go from making a node, through finding it by layer
 * or by take name, to reaching the curve of one channel. In these look-ups a flag decides whether
 * something absent is made, and many checks count members and connections to show that nothing
 * extra appeared.
 */
#include "animationfixture.h"

#include "animation/kzelanimcurvekfcurve.h"
#include "object/kzeltypedproperty.h"

namespace zeltest {

namespace {

/// Opens the typed members' curve look-up to the tests.
class CurveProperty : public KZelProperty
{
public:
    // Copies the handle and not the property behind it, so nodes made through this object are
    // found on the same property.
    explicit CurveProperty(const KZelProperty& property) : KZelProperty(property) {}
    using KZelProperty::GetCurve;
};

} // namespace

using PropertyAnimationTest = AnimationTest;

TEST_F(PropertyAnimationTest, CreateCurveNodeGoesThroughTheLayer)
{
    KZelAnimLayer* layer = BaseLayer();
    KZelObject* cube = Animated();
    KZelProperty translation = cube->FindProperty("Lcl Translation");

    // Without a layer nothing is made, and the animated flag stays off; it is set by the
    // successful call further down.
    EXPECT_EQ(translation.CreateCurveNode(nullptr), nullptr);
    EXPECT_FALSE(translation.GetFlag(ZelPropertyFlags::eZelAnimated));

    KZelAnimCurveNode* node = translation.CreateCurveNode(layer);
    ASSERT_NE(node, nullptr);
    // The node gets the short name "T" and not the property's name "Lcl Translation". Later
    // look-ups by node name rely on this.
    EXPECT_STREQ(node->GetName(), "T");
    EXPECT_TRUE(layer->IsMember(node));
    EXPECT_TRUE(translation.IsConnectedSrcObject(node));
    EXPECT_TRUE(translation.GetFlag(ZelPropertyFlags::eZelAnimated));
    // Each call makes another node.
    EXPECT_NE(translation.CreateCurveNode(layer), node);
}

TEST_F(PropertyAnimationTest, GetCurveNodeFindsTheNodeOfItsLayerOnly)
{
    KZelAnimLayer* base = BaseLayer();
    // The second layer goes into the same stack, which is reached as the destination object of the
    // base layer.
    KZelAnimLayer* other = KZelAnimLayer::Create(base->GetDstObject(KZelAnimStack::ClassId), "Other");
    ASSERT_NE(other, nullptr);
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");

    EXPECT_EQ(translation.GetCurveNode(nullptr, true), nullptr);
    // A property that refers to nothing answers null even when asked to make a node.
    EXPECT_EQ(KZelProperty().GetCurveNode(base, true), nullptr);

    KZelAnimCurveNode* onOther = translation.CreateCurveNode(other);
    ASSERT_NE(onOther, nullptr);
    // The property already has a node here, but on the other layer, and that one must not be
    // handed out for the base layer.
    EXPECT_EQ(translation.GetCurveNode(base, false), nullptr);
    EXPECT_EQ(translation.GetCurveNode(other, false), onOther);

    KZelAnimCurveNode* onBase = translation.GetCurveNode(base, true);
    ASSERT_NE(onBase, nullptr);
    EXPECT_NE(onBase, onOther);
    EXPECT_TRUE(base->IsMember(onBase));
    // Found again, not made twice.
    EXPECT_EQ(translation.GetCurveNode(base, true), onBase);
    // One node for each of the two layers; the repeated call added no third.
    EXPECT_EQ(translation.GetSrcObjectCount(KZelAnimCurveNode::ClassId), 2);
}

TEST_F(PropertyAnimationTest, GetCurveNodeMakesNothingForAPropertyThatIsNotAnimatable)
{
    KZelAnimLayer* layer = BaseLayer();
    KZelObject* cube = Animated();
    // Created without the animatable flag being set, and that alone makes the look-up refuse
    // although making is allowed.
    KZelProperty still = KZelProperty::Create(cube, DTDouble, "Still");

    EXPECT_EQ(still.GetCurveNode(layer, true), nullptr);
    // The refusal comes before anything is made, so no stray node is left on the layer.
    EXPECT_EQ(layer->GetMemberCount(), 0);
    EXPECT_FALSE(still.GetFlag(ZelPropertyFlags::eZelAnimated));
}

TEST_F(PropertyAnimationTest, GetCurveNodeByTakeUsesTheBaseLayerOfThatStack)
{
    KZelAnimLayer* first = BaseLayer("Take 001", "Base 1");
    KZelAnimLayer* second = BaseLayer("Take 002", "Base 2");
    // A further layer in the second stack, so that "Take 002" has to pick its base layer from two.
    KZelAnimLayer::Create(second->GetDstObject(KZelAnimStack::ClassId), "Above 2");
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");

    struct Case
    {
        const char* mTake;
        KZelAnimLayer* mLayer;
    };
    // A null take name leads to the first stack. "Take 001" is asked for after "Take 002" to show
    // that the name decides and not the stack used last.
    const Case cases[] = {{nullptr, first}, {"", first}, {"Take 002", second}, {"Take 001", first}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTake ? c.mTake : "(null)");
        KZelAnimCurveNode* node = translation.GetCurveNode(true, c.mTake);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(c.mLayer->IsMember(node));
        // The look-up by layer returns the very node that the look-up by take made or found.
        EXPECT_EQ(translation.GetCurveNode(c.mLayer, false), node);
    }
    // An unknown take name does not fall back to the first stack, and no stack is made for it.
    EXPECT_EQ(translation.GetCurveNode(true, "Take 003"), nullptr);
}

TEST_F(PropertyAnimationTest, GetCurveNodeByTakeNeedsAScene)
{
    // A stack with a layer does exist, so the null below is due to the object standing outside the
    // scene.
    BaseLayer();
    KZelObject* outside = Loose(KZelObject::Create(mManager, "outside"));
    KZelProperty property = KZelProperty::Create(outside, DTDouble, "Value");
    // Set by hand, so that a missing flag cannot be the reason for the refusal.
    property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);

    EXPECT_EQ(property.GetCurveNode(true, "Take 001"), nullptr);
    EXPECT_EQ(KZelProperty().GetCurveNode(true, nullptr), nullptr);
}

TEST_F(PropertyAnimationTest, GetCurveNodeByTakeNeedsAStackWithALayer)
{
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    // First there is no stack at all, then one without layers; both give null because there is no
    // layer to hold the node.
    EXPECT_EQ(translation.GetCurveNode(true, nullptr), nullptr);
    KZelAnimStack::Create(mScene, "Empty");
    EXPECT_EQ(translation.GetCurveNode(true, nullptr), nullptr);
}

// A layer's own properties are animated on the layer itself, not on the stack's base layer.
TEST_F(PropertyAnimationTest, GetCurveNodeByTakeOnALayerPropertyUsesThatLayer)
{
    KZelAnimLayer* base = BaseLayer();
    KZelAnimLayer* upper = KZelAnimLayer::Create(base->GetDstObject(KZelAnimStack::ClassId), "Upper");
    ASSERT_NE(upper, nullptr);
    // The weight belongs to the upper layer, so its node has to land there even though the stack's
    // base layer is another one.
    KZelProperty weight = upper->FindProperty("Weight");

    KZelAnimCurveNode* node = weight.GetCurveNode(true, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(upper->IsMember(node));
    EXPECT_FALSE(base->IsMember(node));
}

TEST_F(PropertyAnimationTest, GetCurveMakesTheNodeAndTheCurveOfAChannel)
{
    KZelAnimLayer* layer = BaseLayer();
    CurveProperty translation(Animated()->FindProperty("Lcl Translation"));

    // With making switched off a miss leaves no trace: neither the node nor the curve is created.
    EXPECT_EQ(translation.GetCurve(layer, "T", "Y", false), nullptr);
    EXPECT_EQ(layer->GetMemberCount(), 0);

    KZelAnimCurve* y = translation.GetCurve(layer, "T", "Y", true);
    ASSERT_NE(y, nullptr);
    KZelAnimCurveNode* node = translation.GetCurveNode(layer, false);
    ASSERT_NE(node, nullptr);
    // The channels are X, Y and Z in this order, so "Y" is index 1. Channel 0 gets no curve merely
    // because its neighbour was asked for.
    EXPECT_EQ(node->GetCurve(1), y);
    EXPECT_EQ(node->GetCurveCount(0), 0);
    EXPECT_EQ(y->GetScene(), mScene);

    // Found again: no second node, no second curve.
    EXPECT_EQ(translation.GetCurve(layer, "T", "Y", true), y);
    // The node made as "T" is also found under the full property name, so both spellings have to
    // reach the same curve.
    EXPECT_EQ(translation.GetCurve(layer, "Lcl Translation", "Y", false), y);
    EXPECT_EQ(layer->GetMemberCount(), 1);
    EXPECT_EQ(node->GetCurveCount(1), 1);

    // An empty channel name is the first channel.
    KZelAnimCurve* x = translation.GetCurve(layer, "T", "", true);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(node->GetCurve(0), x);
}

// A typed member's curve node is named after the member's property; the curve comes back only
// as the class asked for.
TEST_F(PropertyAnimationTest, TypedMembersFindTheirCurvesUnderTheirOwnName)
{
    KZelAnimLayer* layer = BaseLayer();
    KZelTypedProperty<zelVectorTemplate3<double>> translation(Animated()->FindProperty("Lcl Translation"));

    EXPECT_EQ(translation.GetCurve(layer, "X", false), nullptr);
    EXPECT_EQ(layer->GetMemberCount(), 0);
    KZelAnimCurve* x = translation.GetCurve(layer, "X", true);
    ASSERT_NE(x, nullptr);
    KZelAnimCurveNode* node = translation.GetCurveNode(layer, false);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetCurve(0), x);
    EXPECT_EQ(translation.GetCurve<KZelAnimCurve>(layer, "X", true), x);
    // The fixture's curve really is a TestCurve, so asking for that class returns the same object
    // as the plain call.
    EXPECT_EQ(translation.GetCurve<TestCurve>(layer, "X", false), x);
    EXPECT_EQ(layer->GetMemberCount(), 1);
    EXPECT_EQ(node->GetCurveCount(0), 1);

    // The fixture's curves have the curve class's id but are not the curve engine's.
    EXPECT_EQ(translation.GetCurve<KZelAnimCurveKFCurve>(layer, "X", true), nullptr);
    EXPECT_EQ(translation.GetCurve(nullptr, "X", true), nullptr);
}

TEST_F(PropertyAnimationTest, GetCurveRefusals)
{
    KZelAnimLayer* layer = BaseLayer();
    KZelObject* cube = Animated();
    CurveProperty translation(cube->FindProperty("Lcl Translation"));
    // Has three components like the translation but is not animatable, so the refusal cannot come
    // from the data type.
    CurveProperty still(KZelProperty::Create(cube, DTDouble3, "Still"));

    struct Case
    {
        const char* mWhat;
        CurveProperty mProperty;
        KZelAnimLayer* mLayer;
        const char* mNode;
        const char* mChannel;
    };
    // The first five cases stop before a node is made. The last one passes those checks, gets its
    // node "T" and fails when "Q" is looked up among the channels.
    const Case cases[] = {
        {"invalid property", CurveProperty(KZelProperty()), layer, "T", "X"},
        {"not animatable", still, layer, "Still", "X"},
        {"no layer", translation, nullptr, "T", "X"},
        {"null node name", translation, layer, nullptr, "X"},
        {"empty node name", translation, layer, "", "X"},
        {"unknown channel", translation, layer, "T", "Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // The table is constant, so the look-up runs on a copy of the handle.
        CurveProperty property = c.mProperty;
        EXPECT_EQ(property.GetCurve(c.mLayer, c.mNode, c.mChannel, true), nullptr);
    }
    EXPECT_EQ(layer->GetMemberCount(), 1); // the unknown channel's node was made
    // No refusal may leave a curve in the scene, not even the one that left a node.
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelAnimCurve::ClassId), 0);
}

TEST_F(PropertyAnimationTest, GetCurveFindsANamedNodeBelowTheOneThatAnimatesTheProperty)
{
    KZelAnimLayer* layer = BaseLayer();
    KZelObject* cube = Animated();
    CurveProperty translation(cube->FindProperty("Lcl Translation"));

    // A composite node on the property, with the translation node below it.
    KZelAnimCurveNode* group = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "Group");
    // The group alone joins the layer. The inner node is neither a member nor connected to the
    // property, so it can be reached only through the group.
    layer->AddMember(group);
    translation.ConnectSrcObject(group);
    KZelAnimCurveNode* inner = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    group->ConnectSrcObject(inner);
    KZelAnimCurve* z = inner->CreateCurve("T", "Z");
    ASSERT_NE(z, nullptr);

    EXPECT_EQ(translation.GetCurve(layer, "T", "Z", false), z);
    // The group is found by its name but was given no channel "Z", and the search does not go on
    // to the node below.
    EXPECT_EQ(translation.GetCurve(layer, "Group", "Z", false), nullptr);
}

TEST_F(PropertyAnimationTest, GetCurveIgnoresNodesOfOtherLayers)
{
    KZelAnimLayer* base = BaseLayer();
    KZelAnimLayer* other = KZelAnimLayer::Create(base->GetDstObject(KZelAnimStack::ClassId), "Other");
    CurveProperty translation(Animated()->FindProperty("Lcl Translation"));

    KZelAnimCurve* onOther = translation.GetCurve(other, "T", "X", true);
    ASSERT_NE(onOther, nullptr);
    // The curve on the other layer must not count as a hit for the base layer; the result is null
    // until one is made there.
    EXPECT_EQ(translation.GetCurve(base, "T", "X", false), nullptr);
    KZelAnimCurve* onBase = translation.GetCurve(base, "T", "X", true);
    ASSERT_NE(onBase, nullptr);
    EXPECT_NE(onBase, onOther);
    EXPECT_EQ(translation.GetCurve(other, "T", "X", false), onOther);
}

} // namespace zeltest
