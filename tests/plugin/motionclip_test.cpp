/*
 * Takes motion clips through loading, copying, binding to host objects and destruction. A clip
 * loaded from a file is read-only and a new one is editable, and that difference decides what the
 * copying calls answer. Nodes are addressed by index: 0 is not a clip node, and -1 stands for no
 * node. The tests make the host models themselves and have to delete them, while the live count
 * shows whether clips are ended exactly once.
 */
#include "plugin/motionclipfixture.h"

#include "plugin/host/kdatatype.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/zelam.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "scene/kzelcamera.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstring>
#include <memory>

namespace sdk = zelsdk_2012_0;

namespace {

// Answers -1 for a name the scene does not hold. Callers ask for at least 1, which rules out both
// that and index 0.
int NodeIndex(KZelMotionClip& clip, const char* name)
{
    return KZelSceneNodeIndexByName(clip.GetScene(), name);
}

using MotionClip = MotionClipTest;

TEST_F(MotionClip, LoadFilePicksTheFilesStackAndNamesTheClip)
{
    ClipPtr clip = LoadedClip();
    ASSERT_NE(clip->GetScene(), nullptr);
    ASSERT_NE(clip->GetCurrentStack(), nullptr);
    // Index -1 asks for the current take, so the name must be that of the stack the load picked.
    EXPECT_STREQ(clip->GetTakeName(-1), clip->GetCurrentStack()->GetName());
    EXPECT_STREQ(clip->GetObjectName(), "walk.bvh");
    EXPECT_TRUE(clip->IsReadOnly());
    EXPECT_GE(NodeIndex(*clip, "Hips"), 1);
    EXPECT_GE(NodeIndex(*clip, "Chest"), 1);
    const sdk::KTimeSpan span = clip->GetCurrentStack()->GetLocalTimeSpan();
    // The clip's range is taken from the stack's local time span. Get compares the raw time
    // counts, so no rounding can hide a difference.
    EXPECT_EQ(clip->GetStartValue().Get(), span.GetStart().Get());
    EXPECT_EQ(clip->GetStopValue().Get(), span.GetStop().Get());
    EXPECT_LT(clip->GetStartValue().Get(), clip->GetStopValue().Get());
}

TEST_F(MotionClip, FailedLoadLeavesTheClipUnloaded)
{
    ClipPtr clip = LoadedClip();
    ASSERT_NE(clip->GetScene(), nullptr);
    // The first text is a BVH cut short, with two of three offset numbers and no closing brace;
    // the second has no BVH header at all. As the clip was loaded before, a failed load must also
    // drop the old scene and stack.
    for (const char* text : {"HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0\n", "not a motion file"}) {
        EXPECT_FALSE(clip->LoadFile(WriteFile("broken.bvh", text).c_str())) << text;
        EXPECT_EQ(clip->GetScene(), nullptr);
        EXPECT_EQ(clip->GetCurrentStack(), nullptr);
        EXPECT_EQ(clip->GetNodeCount(), 0);
        // Without a scene the queries must still be callable and answer null.
        EXPECT_EQ(clip->GetNodeName(1), nullptr);
        EXPECT_EQ(clip->GetTakeName(0), nullptr);
    }
    EXPECT_FALSE(clip->LoadFile((mHome / "missing.bvh").c_str()));
    // Loads again after a failure.
    EXPECT_TRUE(clip->LoadFile(WriteFile("again.bvh", WalkBvh()).c_str()));
}

TEST_F(MotionClip, ProducerCamerasAreNotClipNodes)
{
    ClipPtr clip = NewClip();
    sdk::KZelScene* scene = clip->GetScene();
    ASSERT_NE(scene, nullptr);
    // A node is left out only if it carries a camera and its name matches exactly. "Producer Top
    // 1" and "producer top" show that the match covers the whole name and its case; "Producer Top"
    // without a camera stays a clip node.
    struct Case
    {
        const char* mName;
        bool mCamera;
        bool mClipNode;
    } cases[] = {{"Producer Top", true, false},  {"Producer Perspective", true, false},
                 {"Producer Top 1", true, true}, {"producer top", true, true},
                 {"Producer Top", false, true},  {"Hips", false, true}};
    for (const Case& c : cases) {
        sdk::KZelNode* node = sdk::KZelNode::Create(scene, c.mName);
        ASSERT_NE(node, nullptr);
        scene->GetRootNode()->AddChild(node);
        if (c.mCamera)
            node->SetNodeAttribute(sdk::KZelCamera::Create(scene, c.mName));
        // The new node is expected last, which the next line confirms. Nodes of earlier turns stay
        // in the scene, so by the fifth case two are called "Producer Top" and a search by name
        // could find the wrong one.
        const int index = clip->GetNodeCount() - 1;
        ASSERT_EQ(clip->GetNode(index), node);
        EXPECT_EQ(clip->IsClipNode(index), c.mClipNode) << c.mName << (c.mCamera ? " (camera)" : "");
    }
    EXPECT_FALSE(clip->IsClipNode(0));
    // An index past the end must answer false rather than reach for a node.
    EXPECT_FALSE(clip->IsClipNode(99));
}

TEST_F(MotionClip, ObjectCloneOfAReadOnlyClipIsTheClip)
{
    ClipPtr clip = LoadedClip();
    // The answer is the clip itself, compared through IQuery to get the same interface pointer.
    // The name "copy" has no effect, and the caller gets no second object to destroy, as the live
    // count of 1 confirms.
    EXPECT_EQ(clip->ObjectClone("copy", false, false), clip->IQuery(0, 0));
    EXPECT_EQ(KZelMotionClip::GetLiveCount(), 1);
}

TEST_F(MotionClip, ObjectCloneOfAnEditableClipCopiesNodesAndKeys)
{
    ClipPtr clip = NewClip();
    KModelNull* model = KModelNull::Create("Ball");
    const int index = clip->AddObject(model, -1);
    ASSERT_GE(index, 1);
    auto* node = static_cast<KFCurveNode*>(
        clip->CreateAnimationNode(index, model->GetLclTranslationProperty(), true, false, nullptr));
    ASSERT_NE(node, nullptr);
    // One key of value 4 at one second, on the first component, is what every copy must carry.
    node->Get(0)->FCurveGet()->KeyAdd(KTime(KTime::kOneSecond), 4.0f);
    clip->SetStartValue(KTime(5));
    clip->SetStopValue(KTime(KTime::kOneSecond));

    // An empty and a null name both fall back to "Motion clip"; "Named" is used as given. The cast
    // is needed because a braced list must have one element type, and a bare nullptr has another.
    for (const char* name : {"", static_cast<const char*>(nullptr), "Named"}) {
        IObject* cloned = clip->ObjectClone(name, false, false);
        ASSERT_NE(cloned, nullptr);
        // Takes ownership, so the copy ends with each turn of the loop. Otherwise the final live
        // count would be 4 instead of 1.
        ClipPtr copy(static_cast<KZelMotionClip*>(cloned));
        ASSERT_NE(copy.get(), clip.get());
        EXPECT_STREQ(copy->GetObjectName(), name && *name ? name : "Motion clip");
        const int copied = NodeIndex(*copy, "Ball");
        ASSERT_GE(copied, 1);
        EXPECT_EQ(copy->GetStartValue().Get(), 5);
        EXPECT_EQ(copy->GetStopValue().Get(), KTime::kOneSecond);
        auto* copiedNode = static_cast<KFCurveNode*>(
            copy->CreateAnimationNode(copied, model->GetLclTranslationProperty(), false, false, nullptr));
        ASSERT_NE(copiedNode, nullptr);
        // The copy needs a curve node of its own, or editing its keys would change the original
        // too.
        EXPECT_NE(copiedNode, node);
        ASSERT_EQ(copiedNode->Get(0)->FCurveGet()->KeyGetCount(), 1);
        EXPECT_EQ(copiedNode->Get(0)->FCurveGet()->KeyGetValue(0), 4.0f);
        ASSERT_NE(copy->GetCurrentStack(), nullptr);
        EXPECT_STREQ(copy->GetCurrentStack()->GetName(), "Story anim stack");
    }
    EXPECT_EQ(KZelMotionClip::GetLiveCount(), 1);
    delete model;
}

TEST_F(MotionClip, CreateEditCopyKeepsOneStackOfHostCurves)
{
    ClipPtr clip = LoadedClip();
    clip->SetObjectName("Walk");
    EXPECT_EQ(NewClip()->CreateEditCopy(nullptr, ""), nullptr); // editable: no copy
    // With an empty name the copy is named after the clip plus "_edit", here "Walk_edit".
    IObject* made = clip->CreateEditCopy(nullptr, "");
    ASSERT_NE(made, nullptr);
    ClipPtr copy(static_cast<KZelMotionClip*>(made));
    EXPECT_STREQ(copy->GetObjectName(), "Walk_edit");
    EXPECT_FALSE(copy->IsReadOnly());
    // The copy no longer refers to the file it came from; both file names must be empty.
    EXPECT_TRUE(copy->mFileName.IsEmpty());
    EXPECT_TRUE(copy->mRelativeFileName.IsEmpty());
    sdk::KZelScene* scene = copy->GetScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetSrcObjectCount(sdk::KZelAnimStack::ClassId), 1);
    ASSERT_NE(copy->GetCurrentStack(), nullptr);
    // The hips' translation is a host curve node holding the file's keys.
    const int hips = NodeIndex(*copy, "Hips");
    ASSERT_GE(hips, 1);
    sdk::KZelNode* node = copy->GetNode(hips);
    sdk::KZelAnimCurveNode* curveNode = node->LclTranslation.GetCurveNode(false, copy->GetCurrentStack()->GetName());
    ASSERT_NE(curveNode, nullptr);
    // The SDK curve node carries the host's curve node as its user data, which is how the copied
    // keys are reached from the scene side.
    auto* host = static_cast<KFCurveNode*>(curveNode->GetUserDataPtr());
    ASSERT_NE(host, nullptr);
    double values[3] = {0, 0, 0};
    int hint = -1;
    // At a fifteenth of a second the hips must be at x = 2 and y = 10, within 0.001. The call
    // fills three doubles, so the array must have room for all of them.
    copy->EvaluateChannel(KTime(KTime::kOneSecond / 15), host, &hint, values);
    EXPECT_NEAR(values[0], 2.0, 1e-3);
    EXPECT_NEAR(values[1], 10.0, 1e-3);
}

