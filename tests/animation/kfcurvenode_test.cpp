/*
 * Checks curve nodes from the outside: how a tree is built and searched, who owns curves and time
 * warps, what a clone shares with its source, and how events reach callbacks. Each test builds its
 * own small tree and keeps the root in a NodePtr, while most children are raw pointers handed over
 * to a parent. Many steps depend on the ones before them, since a test keeps changing the same
 * tree and its child indices shift. The callback tests also share the global gDeliveries, which
 * has to be emptied before each phase that counts entries.
 */
#include "kfcurvenodefixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zeltest {
namespace {

// Lists direct children in index order without descending, so one comparison with a vector checks
// count, order and spelling together.
std::vector<std::string> ChildNames(const KFCurveNode& node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node.GetCount(); ++i)
        names.push_back(node.Get(i)->GetName());
    return names;
}

// ---------------------------------------------------------------------------------------------
// Creation and flags.

TEST_F(FCurveNodeTest, NewNodeIsExpandedMultiLayerAndHasNoCandidate)
{
    // The last two arguments are the layer type and then the layer ID, read back below as 1 and 3.
    NodePtr node(KFCurveNodeCreate("Lcl Translation", KDataTypeLclTranslation::DataType, 1, 3));
    // The flag getters return the masked bit itself, not 0 or 1, hence 0x20 here and 0x40 on the
    // next line.
    EXPECT_EQ(node->IsExpended(), 0x20);
    EXPECT_EQ(node->IsMultiLayer(), 0x40);
    EXPECT_EQ(node->GetIOType() | node->GetContainerType() | node->GetTakeType(), 0);
    EXPECT_FALSE(node->GetVisibility());
    EXPECT_FALSE(node->IsUserLocked());
    EXPECT_EQ(node->GetLayerID(), 3);
    EXPECT_EQ(node->GetLayerType(), 1);
    EXPECT_FALSE(node->IsCandidate());
    EXPECT_EQ(node->GetCandidateTotalTime(), kTimeInfinite);
    EXPECT_EQ(node->GetCandidateTotalValueSize(), 4);
    EXPECT_STREQ(node->GetTimeWarpName(), "Lcl Translation");
    EXPECT_STREQ(node->GetTypeName(), KDataTypeLclTranslation::DataType->GetName());
    EXPECT_EQ(node->ObjectLayerGet(), node.get());

    // The flag setters copy their own bit of the argument only.
    node->SetTakeType(1);
    // The argument 1 lacks the bit 0x10, so nothing is stored; 0x10 itself passes the mask.
    EXPECT_EQ(node->GetTakeType(), 0);
    node->SetTakeType(0x10);
    EXPECT_EQ(node->GetTakeType(), 0x10);

    NodePtr warp(KFCurveNodeCreate("Warp", KDataTypeTimeWarp::DataType));
    // The node is called "Warp" yet its time warp name is empty, so that name is not simply taken
    // from the node's name.
    EXPECT_STREQ(warp->GetTimeWarpName(), "");
    // In this overload the second argument is the time warp name and the third a type name, which
    // is resolved to the data type object.
    NodePtr named(KFCurveNodeCreate("N", "User", "Vector"));
    EXPECT_EQ(named->GetDataType(), KDataTypeVector::DataType);
    EXPECT_STREQ(named->GetTimeWarpName(), "User");
}

TEST_F(FCurveNodeTest, NodesFromDataTypesGetTheirChannelsAndLayerType)
{
    struct Case
    {
        KDataType* type;
        int layerType;
        std::vector<std::string> children;
    };
    const Case cases[] = {
        {KDataTypeVector4::DataType, 1, {"X", "Y", "Z", " "}},
        {KDataTypeLclRotation::DataType, 2, {"X", "Y", "Z"}},
        {KDataTypeScalingUV::DataType, 3, {"X", "Y", "Z"}},
        {KDataTypeMatrixRotation::DataType, 2, std::vector<std::string>{"X", "Y", "Z"}},
        {KDataTypeNumber::DataType, 1, {}},
    };
    for (const Case& c : cases) {
        NodePtr node(FCurveNodeCreateFromDataType(c.type, "Value"));
        std::vector<std::string> names = ChildNames(*node);
        // This type makes sixteen channels. The count and the last name are checked here, then the
        // list is cut to three so that it can be compared with the X, Y, Z of the table.
        if (c.type == KDataTypeMatrixRotation::DataType) {
            ASSERT_EQ(names.size(), 16u);
            EXPECT_EQ(names[15], " ");
            names.resize(3);
        }
        EXPECT_EQ(node->GetLayerType(), c.layerType) << c.type->GetName();
        EXPECT_EQ(names, c.children) << c.type->GetName();
        // Building from a data type makes the channel nodes alone; curves need a separate
        // CreateFCurve, as the transform test below shows.
        EXPECT_FALSE(node->FCurveCreated()) << "no curve is made";
    }
}

