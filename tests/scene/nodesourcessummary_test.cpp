// What a node keeps of its sources and of its children's names and sources, for walks over
// many nodes: it answers only while all of it holds, whatever changes the node, a child, a
// child's attribute or a child's name.

#include "../support/managerfixture.h"

#include "object/kzelpropertyentry.h"
#include "object/kzelpropertypage.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

/// One source of a node as the connections say, in the summary's terms.
struct Expected
{
    KZelNode* mChild;
    KZelNodeAttribute* mAttribute;
    int mChildSources;
    std::string mName;
};

class NodeSourcesSummary : public zeltest::ManagerTest
{
public:
    void SetUp() override
    {
        zeltest::ManagerTest::SetUp();
        mNode = KZelNode::Create(mManager, "node");
        mNode->SetNodeAttribute(KZelSkeleton::Create(mManager, "own"));
        mFirst = KZelNode::Create(mManager, "first");
        mFirst->SetNodeAttribute(KZelNull::Create(mManager, "null"));
        mSecond = KZelNode::Create(mManager, "second");
        mNode->AddChild(mFirst);
        mNode->AddChild(mSecond);
    }

    static KZelConnectionPoint* PointOf(KZelObject* object)
    {
        const KZelPropertyHandle& handle = object->GetPropertyHandle();
        return &handle.GetPage()->FindPropertyItem<KZelPropertyConnect>(handle.GetId())->GetConnectionPoint();
    }

    /// The node's sources read through its connections.
    std::vector<Expected> Truth() const
    {
        std::vector<Expected> sources;
        for (int i = 0; i < mNode->GetSrcObjectCount(); ++i) {
            KZelObject* object = mNode->GetSrcObject(i);
            Expected source{nullptr, nullptr, -1, ""};
            if (object->IsRuntime(KZelNode::ClassId)) {
                source.mChild = KZelCheckedCast<KZelNode>(object);
                source.mName = source.mChild->GetName();
                const int count = source.mChild->GetSrcObjectCount();
                KZelObject* sole = count == 1 ? source.mChild->GetSrcObject(0) : nullptr;
                if (count == 0) {
                    source.mChildSources = 0;
                } else if (sole && sole->IsRuntime(KZelNodeAttribute::ClassId) && !sole->IsRuntime(KZelNode::ClassId)) {
                    source.mChildSources = 1;
                    source.mAttribute = KZelCheckedCast<KZelNodeAttribute>(sole);
                }
            } else if (object->IsRuntime(KZelNodeAttribute::ClassId)) {
                source.mAttribute = KZelCheckedCast<KZelNodeAttribute>(object);
            }
            sources.push_back(source);
        }
        return sources;
    }

    /// The kept summary, when there is one, is what the connections say.
    void ExpectKeptSummaryHolds(bool mustBeKept) const
    {
        const KZelNode::SourcesSummary* summary = mNode->GetSourcesSummary(*PointOf(mNode));
        if (mustBeKept)
            ASSERT_NE(summary, nullptr);
        if (!summary)
            return;
        const std::vector<Expected> truth = Truth();
        ASSERT_EQ(summary->mSources.size(), truth.size());
        const char* name = summary->mNames.data();
        for (size_t i = 0; i < truth.size(); ++i) {
            SCOPED_TRACE(i);
            const KZelNode::SourceSummary& kept = summary->mSources[i];
            EXPECT_EQ(kept.mChild, truth[i].mChild);
            EXPECT_EQ(kept.mAttribute, truth[i].mAttribute);
            EXPECT_EQ(name, truth[i].mName);
            name += std::string(name).size() + 1;
            if (!kept.mChild)
                continue;
            EXPECT_EQ(kept.mChildSources, truth[i].mChildSources);
            EXPECT_EQ(kept.mAttributeType, kept.mAttribute ? kept.mAttribute->GetAttributeType() : -1);
        }
    }

    KZelNode* mNode = nullptr;
    KZelNode* mFirst = nullptr;
    KZelNode* mSecond = nullptr;
};

} // namespace

