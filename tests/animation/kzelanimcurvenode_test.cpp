/*
 * Exercises animation curve nodes through their public calls: mapping of names, typed channels,
 * connecting and finding curves, walks down a tree of nodes, copying, and collecting the curves of
 * a stack. Many tests take "Lcl Translation" of an Animated() object, which holds 1, 2, 3, build a
 * typed node from it in mScene, and then inspect the children of the node's "d" property. Those
 * children are the channels, and a channel's index is its position among them. Several curves can
 * sit on one channel, and the one at index 0 is the one that counts for evaluation, so the order
 * of connection matters throughout.
 */
#include "animationfixture.h"

#include <string>

namespace zeltest {

namespace {

// Lists the names by channel index, so comparing the result with an expected list checks the order
// and the count as well as the names.
std::vector<std::string> ChannelNames(const KZelAnimCurveNode* node)
{
    std::vector<std::string> names;
    // The count is unsigned while a channel name is asked for by a signed index, which lets a
    // negative index be passed and answered with an empty name.
    for (unsigned int i = 0; i < node->GetChannelsCount(); ++i)
        names.push_back(node->GetChannelName(static_cast<int>(i)).Buffer());
    return names;
}

} // namespace

using CurveNodeTest = AnimationTest;

// The match is on the whole string and is case-sensitive: "lcl rotation" and "Lcl Rotation " with
// a trailing space come back unchanged. A null property name gives an empty string, not null.
TEST(CurveNodeNameTest, MapsTheLocalTransformNamesOnly)
{
    struct Case
    {
        const char* mProperty;
        const char* mNode;
    };
    const Case cases[] = {
        {"Lcl Translation", "T"}, {"Lcl Rotation", "R"},   {"Lcl Scaling", "S"},
        {"lcl rotation", "lcl rotation"}, {"Lcl Rotation ", "Lcl Rotation "}, {"Visibility", "Visibility"},
        {"IK Reach Translation", "IK Reach Translation"}, {"", ""}, {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(KZelAnimCurveNode::CurveNodeNameFrom(c.mProperty), c.mNode) << (c.mProperty ? c.mProperty : "");
}

// Builds a node from properties of two, three and four components and walks the channels beside
// the expected values. A name outside the three local transforms, such as "UV", is kept as the
// node's name.
TEST_F(CurveNodeTest, TypedNodeHasAChannelPerComponentHoldingTheValue)
{
    KZelObject* object = Animated();
    const zelVectorTemplate2<double> uv(0.25, 0.5);
    KZelProperty uvProperty = KZelProperty::Create(object, DTDouble2, "UV");
    // Set reads through an untyped pointer, so the type tag has to describe what the pointer leads
    // to: two doubles here, four for the colour below.
    uvProperty.Set(&uv, eZelTypeDouble2);
    const zelVectorTemplate4<double> color(0.1, 0.2, 0.3, 0.4);
    KZelProperty colorProperty = KZelProperty::Create(object, DTColor4, "Tint");
    colorProperty.Set(&color, eZelTypeDouble4);

    struct Case
    {
        const char* mProperty;
        const char* mNode;
        std::vector<std::string> mChannels;
        std::vector<double> mValues;
    };
    // The colour's channels are X, Y, Z, W like those of any four-component value, not letters for
    // colour components.
    const Case cases[] = {
        {"Lcl Translation", "T", {"X", "Y", "Z"}, {1.0, 2.0, 3.0}},
        {"UV", "UV", {"X", "Y"}, {0.25, 0.5}},
        {"Tint", "Tint", {"X", "Y", "Z", "W"}, {0.1, 0.2, 0.3, 0.4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mProperty);
        KZelProperty property = object->FindProperty(c.mProperty);
        KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(property, mScene);
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->GetName(), c.mNode);
        EXPECT_EQ(node->GetScene(), mScene);
        // Creating the node puts it in the scene but does not connect it to the property; a caller
        // that wants the property animated has to connect it.
        EXPECT_FALSE(property.IsConnectedSrcObject(node));
        // This has to be fatal, because the loop below steps through one sibling per expected
        // value and would run past the last channel if there were fewer.
        ASSERT_EQ(ChannelNames(node), c.mChannels);
        KZelProperty channel = node->FindProperty("d").GetChild();
        for (double expected : c.mValues) {
            EXPECT_EQ(channel.GetPropertyDataType(), DTDouble);
            EXPECT_TRUE(channel.GetFlag(ZelPropertyFlags::eZelAnimatable));
            EXPECT_DOUBLE_EQ(ReadDouble(channel), expected);
            channel = channel.GetSibling();
        }
    }
}

// Sixteen channels are too many for X, Y, Z, W, so they are named by one hexadecimal digit each,
// which is also their index: "A" is channel 10.
TEST_F(CurveNodeTest, TypedNodeOfAMatrixHasSixteenChannelsInStorageOrder)
{
    KZelObject* object = Animated();
    zelDouble44 matrix;
    // Each element gets a different value derived from its position, so swapped rows and columns
    // would show. For i = 6 the element is row 1, column 2, and holds 6.5, which channel "6" must
    // hold too.
    for (int i = 0; i < 16; ++i)
        matrix[i / 4][i % 4] = i + 0.5;
    KZelProperty property = KZelProperty::Create(object, DTDouble44, "Pose");
    property.Set(&matrix, eZelTypeDouble44);

    KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(property, mScene);
    ASSERT_NE(node, nullptr);
    const std::vector<std::string> names = {"0", "1", "2", "3", "4", "5", "6", "7",
                                            "8", "9", "A", "B", "C", "D", "E", "F"};
    EXPECT_EQ(ChannelNames(node), names);
    KZelProperty channel = node->FindProperty("d").GetChild();
    for (int i = 0; i < 16; ++i, channel = channel.GetSibling())
        EXPECT_DOUBLE_EQ(ReadDouble(channel), i + 0.5) << i;
}

// A type that is not split into components gives a single channel that takes over the property's
// own name and data type, here a bool and not a double.
TEST_F(CurveNodeTest, TypedNodeOfAnotherTypeHasOneChannelLikeTheProperty)
{
    KZelObject* object = Animated();
    KZelProperty visibility = KZelProperty::Create(object, DTBool, "Visibility");
    const bool on = true;
    visibility.Set(&on, eZelTypeBool);

    KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(visibility, mScene);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "Visibility");
    ASSERT_EQ(node->GetChannelsCount(), 1u);
    KZelProperty channel = node->FindProperty("d").GetChild();
    EXPECT_STREQ(channel.GetCStrName(), "Visibility");
    EXPECT_EQ(channel.GetPropertyDataType(), DTBool);
    EXPECT_TRUE(channel.GetFlag(ZelPropertyFlags::eZelAnimatable));
    // Starting from false means the final check passes only if Get really wrote the stored true.
    bool value = false;
    EXPECT_TRUE(channel.Get(&value, eZelTypeBool));
    EXPECT_TRUE(value);
}

/// A node class that comes with a "Y" channel of its own, in place of the plain one.
class ChannelledNode : public KZelAnimCurveNode
{
public:
    // Has the signature that Internal_OverrideZelClass takes, so the manager can call it whenever
    // a curve node is asked for. The object is built in place in SDK memory, and a failed
    // allocation reaches FinishCreate as null. The last two parameters are not used.
    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from, const char*,
                                      const char*)
    {
        void* memory = ZelSdkMalloc(sizeof(ChannelledNode));
        return FinishCreate(memory ? new (memory) ChannelledNode(manager, name) : nullptr, from);
    }

protected:
    ChannelledNode(KZelSdkManager& manager, const char* name) : KZelAnimCurveNode(manager, name) {}
    // The base class sets up its properties first, then "Y" goes under "d". Its result is stored
    // and tested last, so "Y" is created even if the base reported failure.
    bool ConstructProperties(bool forceSet) override
    {
        const bool base = KZelAnimCurveNode::ConstructProperties(forceSet);
        return KZelProperty::Create(FindProperty("d"), DTDouble, "Y").IsValid() && base;
    }
};

// A channel the node's class made already is the typed channel, not made a second time.
TEST_F(CurveNodeTest, TypedNodeKeepsAChannelItsClassMade)
{
    // The override must be in place before the typed node is created, since it decides which class
    // that call instantiates.
    mManager->Internal_OverrideZelClass(KZelAnimCurveNode::ClassId, &ChannelledNode::SdkManagerCreate);
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    ASSERT_NE(node, nullptr);
    // "Y" stands first because the class made it before the typed channels were added; only the
    // absent X and Z were appended. Code that assumes index 1 is Y would be wrong for such a node.
    EXPECT_EQ(ChannelNames(node), (std::vector<std::string>{"Y", "X", "Z"}));
    // The channel that was already there still receives the property's value, the second of 1, 2,
    // 3.
    EXPECT_DOUBLE_EQ(ReadDouble(node->FindProperty("d").Find("Y")), 2.0);
}

TEST_F(CurveNodeTest, TypedNodeNeedsASceneAndAProperty)
{
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    KZelProperty none;
    EXPECT_EQ(KZelAnimCurveNode::CreateTypedCurveNode(translation, nullptr), nullptr);
    EXPECT_EQ(KZelAnimCurveNode::CreateTypedCurveNode(none, mScene), nullptr);
    // A refused call must leave nothing behind, so the scene is checked for a node created before
    // the arguments were tested.
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelAnimCurveNode::ClassId), 0);
}

