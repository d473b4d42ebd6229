#include "../support/managerfixture.h"
#include "../support/scopedallocationhooks.h"

#include "animation/kzelanimevalclassic.h"
#include "manager/kzelsdkmanager.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zelsdk_2012_0;

namespace {

class NodeTest : public zeltest::ManagerTest
{
protected:
    KZelNode* Node(const char* name) { return KZelNode::Create(mManager, name); }
};

} // namespace

TEST_F(NodeTest, AChildMovesToItsNewParentAtTheEnd)
{
    KZelNode* oldParent = Node("old");
    KZelNode* newParent = Node("new");
    KZelNode* first = KZelNode::Create(newParent, "first");
    KZelNode* moved = KZelNode::Create(oldParent, "moved");
    ASSERT_EQ(moved->GetParent(), oldParent) << "made inside a node, a node is its child";

    EXPECT_TRUE(newParent->AddChild(moved));
    EXPECT_EQ(moved->GetParent(), newParent);
    EXPECT_EQ(oldParent->GetChildCount(), 0);
    ASSERT_EQ(newParent->GetChildCount(), 2);
    EXPECT_EQ(newParent->GetChild(0), first);
    EXPECT_EQ(newParent->GetChild(1), moved);
    EXPECT_EQ(newParent->GetChild(2), nullptr);
    EXPECT_EQ(newParent->GetChild(-1), nullptr);
    EXPECT_EQ(moved->GetDstObjectCount(KZelNode::ClassId), 1);

    // Removing answers the node whether or not it was a child.
    EXPECT_EQ(oldParent->RemoveChild(moved), moved);
    EXPECT_EQ(moved->GetParent(), newParent);
    EXPECT_EQ(newParent->RemoveChild(moved), moved);
    EXPECT_EQ(moved->GetParent(), nullptr);
    EXPECT_EQ(newParent->RemoveChild(nullptr), nullptr);
    EXPECT_FALSE(newParent->AddChild(nullptr));
}

// The hierarchy stays a tree: a node never goes below itself, so every walk down ends.
TEST_F(NodeTest, ANodeCannotGoBelowItself)
{
    KZelNode* root = Node("root");
    KZelNode* child = KZelNode::Create(root, "child");
    KZelNode* grandchild = KZelNode::Create(child, "grandchild");
    for (KZelNode* node : {root, child, grandchild}) {
        SCOPED_TRACE(node->GetName());
        EXPECT_FALSE(grandchild->AddChild(node));
    }
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_EQ(grandchild->GetChildCount(), 0);
    // Moving up is fine.
    EXPECT_TRUE(root->AddChild(grandchild));
    EXPECT_EQ(child->GetChildCount(), 0);
}

TEST_F(NodeTest, RecursiveCountsEveryDescendantOnce)
{
    KZelNode* root = Node("root");
    KZelNode* child = KZelNode::Create(root, "child");
    KZelNode* grandchild = KZelNode::Create(child, "grandchild");
    KZelNode::Create(root, "second child");
    EXPECT_EQ(root->GetChildCount(false), 2);
    EXPECT_EQ(root->GetChildCount(true), 3);
    EXPECT_EQ(child->GetChildCount(true), 1);

    // Connections made around AddChild may join branches or close a circle.
    root->ConnectSrcObject(grandchild);
    grandchild->ConnectSrcObject(root);
    EXPECT_EQ(root->GetChildCount(true), 3);
    EXPECT_EQ(grandchild->GetChildCount(true), 3);

    // A deep chain is counted without running out of stack.
    KZelNode* top = Node("top");
    KZelNode* bottom = top;
    const int depth = 20000;
    for (int i = 0; i < depth; ++i)
        bottom = KZelNode::Create(bottom, "link");
    EXPECT_EQ(top->GetChildCount(true), depth);
}