TEST_F(MotionClip, UseCountNeverGoesBelowZero)
{
    ClipPtr clip = NewClip();
    // Releasing an unused clip answers 0 and does not go to -1. Reaching 0 does not end the clip
    // either: it is still called afterwards.
    EXPECT_EQ(clip->Release(), 0);
    EXPECT_EQ(clip->GetRefCount(), 0);
    clip->AddRef();
    clip->AddRef();
    EXPECT_EQ(clip->Release(), 1);
    EXPECT_EQ(clip->Release(), 0);
    EXPECT_EQ(clip->Release(), 0);
    EXPECT_EQ(clip->GetClassInstanceCount(), 0);
    EXPECT_EQ(clip->GetClassSize(), sizeof(KZelMotionClip));
}

TEST_F(MotionClip, NodesBindAndParentThroughTheirIndices)
{
    ClipPtr clip = NewClip();
    KModelNull* parent = KModelNull::Create("Parent");
    KModelNull* child = KModelNull::Create("Child");
    const int p = clip->AddObject(parent, -1);
    // The second argument is the parent's clip index, so the parent has to be added first.
    const int c = clip->AddObject(child, p);
    ASSERT_GE(p, 1);
    ASSERT_GE(c, 1);
    EXPECT_EQ(clip->GetParentIndex(c), p);
    EXPECT_EQ(clip->GetParentIndex(0), -1);
    EXPECT_EQ(clip->GetBoundObject(c), child);
    // An editable clip follows the host object's name.
    child->SetObjectName("Renamed");
    EXPECT_STREQ(clip->GetNodeName(c), "Renamed");
    // Renaming changes the name but not the index, so indices held by callers stay valid.
    EXPECT_EQ(NodeIndex(*clip, "Renamed"), c);
    // Drops the binding but keeps the node: it can still be given a new parent below.
    clip->ReleaseNodeData(c);
    EXPECT_EQ(clip->GetBoundObject(c), nullptr);
    // There is no node 42, so the call must refuse instead of changing anything.
    EXPECT_FALSE(clip->SetParent(42, p));
    EXPECT_TRUE(clip->SetParent(c, 0));
    EXPECT_EQ(clip->GetParentIndex(c), 0);
    // A node whose host object is gone answers no object.
    delete parent;
    EXPECT_EQ(clip->GetBoundObject(p), nullptr);
    delete child;
}