// Looks channels up in both directions. Null and the empty name mean channel 0, while a name that
// is not found gives -1; the comparison is case-sensitive and covers the whole name, so "z" and
// "XY" both miss.
TEST_F(CurveNodeTest, ChannelIndexAndName)
{
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    ASSERT_NE(node, nullptr);

    struct Case
    {
        const char* mName;
        int mIndex;
    };
    const Case cases[] = {{nullptr, 0}, {"", 0}, {"X", 0}, {"Z", 2}, {"z", -1}, {"W", -1}, {"XY", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(node->GetChannelIndex(c.mName), c.mIndex) << (c.mName ? c.mName : "(null)");

    EXPECT_EQ(node->GetChannelName(1), "Y");
    // An index outside 0 to 2 gives an empty name on either side of the range, so callers can
    // probe without checking the count first.
    EXPECT_EQ(node->GetChannelName(3), "");
    EXPECT_EQ(node->GetChannelName(-1), "");
}

// Puts two extra channels on a typed and on an untyped node and resets both. The untyped node has
// no typed channels to keep, so it ends with none.
TEST_F(CurveNodeTest, ResetChannelsKeepsOnlyTheTypedOnes)
{
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    KZelAnimCurveNode* typed = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    KZelAnimCurveNode* plain = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "plain");
    ASSERT_TRUE(typed && plain);
    for (KZelAnimCurveNode* node : {typed, plain}) {
        KZelProperty::Create(node->FindProperty("d"), DTDouble, "W");
        KZelProperty::Create(node->FindProperty("d"), DTDouble, "V");
    }
    // This curve sits on a channel that is about to go, to show what happens to its connection.
    KZelAnimCurve* onW = typed->CreateCurve("T", "W");
    ASSERT_NE(onW, nullptr);

    typed->ResetChannels();
    plain->ResetChannels();
    EXPECT_EQ(ChannelNames(typed), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(plain->GetChannelsCount(), 0u);
    // The curve itself lives on in the scene; only its link to the removed channel is gone.
    EXPECT_EQ(onW->GetDstPropertyCount(), 0);
    // The kept channels are not rebuilt with default values: Z still reads 3.
    EXPECT_DOUBLE_EQ(ReadDouble(typed->FindProperty("d").Find("Z")), 3.0);
}

// Covers connecting by index and by name, the order of curves on one channel, and disconnecting.
TEST_F(CurveNodeTest, ConnectInFrontMakesTheCurveTheEvaluatedOne)
{
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    KZelAnimCurve* first = KZelAnimCurve::Create(mScene, "first");
    KZelAnimCurve* second = KZelAnimCurve::Create(mScene, "second");
    KZelAnimCurve* third = KZelAnimCurve::Create(mScene, "third");
    ASSERT_TRUE(node && first && second && third);

    EXPECT_TRUE(node->ConnectToChannel(first, 0u));
    EXPECT_TRUE(node->ConnectToChannel(second, 0u));
    // The last argument puts the curve at the front instead of the end, which turns first, second
    // into third, first, second.
    EXPECT_TRUE(node->ConnectToChannel(third, "X", true));
    ASSERT_EQ(node->GetCurveCount(0), 3);
    EXPECT_EQ(node->GetCurve(0, 0), third);
    EXPECT_EQ(node->GetCurve(0, 1), first);
    EXPECT_EQ(node->GetCurve(0, 2), second);
    EXPECT_EQ(node->GetCurve(0, 3), nullptr);

    // A null name is the first channel; missing channels and null curves connect nothing.
    EXPECT_TRUE(node->ConnectToChannel(first, static_cast<const char*>(nullptr)));
    EXPECT_FALSE(node->ConnectToChannel(first, 3u));
    // An empty name is refused here, although GetChannelIndex answers 0 for it; only null stands
    // for the first channel in this call.
    EXPECT_FALSE(node->ConnectToChannel(first, ""));
    EXPECT_FALSE(node->ConnectToChannel(nullptr, 1u));

    EXPECT_TRUE(node->DisconnectFromChannel(third, 0));
    // The remaining curves move up, so the next one in line becomes the evaluated curve as soon as
    // the front one leaves.
    EXPECT_EQ(node->GetCurve(0, 0), first);
    // A second disconnect finds no connection and reports false, as do a channel out of range and
    // a null curve.
    EXPECT_FALSE(node->DisconnectFromChannel(third, 0));
    EXPECT_FALSE(node->DisconnectFromChannel(first, 7));
    EXPECT_FALSE(node->DisconnectFromChannel(nullptr, 0));
}

// Curves other than animation curves on a channel are neither counted nor answered.
TEST_F(CurveNodeTest, OnlyAnimationCurvesAreCurves)
{
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    KZelAnimCurveNode* node = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    KZelObject* stranger = KZelObject::Create(mScene, "stranger");
    KZelAnimCurve* curve = KZelAnimCurve::Create(mScene, "curve");
    KZelProperty x = node->FindProperty("d").GetChild();
    // The stranger is connected first, so the curve is the second source of the channel. It must
    // still be answered as curve 0, which shows that indices count animation curves only and not
    // all connections.
    x.ConnectSrcObject(stranger);
    x.ConnectSrcObject(curve);

    EXPECT_EQ(node->GetCurveCount(0), 1);
    EXPECT_EQ(node->GetCurve(0, 0), curve);
    EXPECT_EQ(node->GetCurve(0, 1), nullptr);
}

// A child node is a source of its parent, so the tree here is root over t and r, and r over deep.
// Find tests the node it is called on and then goes down, never up: "Deep" is not found from t.
TEST_F(CurveNodeTest, FindByPrefixAndDownTheTree)
{
    KZelAnimCurveNode* root = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "Transform");
    KZelAnimCurveNode* t = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "Lcl Translation");
    KZelAnimCurveNode* r = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "R");
    KZelAnimCurveNode* deep = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "Deep");
    root->ConnectSrcObject(t);
    root->ConnectSrcObject(r);
    r->ConnectSrcObject(deep);

    struct Case
    {
        KZelAnimCurveNode* mFrom;
        const char* mName;
        KZelAnimCurveNode* mFound;
    };
    const Case cases[] = {
        {root, "T", t},
        {root, "Lcl Translation", t}, // both sides are mapped
        {root, "Lcl Rotation", r},
        {root, "Deep", deep},
        {root, "TransformX", root}, // a name that starts with the node's own
        {r, "RX", r},
        {root, "Transfo", nullptr},
        {root, "Missing", nullptr},
        {root, "", nullptr},
        {root, nullptr, nullptr},
        {t, "Deep", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mFrom->Find(c.mName), c.mFound) << c.mFrom->GetName() << " / " << (c.mName ? c.mName : "(null)");
}