TEST_F(NodeTest, FindChildIsDepthFirstInChildOrder)
{
    KZelNode* root = Node("root");
    KZelNode* first = KZelNode::Create(root, "first");
    KZelNode* deep = KZelNode::Create(first, "target");
    KZelNode* sibling = KZelNode::Create(root, "target");
    KZelNode* renamed = KZelNode::Create(root, "before");
    renamed->SetName("after");

    struct Case
    {
        const char* mName;
        bool mRecursive;
        bool mInitial;
        KZelNode* mFound;
    } const cases[] = {
        {"target", true, false, deep},   // the grandchild comes before the later sibling
        {"target", false, false, sibling},
        {"before", true, false, nullptr},
        {"before", true, true, renamed}, // initial names
        {"after", true, true, nullptr},
        {"after", true, false, renamed},
        {"root", true, false, nullptr},  // never the node itself
        {"TARGET", true, false, nullptr},
        {nullptr, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName ? c.mName : "null");
        EXPECT_EQ(root->FindChild(c.mName, c.mRecursive, c.mInitial), c.mFound);
    }

    // Raw connections that close a circle do not make the search endless.
    deep->ConnectSrcObject(root);
    EXPECT_EQ(root->FindChild("nowhere"), nullptr);
}

// Type 1 sums the counters of the node and its ancestors, so a change above shows below.
TEST_F(NodeTest, UpdateIdOfTypeOneSumsTheAncestors)
{
    KZelNode* root = Node("root");
    KZelNode* child = KZelNode::Create(root, "child");
    KZelNode* grandchild = KZelNode::Create(child, "grandchild");
    const auto type1 = static_cast<KZelObject::eZelUpdateIdType>(1);
    const int own = grandchild->GetUpdateId();
    EXPECT_EQ(grandchild->GetUpdateId(type1), root->GetUpdateId() + child->GetUpdateId() + own);

    root->AxisLen.Set(2.0);
    EXPECT_EQ(grandchild->GetUpdateId(), own);
    EXPECT_EQ(grandchild->GetUpdateId(type1), root->GetUpdateId() + child->GetUpdateId() + own);
    EXPECT_EQ(root->GetUpdateId(type1), root->GetUpdateId());

    // Parents joined in a circle by raw connections: the walk ends.
    root->GetRootProperty().ConnectDstObject(grandchild);
    (void)grandchild->GetUpdateId(type1);
    (void)root->GetUpdateId(type1);
}

TEST_F(NodeTest, ChildNames)
{
    KZelNode* node = Node("node");
    EXPECT_EQ(node->GetChildNameCount(), 0u);
    EXPECT_EQ(node->GetChildName(0), nullptr);
    node->AddChildName("a");
    node->AddChildName(nullptr);
    ASSERT_EQ(node->GetChildNameCount(), 2u);
    EXPECT_STREQ(node->GetChildName(0), "a");
    EXPECT_STREQ(node->GetChildName(1), "");
    EXPECT_EQ(node->GetChildName(2), nullptr);
    EXPECT_EQ(node->GetChildName(0xFFFFFFFFu), nullptr);
}

TEST_F(NodeTest, ANewNodeHasTheDocumentedState)
{
    KZelNode* node = Node("node");
    EXPECT_EQ(node->GetShadingMode(), KZelNode::eLightShading);
    EXPECT_FALSE(node->GetMultiLayer());
    EXPECT_EQ(node->GetMultiTakeMode(), KZelNode::eMultiTake);
    EXPECT_EQ(node->GetCullingMode(), KZelNode::eCullingOff);
    EXPECT_FALSE(node->mLegacyModelVersion);
    EXPECT_EQ(node->GetLimits().GetLimitedNode(), node);
    EXPECT_EQ(node->GetCharacterLinkCount(), 0);
    EXPECT_EQ(node->GetPostTargetRotation()[3], 0.0);
    node->SetShadingMode(KZelNode::eFullShading);
    EXPECT_EQ(node->GetShadingMode(), KZelNode::eFullShading);
    // A file may hold a mode the node does not know: it is kept as it came.
    for (int mode : {static_cast<int>(KZelNode::eCullingOnCW), 7}) {
        node->SetCullingMode(mode);
        EXPECT_EQ(node->GetCullingMode(), mode);
    }
}