TEST_F(MotionClip, DestroyingThroughEitherPathCountsOnce)
{
    // Later checks are relative to this count, so they hold even if other clips are alive.
    const int before = KZelMotionClip::GetLiveCount();
    {
        // The host's heap path: Destroy deletes.
        KMotionFile* clip = ZelAM().CreateMotionClip("heap");
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(KZelMotionClip::GetLiveCount(), before + 1);
        // The clip is deleted by this call, so the pointer must not be used again; just the static
        // count is read afterwards.
        clip->Destroy(0);
        EXPECT_EQ(KZelMotionClip::GetLiveCount(), before);
    }
    {
        // The owner's path: Destroy only tears down, the destructor does not repeat it.
        KZelMotionClip clip("owned");
        clip.LoadFile(WriteFile("owned.bvh", WalkBvh()).c_str());
        clip.Destroy(0);
        // The object is a local, so its memory is still there after Destroy and it may be asked
        // about its state.
        EXPECT_TRUE(clip.IsDestructed());
        EXPECT_EQ(clip.GetScene(), nullptr);
        EXPECT_EQ(KZelMotionClip::GetLiveCount(), before);
        // A second Destroy must not count again. The destructor then runs at the end of the block,
        // and the check after it would see before - 1 if it counted once more.
        clip.Destroy(0);
        EXPECT_EQ(KZelMotionClip::GetLiveCount(), before);
    }
    EXPECT_EQ(KZelMotionClip::GetLiveCount(), before);
    {
        // Here Destroy is never called, so the destructor has to do the teardown and the counting
        // itself.
        KZelMotionClip clip("plain");
        EXPECT_EQ(KZelMotionClip::GetLiveCount(), before + 1);
    }
    EXPECT_EQ(KZelMotionClip::GetLiveCount(), before);
}

} // namespace