// ---------------------------------------------------------------------------------------------
// Children.

TEST_F(FCurveNodeTest, ChildrenAreFoundIgnoringCaseAndSortedBeforeEqualNames)
{
    NodePtr node(KFCurveNodeCreate("Root"));
    for (const char* name : {"a", "B", "c"})
        node->Add(KFCurveNodeCreate(name));
    KFCurveNode* b = KFCurveNodeCreate("b");
    // The search ignores case, so "b" equals "B" at index 1 and goes in front of it. "B" moves to
    // 2 and "c" to 3, which is why Find("C") gives 3 further down.
    EXPECT_EQ(node->SortedAdd(b), 1);
    EXPECT_EQ(ChildNames(*node), (std::vector<std::string>{"a", "b", "B", "c"}));
    EXPECT_EQ(b->GetParent(), nullptr) << "a sorted add does not set the parent";
    EXPECT_EQ(node->Get(0)->GetParent(), node.get());
    b->SetParent(node.get());

    EXPECT_EQ(node->Find("C"), 3);
    EXPECT_EQ(node->Find("x"), -1);
    EXPECT_EQ(node->Find(b), 1);
    // With four children the last valid index is 3; an index past either end gives null.
    EXPECT_EQ(node->Get(4), nullptr);
    EXPECT_EQ(node->Get(-1), nullptr);

    NodePtr xyz(FCurveNodeCreateFromDataType(KDataTypeVector::DataType, "V"));
    EXPECT_EQ(xyz->Find("x"), 0);
}

TEST_F(FCurveNodeTest, RecursiveSearchFindsTransformNodesByType)
{
    NodePtr root(KFCurveNodeCreate("Root"));
    KFCurveNode* group = KFCurveNodeCreate("Group");
    root->Add(group);
    // A decoy: it has the name of a local translation but another type, and it comes before the
    // real one in the group.
    KFCurveNode* other = KFCurveNodeCreate("Lcl Translation", KDataTypeTranslation::DataType);
    group->Add(other);
    EXPECT_EQ(root->FindRecursive("T"), nullptr) << "a translation of another type is not T";
    KFCurveNode* local = FCurveNodeCreateFromDataType(KDataTypeLclTranslation::DataType, "Lcl Translation");
    group->Add(local);
    // "T" is matched by data type, so the search passes over the decoy and reaches the node added
    // after it.
    EXPECT_EQ(root->FindRecursive("T"), local);
    EXPECT_EQ(root->FindRecursive("lcl translation"), other) << "the first match, depth first";
    for (const char* near : {"Lcl", "Lcl Translation ", "Lcl TranslatioN2", ""})
        EXPECT_EQ(root->FindRecursive(near), nullptr) << "a whole name only: '" << near << "'";
    EXPECT_EQ(root->FindRecursive(KDataTypeLclTranslation::DataType), local);
    // The path is root, Group, local. The node is a grandchild, found when the second argument
    // asks for descent and missed when just direct children count.
    EXPECT_TRUE(root->IsChild(local, true));
    EXPECT_FALSE(root->IsChild(local, false));
    EXPECT_EQ(group->Find(KDataTypeLclTranslation::DataType), local);

    KFCurve* t[3] = {};
    KFCurve* r[3] = {};
    KFCurve* s[3] = {};
    EXPECT_FALSE(root->GetTransformCurves(t, r, s)) << "the translation channels have no curves";
    local->CreateFCurve();
    // Translation is complete now, so the call gets as far as rotation before it fails. The arrays
    // may be partly filled after a false result; rely on the return value, not on their contents.
    EXPECT_FALSE(root->GetTransformCurves(t, r, s)) << "no rotation";
    EXPECT_EQ(t[2], local->Get(2)->FCurveGet()) << "filled before the failure";
    // Both nodes are named "N", so they can be found by type alone. They become children 1 and 2
    // of the root after Group, which makes Get(2) below the scaling node.
    for (KDataType* type : {KDataTypeLclRotation::DataType, KDataTypeLclScaling::DataType}) {
        KFCurveNode* node = FCurveNodeCreateFromDataType(type, "N");
        node->CreateFCurve();
        root->Add(node);
    }
    EXPECT_TRUE(root->GetTransformCurves(t, r, s));
    EXPECT_EQ(s[0], root->Get(2)->Get(0)->FCurveGet());
}

