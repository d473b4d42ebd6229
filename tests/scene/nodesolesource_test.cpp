// What a node keeps of its sources for walks over many nodes: it answers only while it holds,
// whatever changes the sources or their classes.

#include "../support/managerfixture.h"

#include "object/kzelpropertyentry.h"
#include "object/kzelpropertypage.h"
#include "scene/kzelnode.h"
#include "scene/kzelnull.h"
#include "scene/kzelskeleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zelsdk_2012_0;

namespace {

class NodeSoleSource : public zeltest::ManagerTest
{
public:
    void SetUp() override
    {
        zeltest::ManagerTest::SetUp();
        mNode = KZelNode::Create(mManager, "node");
        mNull = KZelNull::Create(mManager, "null");
        mSkeleton = KZelSkeleton::Create(mManager, "skeleton");
        mChild = KZelNode::Create(mManager, "child");
    }

    /// The connection point of the node's own root record; null before its first connection.
    KZelConnectionPoint* RootPoint() const
    {
        const KZelPropertyHandle& handle = mNode->GetPropertyHandle();
        KZelPropertyPage* holder = nullptr;
        auto* connect = handle.GetPage()->FindPropertyItem<KZelPropertyConnect>(handle.GetId(), &holder);
        return connect && holder == handle.GetPage() ? &connect->GetConnectionPoint() : nullptr;
    }

    static KZelConnectionPoint* PointOf(KZelObject* object)
    {
        const KZelPropertyHandle& handle = object->GetPropertyHandle();
        return &handle.GetPage()->FindPropertyItem<KZelPropertyConnect>(handle.GetId())->GetConnectionPoint();
    }

    /// The node's one source when it is an attribute, read through its connections.
    KZelNodeAttribute* Truth() const
    {
        if (mNode->GetSrcObjectCount() != 1)
            return nullptr;
        KZelObject* source = mNode->GetSrcObject(0);
        return source && source->IsRuntime(KZelNodeAttribute::ClassId) ? KZelCheckedCast<KZelNodeAttribute>(source)
                                                                         : nullptr;
    }

    /// A kept answer, when there is one, is what the connections say.
    void ExpectKeptAnswerHolds(bool mustBeKept) const
    {
        KZelConnectionPoint* root = RootPoint();
        ASSERT_NE(root, nullptr);
        KZelNodeAttribute* attribute = nullptr;
        int type = -2;
        const bool kept = mNode->GetSoleSourceAttribute(*root, attribute, type);
        if (mustBeKept)
            EXPECT_TRUE(kept);
        if (!kept)
            return;
        EXPECT_EQ(attribute, Truth());
        if (attribute)
            EXPECT_EQ(type, attribute->GetAttributeType());
    }

    KZelNode* mNode = nullptr;
    KZelNull* mNull = nullptr;
    KZelSkeleton* mSkeleton = nullptr;
    KZelNode* mChild = nullptr;
};

} // namespace

// Each step changes the sources after they were summarised: the node must not answer what it
// kept before the step.
TEST_F(NodeSoleSource, EveryChangeOfTheSourcesOrTheirClassesDropsWhatWasKept)
{
    const struct
    {
        const char* mStep;
        std::function<void(NodeSoleSource&)> mChange;
    } steps[] = {
        {"connect a second attribute", [](NodeSoleSource& t) { t.mNode->ConnectSrcObject(t.mSkeleton); }},
        {"disconnect the first", [](NodeSoleSource& t) { t.mNode->DisconnectSrcObject(t.mNull); }},
        {"reconnect it", [](NodeSoleSource& t) { t.mNode->ConnectSrcObject(t.mNull); }},
        {"disconnect the null", [](NodeSoleSource& t) { t.mNode->DisconnectSrcObject(t.mNull); }},
        {"replace the skeleton by the null",
         [](NodeSoleSource& t) { t.RootPoint()->ReplaceSrcAt(0, PointOf(t.mNull)); }},
        {"add a child", [](NodeSoleSource& t) { t.mNode->AddChild(t.mChild); }},
        {"remove the child", [](NodeSoleSource& t) { t.mNode->RemoveChild(t.mChild); }},
        {"the attribute's class changes",
         [](NodeSoleSource& t) { t.mNull->SetRuntimeClassId(KZelObject::ClassId); }},
        {"and changes back", [](NodeSoleSource& t) { t.mNull->SetRuntimeClassId(KZelNull::ClassId); }},
        {"the attribute is destroyed", [](NodeSoleSource& t) { t.mNull->Destroy(); }},
        {"a new attribute is set", [](NodeSoleSource& t) { t.mNode->SetNodeAttribute(t.mSkeleton); }},
    };
    mNode->SetNodeAttribute(mNull);
    ASSERT_EQ(mNode->GetNodeAttribute(), mNull);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mStep);
        mNode->SummariseSources();
        ExpectKeptAnswerHolds(true);
        step.mChange(*this);
        ExpectKeptAnswerHolds(false);
    }
}

// Setting or adding the attribute summarises at once, so a walk right after a scene is built
// finds the attribute without reading it.
TEST_F(NodeSoleSource, AnAttributeSetOrAddedIsKeptAtOnce)
{
    const struct
    {
        const char* mHow;
        bool mAdd;
    } cases[] = {{"set", false}, {"added", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mHow);
        mNode->SetNodeAttribute(nullptr);
        if (c.mAdd)
            ASSERT_TRUE(mNode->AddNodeAttribute(mSkeleton));
        else
            mNode->SetNodeAttribute(mSkeleton);
        ExpectKeptAnswerHolds(true);
        KZelNodeAttribute* attribute = nullptr;
        int type = -2;
        ASSERT_TRUE(mNode->GetSoleSourceAttribute(*RootPoint(), attribute, type));
        EXPECT_EQ(attribute, mSkeleton);
        EXPECT_EQ(type, KZelNodeAttribute::eAttributeSkeleton);
    }
}

// A node asked with another node's point does not answer with its own summary.
TEST_F(NodeSoleSource, ASummaryAnswersOnlyForItsOwnPoint)
{
    mNode->SetNodeAttribute(mNull);
    KZelNode* other = KZelNode::Create(mManager, "other");
    other->SetNodeAttribute(mSkeleton);
    KZelNodeAttribute* attribute = nullptr;
    int type = -2;
    EXPECT_FALSE(mNode->GetSoleSourceAttribute(*PointOf(other), attribute, type));
}