namespace {

TEST_F(MotionClip, StoreObjectsTakesSelectedChildrenWithValuesAndKeys)
{
    // Declared before the models and therefore destroyed after them, which is why the scene is
    // unloaded by hand at the end.
    ClipPtr clip = NewClip();
    std::unique_ptr<KModelNull> root(KModelNull::Create("Root"));
    std::unique_ptr<KModelNull> child(KModelNull::Create("Child"));
    std::unique_ptr<KModelNull> unselected(KModelNull::Create("Unselected"));
    root->AddChild(child.get());
    root->AddChild(unselected.get());
    // Three different numbers, so that swapped components would show up.
    const double position[3] = {4, 5, 6};
    child->GetLclTranslationProperty()->SetRawData(position);
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    ASSERT_NE(take, nullptr);
    // The key lives in the scene's current take, not in the model, so StoreObjects has to fetch it
    // from there.
    KFCurveNode* animation = take->GetAnimationNode(child->GetLclTranslationProperty(), 0, true);
    ASSERT_NE(animation, nullptr);
    animation->Get(0)->FCurveGet()->KeyAdd(KTime(KTime::kOneSecond), 9.0f);
    KGenericObjectList selection;
    // Root and Child are selected. Unselected is also a child of Root but is missing from the
    // list, so it must not get a node.
    selection.InternalAdd(root.get());
    selection.InternalAdd(child.get());

    clip->StoreObjects(root.get(), -1, false, &selection, true);
    const int index = KZelSceneNodeIndexByName(clip->GetScene(), "Child");
    ASSERT_GE(index, 1);
    EXPECT_EQ(KZelSceneNodeIndexByName(clip->GetScene(), "Unselected"), -1);
    EXPECT_EQ(clip->GetBoundObject(index), child.get());
    const auto translation = clip->GetNode(index)->LclTranslation.Get();
    // The plain value 4 and the key value 9 sit on the same component, so the checks show that
    // both are stored and neither replaces the other.
    EXPECT_EQ(translation[0], 4.0);
    EXPECT_EQ(translation[2], 6.0);
    auto* stored = static_cast<KFCurveNode*>(
        clip->CreateAnimationNode(index, child->GetLclTranslationProperty(), false, false, nullptr));
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->Get(0)->FCurveGet()->KeyGetCount(), 1);
    EXPECT_EQ(stored->Get(0)->FCurveGet()->KeyGetValue(0), 9.0f);
    // Unloads while the bound models still exist; they go before the clip when the test ends.
    clip->UnloadScene();
}

} // namespace