TEST_F(FCurveNodeTest, RemovingAndDeletingChildren)
{
    NodePtr node(Constant3(1, 1, 2, 3));
    // Out of range: nothing happens.
    node->Remove(3);
    node->Delete(-1);
    node->Delete(7);
    EXPECT_EQ(node->GetCount(), 3);

    // Delete(node) destroys only a child of this node.
    NodePtr stranger(KFCurveNodeCreate("Stranger"));
    node->Delete(stranger.get());
    EXPECT_STREQ(stranger->GetName(), "Stranger");
    node->Delete(static_cast<KFCurveNode*>(nullptr));

    KFCurveNode* y = node->Get(1);
    // Remove detaches the child without destroying it. It has no parent afterwards, so the test
    // has to destroy it itself.
    node->Remove(1);
    EXPECT_EQ(y->GetParent(), nullptr);
    EXPECT_EQ(node->GetCount(), 2);
    y->Destroy();

    // A destroyed child leaves its parent's array.
    node->Get(0)->Destroy();
    // Y was removed and X destroyed, which leaves Z at index 0. The assertion stops the test
    // before Get(0) could return null and be dereferenced.
    ASSERT_EQ(node->GetCount(), 1);
    EXPECT_STREQ(node->Get(0)->GetName(), "Z");
    node->Delete(node->Get(0));
    EXPECT_EQ(node->GetCount(), 0);

    // A container only references its children.
    NodePtr container(KFCurveNodeCreate("Set"));
    // Set the container type before adding: it is what makes Add leave the member's parent null
    // and Clear drop the member without destroying it.
    container->SetContainerType(0x08);
    NodePtr member(KFCurveNodeCreate("Member"));
    container->Add(member.get());
    EXPECT_EQ(member->GetParent(), nullptr);
    container->Clear();
    EXPECT_EQ(container->GetCount(), 0);
    EXPECT_STREQ(member->GetName(), "Member");
}

TEST_F(FCurveNodeTest, OwnCurveAndValues)
{
    NodePtr node(Constant3(1, 1, 2, 3));
    double values[3];
    // One double is written per channel and the pointer past the last one is returned, so three
    // channels give values + 3. SetValue reads and returns in the same way.
    EXPECT_EQ(node->GetValue(values), values + 3);
    EXPECT_EQ(values[2], 3.0);
    const double set[3] = {4, 5, 6};
    EXPECT_EQ(node->SetValue(set), set + 3);
    EXPECT_EQ(node->Get(1)->FCurveGet()->GetValue(), 5.0f);

    KFCurveNode* x = node->Get(0);
    KFCurve* mine = x->FCurveGet();
    // Null here means that the caller has received nothing to destroy; the node still holds its
    // curve.
    EXPECT_EQ(x->FCurveSet(mine), nullptr) << "the current curve changes nothing";
    KFCurve* other = KFCurveCreate();
    EXPECT_EQ(x->FCurveSet(other), mine) << "the old curve goes back to the caller";
    mine->Destroy();
    // With true as second argument the replaced curve is not handed back, so the test has nothing
    // to destroy and does not touch `other` again.
    EXPECT_EQ(x->FCurveSet(KFCurveCreate(), true), nullptr);

    // The parent has channels but no curve of its own, so there is nothing to set; its channel x
    // has one and accepts the call.
    EXPECT_FALSE(node->SetPreExtrapolation(2)) << "no own curve";
    EXPECT_TRUE(x->SetPostExtrapolation(2));
    x->UserLockAdd();
    // The second argument decides whether the user lock is respected: true refuses the change on a
    // locked node, false writes the count of 3 despite the lock.
    EXPECT_FALSE(x->SetPostExtrapolationCount(3, true));
    EXPECT_TRUE(x->SetPostExtrapolationCount(3, false));
    EXPECT_EQ(x->FCurveGet()->GetPostExtrapolationCount(), 3u);
    EXPECT_EQ(node->GetColor(), nullptr);

    // The missing channel is appended as the fourth child and already has a curve. The second
    // lookup ignores case and returns the same node instead of adding a fifth.
    KFCurveNode* created = node->FindOrCreate("W");
    EXPECT_EQ(node->GetCount(), 4);
    ASSERT_NE(created->FCurveGet(), nullptr);
    EXPECT_EQ(node->FindOrCreate("w"), created);
}