// Curve nodes connected in a ring end every walk of the tree.
TEST_F(CurveNodeTest, AWalkThroughARingOfNodesEnds)
{
    KZelAnimCurveNode* a = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "A");
    KZelAnimCurveNode* b = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "B");
    a->ConnectSrcObject(b);
    b->ConnectSrcObject(a);

    EXPECT_EQ(a->Find("C"), nullptr);
    EXPECT_EQ(a->Find("B"), b);
    EXPECT_FALSE(a->IsAnimated(true));
    // An inverted span, with its start at plus infinity and its stop at minus infinity, is the
    // empty one to widen from. With no keys in the ring the call has to end and report false.
    KTimeSpan span(kTimeInfinite, kTimeMinusInfinite);
    EXPECT_FALSE(a->GetAnimationInterval(span));
}

// The node name given to CreateCurve, GetCurve and GetCurveCount selects a node in the tree below
// the one asked, while the channel is looked up in the node that was found.
TEST_F(CurveNodeTest, CurvesOfANamedNode)
{
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    KZelAnimCurveNode* group = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "Group");
    KZelAnimCurveNode* t = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    group->ConnectSrcObject(t);

    // The group has no "Y" channel; the name maps to "T", which leads to t below it, and the curve
    // lands on channel 1 there.
    KZelAnimCurve* y = group->CreateCurve("Lcl Translation", "Y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->GetScene(), mScene);
    EXPECT_EQ(t->GetCurve(1), y);
    EXPECT_EQ(group->GetCurve(1, 0, "T"), y);
    EXPECT_EQ(group->GetCurveCount(1, "T"), 1);
    // The group itself has no channel.
    EXPECT_EQ(group->GetCurveCount(1), 0);
    EXPECT_EQ(group->GetCurve(1), nullptr);

    // An empty channel name is channel 0, an unknown one none.
    KZelAnimCurve* x = t->CreateCurve("T", "");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(t->GetCurve(0), x);
    EXPECT_EQ(t->CreateCurve("T", "Q"), nullptr);
    EXPECT_EQ(t->CreateCurve("T", 3u), nullptr);
    // Unlike an empty channel name, an empty or null node name selects no node at all.
    EXPECT_EQ(t->CreateCurve("", 0u), nullptr);
    EXPECT_EQ(t->CreateCurve(nullptr, 0u), nullptr);
    EXPECT_EQ(t->CreateCurve("Missing", 0u), nullptr);
    // Only y and x exist, so none of the failed calls left a stray curve in the scene.
    EXPECT_EQ(mScene->GetSrcObjectCount(KZelAnimCurve::ClassId), 2);

    // A channel name is read in the node the curve goes to, not in the one asked.
    KZelAnimCurveNode* below = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "Q");
    KZelProperty::Create(below->FindProperty("d"), DTDouble, "W");
    KZelProperty::Create(below->FindProperty("d"), DTDouble, "X");
    t->ConnectSrcObject(below);
    KZelAnimCurve* belowX = t->CreateCurve("Q", "X");
    ASSERT_NE(belowX, nullptr);
    EXPECT_EQ(below->GetCurve(1), belowX);
    EXPECT_EQ(below->GetCurveCount(0), 0);
    // "Z" is a channel of t but not of the node named, so no curve is made.
    EXPECT_EQ(t->CreateCurve("Q", "Z"), nullptr);
}

