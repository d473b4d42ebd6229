/*
 * Tests the search, ownership and event forwarding of UI instances, nodes and views, with a
 * comparison functor and the base definition builder checked at the end. Small node and view
 * classes log their disposal in the global gDisposed, which the fixture clears before each test.
 * Nodes attach themselves to their parent when constructed, so a test builds a tree simply by
 * creating them; the roots live on the stack and the children on the heap. Scripts travel from a
 * node to the instance bound to it and on to the listener bound to the instance.
 */
#include "assets/kzeluibuilder.h"
#include "assets/kzeluidefinitionbuilder.h"
#include "assets/kzeluiinstance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;

namespace {

std::vector<std::string> gDisposed;

class Node : public KZelUINode
{
public:
    // Attaches itself to the parent, which from then on disposes of it; a child therefore has to
    // be made with new and must not be deleted by the test.
    explicit Node(const char* name, Node* parent = nullptr) : KZelUINode(parent)
    {
        SetName(name);
        if (parent)
            parent->AdoptChildNode(this);
    }
    KZelUINode* CreateChildNode(KZelUINode* parent) override { return new Node("", static_cast<Node*>(parent)); }
    void DestroyNode() override
    {
        // The name is noted before the delete, since it goes with the object.
        gDisposed.push_back(GetName().Buffer());
        delete this;
    }
    void OnBuild(const KZelUINode&) override {}
};

class View : public KZelUIView
{
public:
    explicit View(KZelUINode* parent) : KZelUIView(parent) {}
    View(const View& other) = default;
    void Destroy() override
    {
        gDisposed.push_back("view");
        delete this;
    }
};

class UITest : public ::testing::Test
{
protected:
    void SetUp() override { gDisposed.clear(); }
};

TEST_F(UITest, FindNodeSearchesBelowTheRootDepthFirst)
{
    Node root("panel");
    // Depth first, the order is group, its "size", the later "size", then "panel". The search for
    // "size" therefore ends at the one inside the group.
    Node* group = new Node("group", &root);
    Node* inner = new Node("size", group);
    Node* later = new Node("size", &root);
    Node* namesake = new Node("panel", later);
    KZelUIInstance* instance = KZelUIInstance::Create(&root);
    ASSERT_NE(instance, nullptr);

    EXPECT_EQ(instance->GetRootUINode(), &root);
    EXPECT_EQ(instance->FindNode("size"), inner);
    EXPECT_EQ(instance->FindNode("group"), group);
    // The root is never compared: its own name finds only a node below it.
    EXPECT_EQ(instance->FindNode("panel"), namesake);
    EXPECT_EQ(instance->FindNode("Size"), nullptr);
    EXPECT_EQ(instance->FindNode(""), nullptr);
    EXPECT_EQ(inner->GetParentNode(), group);
    EXPECT_EQ(root.GetParentNode(), nullptr);

    // Equality goes by the root node: two instances on the same root are equal, one on a subtree
    // is not.
    KZelUIInstance* same = KZelUIInstance::Create(&root);
    KZelUIInstance* other = KZelUIInstance::Create(group);
    EXPECT_TRUE(*instance == *same);
    EXPECT_FALSE(*instance == *other);
    const KZelUIInstance& constant = *instance;
    EXPECT_TRUE(constant == *same);
    instance->Destroy();
    same->Destroy();
    other->Destroy();

    // An instance without a root is allowed and finds nothing.
    KZelUIInstance* empty = KZelUIInstance::Create(nullptr);
    EXPECT_EQ(empty->FindNode("size"), nullptr);
    empty->Destroy();
}

TEST_F(UITest, NodeOwnsItsViewAndChildren)
{
    {
        Node root("root");
        new Node("child", &root);
        View* first = new View(&root);
        EXPECT_TRUE(first->HasParentUINode());
        EXPECT_EQ(&first->GetParentUINode(), &root);
        root.AdoptView(first);
        // Adopting the view a node already has must not dispose of it, or the node would keep a
        // dangling pointer.
        root.AdoptView(first);
        EXPECT_TRUE(gDisposed.empty());
        // A different view replaces the first, which is disposed of at once.
        root.AdoptView(new View(&root));
        EXPECT_EQ(gDisposed, std::vector<std::string>{"view"});

        // The copy has the same parent but is not adopted, so it adds no line to the log when it
        // goes.
        View copy(*static_cast<View*>(root.GetView()));
        EXPECT_EQ(&copy.GetParentUINode(), &root);
        // The unary plus turns each lambda into a function pointer, giving the list one element
        // type. Every functor also runs on the child, which has no view.
        for (auto apply : {+[](KZelUINode& n) { KZelHideFunctor()(n); }, +[](KZelUINode& n) { KZelDisabledFunctor()(n); },
                           +[](KZelUINode& n) { KZelShowFunctor()(n); }, +[](KZelUINode& n) { KZelEnabledFunctor()(n); }}) {
            apply(root);
            apply(*root.GetChildren()[0]);
        }
        EXPECT_TRUE(root.GetView()->IsVisible());
    }
    // The first "view" is the replaced one; at the end of the scope the root gives up its current
    // view before its child.
    EXPECT_EQ(gDisposed, (std::vector<std::string>{"view", "view", "child"}));
    View orphan(nullptr);
    EXPECT_FALSE(orphan.HasParentUINode());
}

/// Collects the scripts that reach it.
class ScriptLog : public kzelevents::KZelListener
{
public:
    void OnScript(const KZelScriptEvent* event) { mScripts.push_back(event->GetScript()->Buffer()); }
    std::vector<std::string> mScripts;
};

TEST_F(UITest, InstanceForwardsTheScriptsOfItsNodes)
{
    Node root("root");
    KZelUIInstance* instance = KZelUIInstance::Create(&root);
    // Events pass in two steps, from root to instance and from instance to host, and each step
    // needs its own Bind.
    instance->Bind(root, &KZelUIInstance::OnScriptEvent);
    ScriptLog host;
    host.Bind(*instance, &ScriptLog::OnScript);

    const KString script("alert()");
    root.Emit(KZelScriptEvent(&script, &root));
    EXPECT_EQ(host.mScripts, std::vector<std::string>{"alert()"});
    EXPECT_STREQ(KZelScriptEvent(&script, &root).GetEventName(), "KZelScriptEvent");
    EXPECT_STREQ(KZelUIUpdateEvent().GetEventName(), "KZelUIUpdateEvent");
    instance->Destroy();
    // The instance's handler went with it.
    root.Emit(KZelScriptEvent(&script, &root));
    // The count stays at 1: after Destroy the root's event has no handler left to pass it on.
    EXPECT_EQ(host.mScripts.size(), 1u);
}

TEST(KZelStringCompare, FollowsTheTextOrder)
{
    // The result is exactly -1, 0 or 1. "Size" comes before "size" because capitals have lower
    // character codes, and a prefix comes before the longer text.
    const KZelUIBuilder::KZelStringCompare compare;
    const struct
    {
        const char* mA;
        const char* mB;
        int mResult;
    } cases[] = {{"size", "size", 0}, {"", "", 0}, {"Size", "size", -1}, {"sizes", "size", 1}, {"", "a", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(compare(KString(c.mA), KString(c.mB)), c.mResult) << c.mA << " " << c.mB;
}

// The using declaration makes the creation method public so that the test can call it directly.
class PlainDefinitionBuilder : public KZelUIDefinitionBuilder
{
public:
    using KZelUIDefinitionBuilder::SpecificCreateWidgetDefinition;
};

TEST(KZelUIDefinitionBuilder, BaseMakesNoWidget)
{
    // The base builder answers null for an invalid property.
    PlainDefinitionBuilder builder;
    EXPECT_EQ(builder.SpecificCreateWidgetDefinition(KZelProperty()), nullptr);
}

} // namespace