TEST_F(NodeTest, TargetsAreConnectionsOfTheirProperties)
{
    KZelNode* node = Node("node");
    KZelNode* target = Node("target");
    KZelNode* other = Node("other");
    node->SetTarget(target);
    node->SetTargetUp(other);
    EXPECT_EQ(node->GetTarget(), target);
    EXPECT_EQ(node->GetTargetUp(), other);
    EXPECT_EQ(node->LookAtProperty.GetSrcObjectCount(), 1);
    node->SetTarget(other);
    EXPECT_EQ(node->GetTarget(), other);
    EXPECT_EQ(node->LookAtProperty.GetSrcObjectCount(), 1);
    node->SetTarget(nullptr);
    EXPECT_EQ(node->GetTarget(), nullptr);
    EXPECT_EQ(node->GetTargetUp(), other);
}

// Objects of another manager are never connected into this one's hierarchy.
TEST_F(NodeTest, NodesOfAnotherManagerAreRefused)
{
    KZelSdkManager* elsewhere = KZelSdkManager::Create();
    ASSERT_NE(elsewhere, nullptr);
    KZelNode* stranger = KZelNode::Create(elsewhere, "stranger");
    KZelNode* node = Node("node");
    EXPECT_FALSE(node->AddChild(stranger));
    node->SetTarget(stranger);
    EXPECT_EQ(node->GetTarget(), nullptr);
    EXPECT_EQ(node->GetChildCount(), 0);
    elsewhere->Destroy();
}

// A creation that runs out of memory at any step answers null and leaves nothing behind
// (the sanitizer's leak check sees the rest).
TEST_F(NodeTest, ACreationOutOfMemoryMakesNothing)
{
    // The class's default properties go with its last node, so that each try makes them too.
    Node("first")->Destroy();
    int calls = 0;
    {
        zeltest::ScopedAllocationHooks counting;
        KZelNode* node = KZelNode::Create(mManager, "node");
        calls = zeltest::ScopedAllocationHooks::MallocCalls() + zeltest::ScopedAllocationHooks::ReallocCalls();
        ASSERT_NE(node, nullptr);
        node->Destroy();
    }
    const int listed = mManager->GetObjectCount();
    for (int allowed = 0; allowed < calls; ++allowed) {
        KZelNode* node = nullptr;
        {
            zeltest::ScopedAllocationHooks hooks(allowed);
            node = KZelNode::Create(mManager, "node");
        }
        if (node)
            node->Destroy();
        else
            EXPECT_EQ(mManager->GetObjectCount(), listed) << "nothing registered after " << allowed;
    }
}