TEST_F(CurveNodeTest, CreateCurveNeedsANodeInAScene)
{
    KZelAnimCurveNode* outside = Loose(KZelAnimCurveNode::Create(mManager, "T"));
    // The channel makes the request valid in every other respect, so the null result can only come
    // from the node having no scene for the new curve.
    KZelProperty channel = KZelProperty::Create(outside->FindProperty("d"), DTDouble, "X");
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(outside->CreateCurve("T", 0u), nullptr);
}

// A node is composite when it has nodes below it and no curve of its own. A node is animated when
// an evaluated curve has keys, and the argument decides whether the nodes below are asked too.
TEST_F(CurveNodeTest, CompositeAndAnimated)
{
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    KZelAnimCurveNode* group = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "Group");
    KZelAnimCurveNode* t = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    EXPECT_FALSE(group->IsComposite()); // nothing below yet
    group->ConnectSrcObject(t);
    EXPECT_TRUE(group->IsComposite());
    EXPECT_FALSE(t->IsComposite());

    // Curves without keys, and a keyed curve that is not the evaluated one, animate nothing.
    TestCurve* evaluated = Curve(t->CreateCurve("T", "Z"));
    // Connected after the first curve, it gets index 1 on Z and is therefore not the evaluated
    // one.
    TestCurve* behind = Curve(t->CreateCurve("T", "Z"));
    ASSERT_TRUE(evaluated && behind);
    behind->Key(10, 1.0f);
    EXPECT_FALSE(t->IsAnimated());
    EXPECT_FALSE(group->IsAnimated(true));

    evaluated->Key(10, 1.0f);
    EXPECT_TRUE(t->IsAnimated());
    // Without the recursive flag the group answers for itself alone, and it has no channels.
    EXPECT_FALSE(group->IsAnimated(false));
    EXPECT_TRUE(group->IsAnimated(true));

    // A curve of its own makes the group a plain node.
    KZelAnimCurve* own = KZelAnimCurve::Create(mScene, "own");
    // The curve is connected straight to the node and not to a channel, and that is enough to end
    // its being composite.
    group->ConnectSrcObject(own);
    EXPECT_FALSE(group->IsComposite());
}

