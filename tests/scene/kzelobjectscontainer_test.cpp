/*
 * Checks what a container gathers from a node hierarchy: which nodes each depth takes and in what
 * order, how an excluded attribute type cuts off a branch, and which curve nodes come along. The
 * fixture builds one small tree, and Collect empties the shared container, refills it from the
 * scene and returns the node names. The container stays filled, so a test can go on to inspect its
 * start node and curve lists.
 */
#include "skinnedscenefixture.h"

#include "scene/kzelmarker.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelobjectscontainer.h"

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// Two top-level nodes A and B, each with one child.
class ObjectsContainerTest : public zeltest::SkinnedSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SkinnedSceneTest::SetUp());
        mA = Node("A");
        mA1 = Node("A1", mA);
        mB = Node("B");
        mB1 = Node("B1", mB);
    }

    // Clears first, so several calls in one test do not add up. Names are returned because they
    // make order and content easy to compare with a literal list.
    std::vector<std::string> Collect(KZelObjectsContainer::ECollectDepth depth,
                                     const KArrayTemplate<int>& excluded = KArrayTemplate<int>())
    {
        mContainer.Clear();
        mContainer.CollectFromScene(mScene, depth, excluded);
        std::vector<std::string> names;
        for (int i = 0; i < mContainer.mNodes.GetCount(); ++i)
            names.push_back(mContainer.mNodes.GetAt(i)->GetName());
        return names;
    }

    KZelObjectsContainer mContainer;
    KZelNode* mA = nullptr;
    KZelNode* mA1 = nullptr;
    KZelNode* mB = nullptr;
    KZelNode* mB1 = nullptr;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(ObjectsContainerTest, DepthsCollectChildrenOrEveryDescendantInPreOrder)
{
    EXPECT_EQ(Collect(KZelObjectsContainer::eCollectChildren), (Names{"A", "B"}));
    EXPECT_EQ(mContainer.mStartNode, mScene->GetRootNode());
    // Adds a third level, so the expected list shows that A's whole branch comes before B.
    Node("A11", mA1);
    EXPECT_EQ(Collect(KZelObjectsContainer::eCollectDescendants), (Names{"A", "A1", "A11", "B", "B1"}));
}

TEST_F(ObjectsContainerTest, NonScalingDepthTakesOnlyDeepRrsNodes)
{
    EXPECT_EQ(Collect(KZelObjectsContainer::eCollectNonScalingDescendants), Names{});
    mA1->SetTransformationInheritType(eInheritRrs);
    mB->SetTransformationInheritType(eInheritRrs);
    // B11 hangs below B1, which does not have the Rrs type itself, so a node that is not taken
    // must still be searched. B has the type but sits directly under the root and is left out.
    KZelNode* deep = Node("B11", mB1);
    deep->SetTransformationInheritType(eInheritRrs);
    EXPECT_EQ(Collect(KZelObjectsContainer::eCollectNonScalingDescendants), (Names{"A1", "B11"}))
        << "a top-level Rrs node is not collected";
}

TEST_F(ObjectsContainerTest, AnExcludedTypeTakesItsSubtreeAway)
{
    mB->SetNodeAttribute(KZelMarker::Create(mScene, "marker"));
    KArrayTemplate<int> excluded;
    excluded.Add(KZelNodeAttribute::eAttributeMarker);
    for (auto depth : {KZelObjectsContainer::eCollectChildren, KZelObjectsContainer::eCollectDescendants}) {
        const Names names = Collect(depth, excluded);
        // Excluding the marker on B must also remove B1, which carries no marker of its own.
        EXPECT_EQ(std::count(names.begin(), names.end(), "B") + std::count(names.begin(), names.end(), "B1"), 0);
        EXPECT_EQ(names.front(), "A");
    }
}

TEST_F(ObjectsContainerTest, CurveNodesComeFromEveryStack)
{
    KZelAnimLayer* first = Layer("first");
    Layer("second");
    KZelAnimLayer* third = Layer("third");
    for (KZelAnimLayer* layer : {first, third}) {
        Curve(mA->LclTranslation, layer, "X", {1.0f});
        Curve(mA->LclScaling, layer, "Y", {1.0f});
    }
    // Expected counts: A has translation and scaling curves on two layers, giving 2 and 2, and B
    // has one rotation curve. The layer "second" has no curves and adds nothing.
    Curve(mB->LclRotation, first, "Z", {1.0f});
    Collect(KZelObjectsContainer::eCollectChildren);
    EXPECT_EQ(mContainer.mTCurveNodes.GetCount(), 2);
    EXPECT_EQ(mContainer.mSCurveNodes.GetCount(), 2);
    EXPECT_EQ(mContainer.mRCurveNodes.GetCount(), 1);
    EXPECT_EQ(mContainer.mTCurveNodes.GetAt(0), mA->LclTranslation.GetCurveNode(first));

    mContainer.Clear();
    EXPECT_EQ(mContainer.mTCurveNodes.GetCount() + mContainer.mNodes.GetCount(), 0);
    EXPECT_EQ(mContainer.mStartNode, nullptr);
}

TEST_F(ObjectsContainerTest, NodesOutsideAnySceneAndDeepChainsAreWalked)
{
    KZelNode* loose = KZelNode::Create(mManager, "loose");
    KZelNode* at = loose;
    for (int i = 0; i < 2000; ++i) {
        KZelNode* next = KZelNode::Create(mManager, "link");
        at->AddChild(next);
        at = next;
    }
    mContainer.CollectFromNode(loose, KZelObjectsContainer::eCollectDescendants, KArrayTemplate<int>());
    // The chain has 2001 nodes, but the start node is not part of its own result.
    EXPECT_EQ(mContainer.mNodes.GetCount(), 2000);
    EXPECT_EQ(mContainer.mTCurveNodes.GetCount(), 0);
    mContainer.Clear();
    // A null start node or scene is accepted and collects nothing.
    mContainer.CollectFromNode(nullptr, KZelObjectsContainer::eCollectDescendants, KArrayTemplate<int>());
    mContainer.CollectFromScene(nullptr, KZelObjectsContainer::eCollectDescendants, KArrayTemplate<int>());
    EXPECT_EQ(mContainer.mNodes.GetCount(), 0);
}
