/*
 * Checks two things: that plug-in events carry a name and a type id per class, and that a UI tree
 * disposes of its nodes. The event tests run one template over five event classes and then compare
 * their ids pairwise. The tree tests use a node that writes its name to a log when disposed of, so
 * the log's order shows how the tree was walked.
 */
#include "assets/kzeluitree.h"
#include "manager/kzelpluginevents.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

template <typename Event>
void ExpectNamedAndTyped(const Event& event, const char* name)
{
    // The trace adds the class name to failures, since five event classes share these lines.
    SCOPED_TRACE(name);
    EXPECT_STREQ(event.GetEventName(), name);
    const int id = Event::GetStaticTypeId();
    EXPECT_NE(id, 0);
    EXPECT_EQ(event.GetTypeId(), id);
    // A forced id is answered by both, and asking again by name gives the first one back.
    Event::ForceTypeId(id + 1000);
    EXPECT_EQ(event.GetTypeId(), id + 1000);
    EXPECT_EQ(Event::GetStaticTypeId(), id + 1000);
    // Zero drops the forced id. The id belongs to the class, not the event, so leaving it forced
    // would spoil the comparison of ids later on.
    Event::ForceTypeId(0);
    EXPECT_EQ(event.GetTypeId(), id);
}

TEST(PluginEventsTest, EachEventAnswersItsClassNameAndItsOwnType)
{
    // A made-up address that may be compared but never dereferenced.
    KZelDocument* document = reinterpret_cast<KZelDocument*>(0x10);
    ExpectNamedAndTyped(KZelEventPreImport(document), "KZelEventPreImport");
    ExpectNamedAndTyped(KZelEventPostImport(document), "KZelEventPostImport");
    ExpectNamedAndTyped(KZelEventPreExport(document), "KZelEventPreExport");
    ExpectNamedAndTyped(KZelEventPostExport(nullptr), "KZelEventPostExport");
    ExpectNamedAndTyped(KZelEventButtonWidgetClick(nullptr, nullptr), "KZelEventButtonWidgetClick");

    const std::vector<int> ids = {KZelEventPreImport::GetStaticTypeId(), KZelEventPostImport::GetStaticTypeId(),
                                  KZelEventPreExport::GetStaticTypeId(), KZelEventPostExport::GetStaticTypeId(),
                                  KZelEventButtonWidgetClick::GetStaticTypeId()};
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_NE(ids[i], ids[j]) << i << " " << j;
    }

    KZelEventPostExport copy = KZelEventPostExport(document);
    EXPECT_EQ(copy.GetDocument(), document);
}

// A UI node that notes its disposal.
class TestNode : public KZelUITree<TestNode>
{
public:
    TestNode(std::string name, std::vector<std::string>& log) : mName(std::move(name)), mLog(log) {}
    TestNode* Add(const char* name)
    {
        TestNode* child = new TestNode(name, mLog);
        EXPECT_TRUE(AdoptChildNode(child));
        return child;
    }
    // The name is logged before the children could go in the destructor, so "grandchild" ahead of
    // "child" proves that the tree empties a node before calling this.
    void DestroyNode()
    {
        mLog.push_back(mName);
        delete this;
    }
    ~TestNode() override = default;

private:
    std::string mName;
    // Held by reference, so the log must be declared before the tree and outlive it.
    std::vector<std::string>& mLog;
};

static_assert(!std::is_copy_constructible<KZelUITree<TestNode>>::value, "two copies would free the children twice");
static_assert(!std::is_copy_assignable<KZelUITree<TestNode>>::value, "two copies would free the children twice");

TEST(UITreeTest, RecursiveDeleteGoesDepthFirstAndKeepsTheRoot)
{
    std::vector<std::string> log;
    TestNode root("root", log);
    // The root stands on the stack, where "delete this" would be invalid; the empty log shows it
    // was not disposed of.
    root.RecursiveDelete();
    EXPECT_TRUE(log.empty());

    TestNode* child = root.Add("child");
    child->Add("grandchild");
    root.Add("sibling");
    EXPECT_FALSE(root.AdoptChildNode(nullptr));
    // Only direct children count: "child" and "sibling", not "grandchild", and the refused null
    // adds nothing.
    ASSERT_EQ(root.GetChildren().GetCount(), 2);

    root.RecursiveDelete();
    EXPECT_EQ(log, (std::vector<std::string>{"grandchild", "child", "sibling"}));
    EXPECT_EQ(root.GetChildren().GetCount(), 0);
}

TEST(UITreeTest, DestroyingATreeDisposesOfItsChildren)
{
    std::vector<std::string> log;
    {
        TestNode root("root", log);
        root.Add("a")->Add("a1");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a"}));
}

} // namespace