// The result is the union of the span passed in and the intervals of the curves. X covers 10 to 20
// and Y 15 to 30, together 10 to 30.
TEST_F(CurveNodeTest, AnimationIntervalOnlyWidensTheSpan)
{
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    KZelAnimCurveNode* group = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "Group");
    KZelAnimCurveNode* t = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    group->ConnectSrcObject(t);
    TestCurve* x = Curve(t->CreateCurve("T", "X"));
    TestCurve* y = Curve(t->CreateCurve("T", "Y"));
    TestCurve* single = Curve(t->CreateCurve("T", "Z"));
    ASSERT_TRUE(x && y && single);
    x->Key(10, 0.0f);
    x->Key(20, 0.0f);
    y->Key(15, 0.0f);
    y->Key(30, 0.0f);
    single->Key(-100, 0.0f); // one key gives no interval

    struct Case
    {
        KTimeSpan mStart;
        KTimeSpan mResult;
    };
    // The caller's span is never narrowed: from 12 to 40 the start moves back to 10 and the stop
    // stays at 40, and from 0 to 0 only the stop moves.
    const Case cases[] = {
        {KTimeSpan(kTimeInfinite, kTimeMinusInfinite), KTimeSpan(10, 30)},
        {KTimeSpan(0, 0), KTimeSpan(0, 30)},
        {KTimeSpan(12, 40), KTimeSpan(10, 40)},
    };
    for (const Case& c : cases) {
        KTimeSpan span = c.mStart;
        EXPECT_TRUE(group->GetAnimationInterval(span));
        EXPECT_EQ(span, c.mResult) << span.GetStart().Get() << " " << span.GetStop().Get();
    }
    // The overload with two times follows the same rule, so the start has to be set to the far end
    // and the stop to the near end before the call.
    KTime start = kTimeInfinite;
    KTime stop = kTimeMinusInfinite;
    EXPECT_TRUE(t->GetAnimationInterval(start, stop));
    EXPECT_EQ(start, KTime(10));
    EXPECT_EQ(stop, KTime(30));

    // With nothing to add the call returns false and leaves the span alone, so callers must look
    // at the result before using the span as an interval.
    KTimeSpan untouched(5, 6);
    KZelAnimCurveNode* bare = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "Bare");
    EXPECT_FALSE(bare->GetAnimationInterval(untouched));
    EXPECT_EQ(untouched, KTimeSpan(5, 6));
}