namespace {

/// Counts what nodes tell it.
class CountingEvaluator : public KZelObjectClass<CountingEvaluator, KZelAnimEvalClassic>
{
public:
    void InvalidateNode(KZelNode* node) override { mInvalidated.push_back(node); }
    std::vector<KZelNode*> mInvalidated;

protected:
    friend class KZelObjectClass<CountingEvaluator, KZelAnimEvalClassic>;
    CountingEvaluator(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<CountingEvaluator, KZelAnimEvalClassic>(manager, name)
    {
    }
};

} // namespace

// Any property change of a node in a scene invalidates what its evaluator cached of it.
TEST_F(NodeTest, APropertyChangeInvalidatesTheNodeInItsScene)
{
    CountingEvaluator::ClassId = mManager->Internal_RegisterZelClass(
        "CountingEvaluator", KZelAnimEvalClassic::ClassId, &CountingEvaluator::SdkManagerCreate, nullptr, nullptr);
    KZelScene* scene = KZelScene::Create(mManager, "scene");
    ASSERT_NE(scene, nullptr);
    auto* evaluator = CountingEvaluator::Create(static_cast<KZelObject*>(scene), "evaluator");
    ASSERT_NE(evaluator, nullptr);
    KZelNode* loose = Node("loose");
    KZelNode* member = KZelNode::Create(static_cast<KZelObject*>(scene), "member");
    ASSERT_EQ(member->GetScene(), scene);

    loose->Show.Set(false);
    EXPECT_TRUE(evaluator->mInvalidated.empty());
    member->Show.Set(false);
    member->Freeze.Set(true);
    EXPECT_EQ(evaluator->mInvalidated, (std::vector<KZelNode*>{member, member}));
}

TEST_F(NodeTest, CharacterLinkRecords)
{
    KZelNode* node = Node("node");
    KZelCharacter* character = KZelCharacter::Create(mManager, "character");
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(node->FindCharacterLink(nullptr, 0, 0, 0), -1);

    KZelCharacterLink link;
    link.mNode = node;
    ASSERT_TRUE(character->SetCharacterLink(eCharacterHips, link));
    ASSERT_TRUE(character->SetCharacterLink(eCharacterReference, link));
    EXPECT_EQ(node->GetCharacterLinkCount(), 2);
    EXPECT_EQ(node->FindCharacterLink(character, 0, eCharacterReference, 0), 1);
    KZelCharacter* who = nullptr;
    int type = -1, id = -1, set = -1;
    ASSERT_TRUE(node->GetCharacterLink(1, &who, &type, &id, &set));
    EXPECT_EQ(who, character);
    EXPECT_EQ(id, eCharacterReference);
    EXPECT_FALSE(node->GetCharacterLink(2, &who, &type, &id, &set));
    EXPECT_FALSE(node->GetCharacterLink(0, &who, nullptr, &id, &set));
    EXPECT_FALSE(character->SetCharacterLink(static_cast<ECharacterNodeId>(193), link));
    EXPECT_FALSE(character->SetCharacterLink(static_cast<ECharacterNodeId>(-1), link));

    // Another node taking the slot takes the record along.
    KZelNode* other = Node("other");
    link.mNode = other;
    character->SetCharacterLink(eCharacterHips, link);
    EXPECT_EQ(node->GetCharacterLinkCount(), 1);
    EXPECT_EQ(other->GetCharacterLinkCount(), 1);

    // Auxiliary effectors record their slot as the set id minus 1.
    KZelControlSet& controls = character->GetControlSet();
    EXPECT_FALSE(controls.SetEffectorAux(eLeftWristEffector, node, eEffectorSetDefault));
    EXPECT_FALSE(controls.SetEffectorAux(eLeftWristEffector, node, static_cast<EEffectorSetId>(15)));
    ASSERT_TRUE(controls.SetEffectorAux(eLeftWristEffector, node, eEffectorSetAux14));
    EXPECT_EQ(node->FindCharacterLink(character, 3, eLeftWristEffector, 13), 1);

    // A character that goes takes its records off the nodes.
    character->Destroy();
    EXPECT_EQ(node->GetCharacterLinkCount(), 0);
    EXPECT_EQ(other->GetCharacterLinkCount(), 0);
}

// A node that goes leaves no pointer to it in the characters and control sets that named it.
TEST_F(NodeTest, DestroyingANodeClearsItsCharacterSlots)
{
    KZelCharacter* character = KZelCharacter::Create(mManager, "character");
    KZelNode* node = Node("node");
    KZelNode* kept = Node("kept");
    KZelCharacterLink link;
    link.mNode = node;
    character->SetCharacterLink(eCharacterHips, link);
    KZelControlSet& controls = character->GetControlSet();
    KZelControlSetLink handle;
    handle.mNode = node;
    controls.SetControlSetLink(eCharacterReference, handle);
    KZelEffector effector;
    effector.mNode = node;
    controls.SetEffector(eHeadEffector, effector);
    controls.SetEffectorAux(eHeadEffector, node, eEffectorSetAux2);
    controls.SetEffectorAux(eHeadEffector, kept, eEffectorSetAux1);

    node->Destroy();

    EXPECT_FALSE(character->GetCharacterLink(eCharacterHips, nullptr));
    EXPECT_FALSE(controls.GetControlSetLink(eCharacterReference, nullptr));
    EXPECT_FALSE(controls.GetEffector(eHeadEffector, nullptr));
    KZelNode* aux = nullptr;
    EXPECT_FALSE(controls.GetEffectorAux(eHeadEffector, &aux, eEffectorSetAux2)) << "an empty set answers false";
    ASSERT_TRUE(controls.GetEffectorAux(eHeadEffector, &aux, eEffectorSetAux1));
    EXPECT_EQ(aux, kept) << "another node's slot stays";
    // The character still lets go of the nodes it holds when it goes.
    character->Destroy();
    EXPECT_EQ(kept->GetCharacterLinkCount(), 0);
}