// ---------------------------------------------------------------------------------------------
// Time warps and ownership.

void CountDestroy(KFCurveNode*, KFCurveNodeEvent* event, void* object)
{
    // The type is a mask that can carry several events in one delivery, so the bit is tested
    // rather than the whole value. The object is the counter given at registration.
    if (event->GetType() & KFCURVENODEEVENT_DESTROY)
        ++*static_cast<int*>(object);
}

TEST_F(FCurveNodeTest, TimeWarpSharedByTwoOwnersDiesAfterBothClear)
{
    // Kept as a raw pointer because its owners decide its lifetime through the reference count; a
    // NodePtr would destroy it a second time.
    KFCurveNode* warp = Channel("Warp", Curve({}, 2.0f));
    int destroyed = 0;
    warp->CallbackRegister(CountDestroy, &destroyed);
    NodePtr first(Constant3(1, 0, 0, 0));
    NodePtr second(Constant3(1, 0, 0, 0));
    EXPECT_TRUE(first->TimeWarpSet(warp));
    EXPECT_TRUE(second->TimeWarpSet(warp));
    EXPECT_EQ(warp->GetReferenceCount(), 2);

    first->Clear();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(warp->GetReferenceCount(), 1);
    EXPECT_EQ(first->TimeWarpGet(), nullptr) << "a cleared owner lets go of its share";
    first.reset(); // its destructor clears again: the share is not released twice
    EXPECT_EQ(destroyed, 0);
    // This releases the last share and destroys the warp, so the pointer must not be used from
    // here on. The counter lives in the test and can still be read.
    second->Clear();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(FCurveNodeTest, TimeWarpThatComesBackToTheNodeIsRefused)
{
    NodePtr node(Constant3(1, 1, 2, 3));
    KFCurveNode* x = node->Get(0);
    node->CreateLayerAt(1);
    KFCurveNode* layer = node->LayerGet();
    EXPECT_FALSE(x->TimeWarpSet(x));
    EXPECT_FALSE(x->TimeWarpSet(node.get())) << "its parent";
    EXPECT_FALSE(layer->TimeWarpSet(node.get())) << "the base of its chain";

    // Indirect: a warp whose own warp is this node.
    NodePtr warped(Channel("Warped", Curve({}, 1.0f)));
    // Raw on purpose: once TimeWarpSet succeeds, the warp belongs to `warped`.
    KFCurveNode* warp = Channel("Warp", Curve({}, 1.0f));
    ASSERT_TRUE(warped->TimeWarpSet(warp));
    // `warped` already uses `warp`, so accepting this would close a ring of two nodes. The refusal
    // leaves the warp without a time warp, and evaluation still yields the constant 1.
    EXPECT_FALSE(warp->TimeWarpSet(warped.get()));
    EXPECT_EQ(warp->TimeWarpGet(), nullptr);
    EXPECT_EQ(General(warped.get(), Seconds(1)), (std::vector<double>{1}));
    EXPECT_FALSE(node->TimeWarpSet(node.get()));
    EXPECT_EQ(General(node.get(), Seconds(1)), (std::vector<double>{1, 2, 3}));
}

TEST_F(FCurveNodeTest, CloningCopiesShapeCurvesAndSettings)
{
    NodePtr node(Vector(1, {Curve({{0, 1}, {1, 2}}), Curve({{0, 5}})}));
    node->SetVisibility(true);
    node->SetRotationOrder(3);
    NodePtr copy(node->Clone(false));
    EXPECT_TRUE(copy->GetVisibility());
    EXPECT_EQ(copy->GetRotationOrder(), 3);
    ASSERT_EQ(copy->GetCount(), 2);
    // Cloning with false gives each channel a curve object of its own, with the keys copied: two
    // in the first channel, one in the second.
    EXPECT_NE(copy->Get(0)->FCurveGet(), node->Get(0)->FCurveGet());
    EXPECT_EQ(copy->Get(0)->FCurveGet()->KeyGetCount(), 2);
    EXPECT_EQ(copy->Get(1)->FCurveGet()->KeyGetValue(0), 5.0f);

    // The result keeps the tree shape and has curves, but without keys. The last argument becomes
    // the layer ID of the root and of each channel, while the layer type 1 stays on the root and
    // channels have 0.
    NodePtr empty(node->CloneTemplate(false, false, true, 3));
    for (KFCurveNode* n : {empty.get(), empty->Get(0), empty->Get(1)}) {
        EXPECT_EQ(n->GetLayerID(), 3);
        EXPECT_EQ(n->GetLayerType(), n == empty.get() ? 1 : 0);
    }
    EXPECT_EQ(empty->ObjectLayerGet(), node.get());
    EXPECT_EQ(empty->Get(0)->FCurveGet()->KeyGetCount(), 0);

    // With true the clone stays tied to its source, node by node: each channel's template is the
    // matching channel of the source.
    NodePtr shared(node->Clone(true));
    EXPECT_EQ(shared->TemplateGet(), node.get());
    node->SetTimeWarpName("Renamed");
    EXPECT_STREQ(shared->GetTimeWarpName(), "Renamed") << "the name record is shared";
    EXPECT_EQ(shared->Get(1)->TemplateGet(), node->Get(1));
}

TEST_F(FCurveNodeTest, TemplateAndDataNodeLinks)
{
    NodePtr model(Constant3(1, 0, 0, 0));
    NodePtr node(KFCurveNodeCreate("Own"));
    node->Add(KFCurveNodeCreate("A"));
    // The node takes on the template's name and channels: "Own" becomes "V" and its child "A"
    // gives way to "X". Naming itself as template afterwards changes nothing.
    node->TemplateSet(model.get());
    EXPECT_STREQ(node->GetName(), "V");
    EXPECT_STREQ(node->Get(0)->GetName(), "X");
    node->TemplateSet(node.get());
    EXPECT_STREQ(node->GetName(), "V");

    NodePtr a(KFCurveNodeCreate("A")), b(KFCurveNodeCreate("B"));
    EXPECT_EQ(a->DataNodeGet(), a.get());
    a->DataNodeSet(b.get());
    EXPECT_EQ(a->DataNodeGet(), b.get());
    b->DataNodeSet(a.get());
    // The links now run from a to b and back to a. The walk from a stops at b, the last node
    // before one it has already seen.
    EXPECT_EQ(a->DataNodeGet(), b.get()) << "a chain that loops ends before the repeat";
    // Linking a node to itself ends the redirection, so it is its own data node again.
    a->DataNodeSet(a.get());
    EXPECT_EQ(a->DataNodeGet(), a.get());
}

// ---------------------------------------------------------------------------------------------
// Callbacks.

struct Delivery
{
    int mWho;
    int mMask;
    int mCount;
};
// Global because First and Second are registered with a null object and so have no other place to
// record what they receive.
std::vector<Delivery> gDeliveries;

void First(KFCurveNode*, KFCurveNodeEvent* event, void*)
{
    gDeliveries.push_back({1, event->GetType(), event->GetEventCount()});
}

void Second(KFCurveNode*, KFCurveNodeEvent* event, void*)
{
    gDeliveries.push_back({2, event->GetType(), event->GetEventCount()});
}

TEST_F(FCurveNodeTest, CallbacksCollectWhileDisabledAndRunNewestFirstWhileEnabled)
{
    gDeliveries.clear();
    NodePtr node(Constant3(1, 0, 0, 0));
    node->CallbackAddEvent(4);
    EXPECT_EQ(node->GetNodeUpdateId(), 0) << "no record, no count";

    node->CallbackRegister(First, nullptr);
    node->CallbackRegister(Second, nullptr);
    // The return value is the previous state, so true says that callbacks were enabled until now.
    EXPECT_TRUE(node->CallbackEnable(false));
    node->CallbackAddEvent(4);
    node->SetVisibility(true);
    EXPECT_TRUE(gDeliveries.empty());
    EXPECT_EQ(node->GetNodeUpdateId(), 2);
    // Enabling delivers what was collected, once per callback. The explicit event 4 and the
    // visibility change, which adds 1, merge into mask 5 with a count of 2.
    node->CallbackEnable(true);
    ASSERT_EQ(gDeliveries.size(), 2u);
    EXPECT_EQ(gDeliveries[0].mWho, 1) << "registration order";
    EXPECT_EQ(gDeliveries[1].mWho, 2);
    EXPECT_EQ(gDeliveries[0].mMask, 5);
    EXPECT_EQ(gDeliveries[0].mCount, 2);

    gDeliveries.clear();
    // Setting no warp on a node that has none succeeds and delivers nothing, so both entries
    // counted below come from event 16.
    ASSERT_TRUE(node->TimeWarpSet(nullptr));
    node->CallbackAddEvent(16);
    ASSERT_EQ(gDeliveries.size(), 2u);
    EXPECT_EQ(gDeliveries[0].mWho, 2) << "the last registered runs first";
    EXPECT_EQ(gDeliveries[0].mMask, 16);
    EXPECT_EQ(gDeliveries[0].mCount, 1) << "delivered events are cleared";

    node->CallbackUnregister(Second, nullptr);
    node->CallbackUnregister(First, nullptr);
    // Read after both callbacks are gone, so the increase that follows comes from the event record
    // alone, with nobody left to call.
    const int id = node->GetNodeUpdateId();
    node->CallbackAddEvent(1);
    EXPECT_EQ(node->GetNodeUpdateId(), id + 1) << "an emptied record stays";
    node->CallbackUnregister(First, nullptr);
    node->CallbackAddEvent(1);
    EXPECT_EQ(node->GetNodeUpdateId(), id + 1) << "a second unregister releases it";
}

TEST_F(FCurveNodeTest, VisibilityLocksAndUpdateIds)
{
    NodePtr node(Constant3(1, 0, 0, 0));
    node->CreateLayerAt(1);
    KFCurveNode* layer = node->LayerGet();
    // The two extra flags carry the change to the channels and to the layers; both are needed to
    // reach a channel of the layer.
    node->SetVisibility(true, true, true);
    EXPECT_TRUE(layer->GetVisibility());
    EXPECT_TRUE(layer->Get(2)->GetVisibility());
    node->SetVisibility(false, false, false, 1);
    EXPECT_FALSE(node->Get(1)->GetVisibility());
    EXPECT_TRUE(node->GetVisibility()) << "a child index leaves the node's own bit";
    EXPECT_TRUE(node->Get(0)->IsEditable());

    node->UserLockAdd();
    // A lock on the base node reaches the channels of its layers, and removing it there releases
    // the layer as well.
    EXPECT_TRUE(layer->Get(0)->IsUserLocked());
    node->UserLockRemove();
    EXPECT_FALSE(layer->IsUserLocked());

    const int before = node->GetValuesUpdateId();
    layer->Get(0)->FCurveGet()->KeyAppendFast(Seconds(1), 1.0f);
    layer->Get(0)->FCurveGet()->KeySetValue(0, 2.0f);
    EXPECT_GT(node->GetValuesUpdateId(), before) << "layers count";
    // The node's update ID is the sum over its three channels, so a change in one of them shows in
    // the parent without being reported to it.
    EXPECT_EQ(node->GetUpdateId(), node->Get(0)->GetUpdateId() + node->Get(1)->GetUpdateId() +
                                          node->Get(2)->GetUpdateId());
}

} // namespace
} // namespace zeltest