TEST_F(CurveNodeTest, QuaternionInterpolationModes)
{
    KZelAnimCurveNode* node = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "R");
    EXPECT_FALSE(node->UseQuaternionInterpolation());
    EXPECT_TRUE(node->SetQuaternionInterpolation(4));
    EXPECT_EQ(node->GetQuaternionInterpolation(), 4);
    // A mode out of range is refused and the earlier one stays in force. Mode 0 is accepted and
    // turns quaternion interpolation off.
    EXPECT_FALSE(node->SetQuaternionInterpolation(5));
    EXPECT_EQ(node->GetQuaternionInterpolation(), 4);
    EXPECT_TRUE(node->SetQuaternionInterpolation(0));
    EXPECT_FALSE(node->UseQuaternionInterpolation());
}

TEST_F(CurveNodeTest, CopyTakesChannelsValuesAndMode)
{
    KZelProperty translation = Animated()->FindProperty("Lcl Translation");
    KZelAnimCurveNode* source = KZelAnimCurveNode::CreateTypedCurveNode(translation, mScene);
    source->SetQuaternionInterpolation(2);
    // Starts with another name and no channels, so everything checked below must have come from
    // the source.
    KZelAnimCurveNode* copy = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "copy");

    copy->Copy(*source);
    EXPECT_STREQ(copy->GetName(), "T");
    EXPECT_EQ(ChannelNames(copy), ChannelNames(source));
    EXPECT_DOUBLE_EQ(ReadDouble(copy->FindProperty("d").Find("Z")), 3.0);
    EXPECT_EQ(copy->GetQuaternionInterpolation(), 2);

    // Only another curve node is copied.
    KZelObject* other = KZelObject::Create(mScene, "other");
    // Sets a mode that differs from the one copied before, so that a copy from the wrong kind of
    // object would show if it reset or changed the node.
    copy->SetQuaternionInterpolation(1);
    copy->Copy(*other);
    EXPECT_STREQ(copy->GetName(), "T");
    EXPECT_EQ(copy->GetQuaternionInterpolation(), 1);
}