// Each step changes what the summary holds after it was made: the node must not answer it.
TEST_F(NodeSourcesSummary, EveryChangeOfTheSourcesTheChildrenOrTheirNamesDropsWhatWasKept)
{
    KZelNode* grandchild = KZelNode::Create(mManager, "grandchild");
    KZelNode* third = KZelNode::Create(mManager, "third");
    KZelSkeleton* limb = KZelSkeleton::Create(mManager, "limb");
    KZelNull* spare = KZelNull::Create(mManager, "spare");
    const struct
    {
        const char* mStep;
        std::function<void()> mChange;
    } steps[] = {
        {"a child is added", [&] { mNode->AddChild(third); }},
        {"a child is removed", [&] { mNode->RemoveChild(third); }},
        {"a child's attribute is replaced", [&] { mFirst->SetNodeAttribute(limb); }},
        {"a child's attribute is removed", [&] { mFirst->RemoveNodeAttribute(limb); }},
        {"a child without sources gets an attribute", [&] { mSecond->AddNodeAttribute(spare); }},
        {"a child's attribute is swapped on its point",
         [&] { PointOf(mSecond)->ReplaceSrcAt(0, PointOf(limb)); }},
        {"a child's attribute changes class", [&] { limb->SetRuntimeClassId(KZelObject::ClassId); }},
        {"and changes back", [&] { limb->SetRuntimeClassId(KZelSkeleton::ClassId); }},
        {"a child gets a child", [&] { mFirst->AddChild(grandchild); }},
        {"and loses it", [&] { mFirst->RemoveChild(grandchild); }},
        {"a child changes class", [&] { mFirst->SetRuntimeClassId(KZelObject::ClassId); }},
        {"and changes back", [&] { mFirst->SetRuntimeClassId(KZelNode::ClassId); }},
        {"a child is renamed", [&] { mFirst->SetName("renamed"); }},
        {"a child's first name is set", [&] { mSecond->SetInitialName("initial"); }},
        {"a child gets a namespace", [&] { mFirst->SetNameSpace("space"); }},
        {"a child copies another", [&] { mSecond->Copy(*third); }},
        {"the node's own attribute is replaced", [&] { mNode->SetNodeAttribute(KZelNull::Create(mManager, "")); }},
        {"a child is destroyed", [&] { mSecond->Destroy(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mStep);
        mNode->SummariseChildren();
        ExpectKeptSummaryHolds(true);
        step.mChange();
        EXPECT_EQ(mNode->GetSourcesSummary(*PointOf(mNode)), nullptr);
        mNode->SummariseChildren();
        ExpectKeptSummaryHolds(true);
    }
}

// A child's mark may go first for a reason of its own (a change of what its attribute is
// called); a later change of the child's sources must still reach its parent's summary.
TEST_F(NodeSourcesSummary, AChildWhoseMarkWentFirstStillDropsItsParents)
{
    KZelNodeAttribute* attribute = mFirst->GetNodeAttribute();
    const struct
    {
        const char* mStep;
        std::function<void()> mFirstChange;
    } steps[] = {
        {"the child's attribute is renamed", [&] { attribute->SetName("renamed"); }},
        {"the child's attribute gets a first name", [&] { attribute->SetInitialName("initial"); }},
        {"the child's attribute gets a namespace", [&] { attribute->SetNameSpace("space"); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mStep);
        KZelNode* grandchild = KZelNode::Create(mManager, "grandchild");
        mNode->SummariseChildren();
        ExpectKeptSummaryHolds(true);
        step.mFirstChange();
        ExpectKeptSummaryHolds(false);
        mFirst->AddChild(grandchild);
        ExpectKeptSummaryHolds(false);
        grandchild->Destroy();
        ExpectKeptSummaryHolds(false);
    }
}

// The node's own summary of one source is made again without its children's: what was kept of
// them no longer answers, as the sources may have changed in between.
TEST_F(NodeSourcesSummary, SummarisingTheSourcesAloneDropsTheChildren)
{
    mNode->SummariseChildren();
    ASSERT_NE(mNode->GetSourcesSummary(*PointOf(mNode)), nullptr);
    mNode->SummariseSources();
    EXPECT_EQ(mNode->GetSourcesSummary(*PointOf(mNode)), nullptr);
}

// A child that keeps a summary of its own keeps it when its parent is summarised.
TEST_F(NodeSourcesSummary, SummarisingTheParentKeepsTheChildrensOwn)
{
    mFirst->AddChild(KZelNode::Create(mManager, "grandchild"));
    mFirst->SummariseChildren();
    mNode->SummariseChildren();
    EXPECT_NE(mFirst->GetSourcesSummary(*PointOf(mFirst)), nullptr);
    EXPECT_NE(mNode->GetSourcesSummary(*PointOf(mNode)), nullptr);
}
