#include "../support/managerfixture.h"

#include "manager/kzelsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <gtest/gtest.h>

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