// Collects curves by layer first, then by object, then by channel. The cube is animated on both
// layers and the ball only on the upper one.
TEST_F(CurveNodeTest, AllCurvesOfAStackLayerByLayer)
{
    KZelAnimLayer* base = BaseLayer();
    KZelAnimStack* stack = static_cast<KZelAnimStack*>(base->GetDstObject(KZelAnimStack::ClassId));
    KZelAnimLayer* upper = KZelAnimLayer::Create(stack, "Upper");
    KZelObject* cube = Animated("cube");
    KZelObject* ball = Animated("ball");

    std::vector<KZelAnimCurve*> expected;
    for (KZelAnimLayer* layer : {base, upper}) {
        KZelAnimCurveNode* node = cube->FindProperty("Lcl Translation").GetCurveNode(layer, true);
        for (const char* channel : {"X", "Y", "Z"})
            expected.push_back(node->CreateCurve("T", channel));
    }
    // Made after the cube's node on the same layer, so its curve comes last: three for the cube on
    // the base layer, three on the upper one and one here, seven in all.
    KZelAnimCurveNode* ballNode = ball->FindProperty("Lcl Translation").GetCurveNode(upper, true);
    KZelAnimCurve* ballCurve = ballNode->CreateCurve("T", "X");

    KArrayTemplate<KZelAnimCurve*> curves;
    curves.Add(nullptr); // emptied first
    GetAllAnimCurves(stack, curves);
    std::vector<KZelAnimCurve*> all = expected;
    all.push_back(ballCurve);
    ASSERT_EQ(curves.GetCount(), 7);
    for (int i = 0; i < curves.GetCount(); ++i)
        EXPECT_EQ(curves.GetAt(i), all[static_cast<size_t>(i)]) << i;

    // The overload with an object keeps the same order but leaves out the ball's curve, and it
    // replaces the seven entries from before.
    GetAllAnimCurves(cube, stack, curves);
    ASSERT_EQ(curves.GetCount(), 6);
    for (int i = 0; i < curves.GetCount(); ++i)
        EXPECT_EQ(curves.GetAt(i), expected[static_cast<size_t>(i)]) << i;

    // Null arguments leave the array as it was.
    GetAllAnimCurves(nullptr, curves);
    GetAllAnimCurves(cube, nullptr, curves);
    GetAllAnimCurves(nullptr, stack, curves);
    EXPECT_EQ(curves.GetCount(), 6);
}

// Checks the registration of the class: its name, its parent, the type name used in files and the
// prefix of its object names, which are three different spellings.
TEST_F(CurveNodeTest, ClassRow)
{
    const kZelClassId id = KZelAnimCurveNode::ClassId;
    EXPECT_STREQ(id.GetName(), "KZelAnimCurveNode");
    EXPECT_EQ(id.GetParent(), KZelObject::ClassId);
    EXPECT_EQ(mManager->FindZelFileClass("AnimationCurveNode", ""), id);
    KZelAnimCurveNode* node = KZelAnimCurveNode::Create(static_cast<KZelObject*>(mScene), "T");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetNameWithNameSpacePrefix(), "AnimCurveNode::T");
    // The cast picks the overload that takes a containing object, as a bare null would not say
    // which one is meant. Without a container no node is made.
    EXPECT_EQ(KZelAnimCurveNode::Create(static_cast<KZelObject*>(nullptr), "T"), nullptr);
}

} // namespace zeltest
