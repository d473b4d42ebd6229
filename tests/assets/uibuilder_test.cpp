// The UI builder: live trees of recording nodes for an object, its connected objects and
// their UIs, with events forwarded to the instance.

#include "uitest.h"

#include "assets/kzeluibuilder.h"
#include "assets/kzeluiinstance.h"
#include "support/managerfixture.h"
#include "support/uifakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

class UIBuilderTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        mObject = KZelObject::Create(mManager, "shown");
    }
    void TearDown() override
    {
        // The nodes refer to objects and widgets of mManager, so they go before the base class
        // tears the manager down. This also clears a tree left behind when a failed assertion ends
        // a test before Destroy.
        mRoot.RecursiveDelete();
        ManagerTest::TearDown();
    }

    // Wraps bare widget markup in the smallest document the tests need; several top-level widgets
    // may be passed in one string.
    KZelUIDefinition* Read(const std::string& fields)
    {
        return ReadDefinition(*mManager, "<brxui><Fields>" + fields + "</Fields></brxui>");
    }
    // Lists direct children in order, without descending. A widget without an id appears as an
    // empty string.
    static std::vector<std::string> NamesBelow(const KZelUINode& node)
    {
        std::vector<std::string> names;
        for (int i = 0; i < node.GetChildren().GetCount(); ++i)
            names.push_back(node.GetChildren()[i]->GetName().Buffer());
        return names;
    }

    KZelObject* mObject = nullptr;
    // Must stay declared before mRoot, which is constructed with a reference to it; members are
    // initialised in declaration order.
    UIRecord mRecord;
    FakeNode mRoot{mRecord};
};

TEST_F(UIBuilderTest, OneInstancePerRootUntilItIsDestroyed)
{
    KZelProperty size = KZelProperty::Create(mObject, DTFloat, "size");
    KZelUIDefinition* definition = Read("<StackPanel id='group'><Float id='size'/><Label/></StackPanel>"
                                        "<Float id='size'/>");
    KZelUIBuilder builder;
    KZelUIInstance* instance = builder.Build(*definition, *mObject, mRoot);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetRootUINode(), &mRoot);
    // The host's root stands for the definition itself, so the two top-level widgets become its
    // direct children and the nested ones do not show up here.
    EXPECT_EQ(NamesBelow(mRoot), (std::vector<std::string>{"group", "size"}));
    // Each node is built once it carries its binding, before the widgets nested in it.
    EXPECT_EQ(mRecord.Lines("build"), (std::vector<std::string>{"build group", "build size", "build ", "build size"}));
    KZelUINode* nested = mRoot.GetChildren()[0]->GetChildren()[0];
    EXPECT_EQ(nested->GetProperty(), size);
    EXPECT_EQ(mRoot.GetChildren()[1]->GetProperty(), size) << "two widgets with one id bind one property";
    // Pre-order visits group, then the nested size, the label and last the top-level size, so a
    // search by id meets the nested node first.
    EXPECT_EQ(instance->FindNode("size"), nested) << "the first in pre-order";
    EXPECT_EQ(nested->GetZelObject(), mObject);
    EXPECT_EQ(nested->GetUIDefinition(), WidgetsOf(*WidgetsOf(*definition)[0])[0]);
    EXPECT_FALSE(mRoot.GetChildren()[0]->GetProperty().IsValid()) << "no property has the key group";

    // A root that already carries an instance is refused with null. The first instance has to be
    // destroyed before this root can be built on again, as the end of the test does.
    EXPECT_EQ(builder.Build(*definition, *mObject, mRoot), nullptr);
    EXPECT_EQ(NamesBelow(mRoot).size(), 2u) << "the refused build changed nothing";

    // Another builder's instance is left alone.
    KZelUIBuilder other;
    FakeNode otherRoot(mRecord);
    KZelUIInstance* foreign = other.Build(*definition, *mObject, otherRoot);
    // Destroy acts on instances its own builder made. This one came from other, so both nodes
    // below otherRoot must survive the call.
    builder.Destroy(foreign);
    EXPECT_EQ(NamesBelow(otherRoot).size(), 2u);
    other.Destroy(foreign);
    EXPECT_TRUE(NamesBelow(otherRoot).empty());

    // Both roots write to the same record, so the destroy lines of the foreign tree have to be
    // dropped before this teardown is compared.
    mRecord.mLog.clear();
    builder.Destroy(instance);
    EXPECT_TRUE(NamesBelow(mRoot).empty());
    // Children go before their parent and siblings in order: the nested size and the unnamed
    // label, then group, then the top-level size.
    EXPECT_EQ(mRecord.Lines("destroy"), (std::vector<std::string>{"destroy size", "destroy ", "destroy group",
                                                                  "destroy size"}));
    // Destroying the instance frees the root for a new build, which returns null while an instance
    // is still there.
    KZelUIInstance* again = builder.Build(*definition, *mObject, mRoot);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(NamesBelow(mRoot).size(), 2u);
    builder.Destroy(again);
    // Null is accepted and does nothing.
    builder.Destroy(nullptr);
}

TEST_F(UIBuilderTest, AnObjectConnectedHereAloneShadowsAnOwnProperty)
{
    KZelProperty own = KZelProperty::Create(mObject, DTFloat, "size");
    KZelObject* settings = KZelObject::Create(mManager, "settings");
    KZelProperty shadowing = KZelProperty::Create(settings, DTFloat, "size");
    // At this point settings has a single destination, mObject, so its size takes precedence over
    // the object's own property of the same name.
    mObject->ConnectSrcObject(settings);
    KZelUIDefinition* definition = Read("<Float id='size'/>");

    KZelUIBuilder builder;
    KZelUIInstance* instance = builder.Build(*definition, *mObject, mRoot);
    EXPECT_EQ(instance->FindNode("size")->GetProperty(), shadowing);
    builder.Destroy(instance);

    // Shared with another object, it no longer belongs to this one.
    KZelObject* sharer = KZelObject::Create(mManager, "sharer");
    // With two destinations, settings no longer counts as part of mObject. The same definition
    // then binds id size to the object's own property, so the result depends on the connections at
    // the time of the build.
    sharer->ConnectSrcObject(settings);
    instance = builder.Build(*definition, *mObject, mRoot);
    EXPECT_EQ(instance->FindNode("size")->GetProperty(), own);
    builder.Destroy(instance);
}

TEST_F(UIBuilderTest, ObjectsConnectedToAPropertyAddTheirUIsAfterTheNestedWidgets)
{
    KZelProperty texture = KZelProperty::Create(mObject, DTCompound, "texture");
    // A nested property is addressed by its path: scale below texture has the key "texture|scale",
    // which the widget's id must match.
    KZelProperty scale = KZelProperty::Create(texture, DTFloat, "scale");
    KZelObject* first = KZelObject::Create(mManager, "first");
    KZelProperty u = KZelProperty::Create(first, DTFloat, "u");
    KZelObject* second = KZelObject::Create(mManager, "second");
    KZelProperty v = KZelProperty::Create(second, DTBool, "v");
    // The order of these connections decides the order of the added UIs: first, then second.
    texture.ConnectSrcObject(first);
    texture.ConnectSrcObject(second);
    KZelUIDefinition* definition = Read("<StackPanel id='texture'><Float id='texture|scale'/></StackPanel>");

    KZelUIBuilder builder;
    KZelUIInstance* instance = builder.Build(*definition, *mObject, mRoot);
    KZelUINode* panel = instance->FindNode("texture");
    ASSERT_NE(panel, nullptr);
    // Each connected UI begins with the panel of the object's root property, named as the object.
    EXPECT_EQ(NamesBelow(*panel), (std::vector<std::string>{"texture|scale", "first", "second"}));
    EXPECT_EQ(panel->GetChildren()[0]->GetProperty(), scale);
    const KZelUINode& firstUI = *panel->GetChildren()[1];
    const KZelUINode& secondUI = *panel->GetChildren()[2];
    ASSERT_EQ(NamesBelow(firstUI), std::vector<std::string>{"u"});
    ASSERT_EQ(NamesBelow(secondUI), std::vector<std::string>{"v"});
    // Inside a connected UI the nodes belong to the connected object: u is looked up on first and
    // not on the object passed to Build.
    EXPECT_EQ(firstUI.GetChildren()[0]->GetProperty(), u);
    EXPECT_EQ(firstUI.GetChildren()[0]->GetZelObject(), first);
    EXPECT_EQ(secondUI.GetChildren()[0]->GetProperty(), v);
    // The generated definitions are gone; their widgets stay for the nodes.
    EXPECT_EQ(KindOf(*secondUI.GetChildren()[0]->GetUIDefinition()), "KZelUIWidgetBoolean");
    builder.Destroy(instance);
}

TEST_F(UIBuilderTest, ConnectionCyclesEndAtTheFirstRepeat)
{
    KZelProperty link = KZelProperty::Create(mObject, DTCompound, "link");
    KZelObject* other = KZelObject::Create(mManager, "other");
    KZelProperty back = KZelProperty::Create(other, DTCompound, "back");
    // The path is shown, link, other, back. The two sources of back, mObject and other, are both
    // on that path already, so back gets no children and the build ends.
    link.ConnectSrcObject(other);
    back.ConnectSrcObject(mObject);
    back.ConnectSrcObject(other);
    // And a widget that holds itself.
    KZelUIDefinition* definition = Read("<StackPanel id='link'/>");
    KZelUIWidgetDefinition* panel = WidgetsOf(*definition)[0];
    // Following this connection would nest the panel in itself without end; a repeated widget has
    // to be skipped just as a repeated object is.
    panel->ConnectSrcObject(panel);

    KZelUIBuilder builder;
    KZelUIInstance* instance = builder.Build(*definition, *mObject, mRoot);
    ASSERT_NE(instance, nullptr);
    KZelUINode* linked = instance->FindNode("link");
    ASSERT_NE(linked, nullptr);
    ASSERT_EQ(linked->GetChildren().GetCount(), 1) << "the other object's UI, not the panel again";
    const KZelUINode* otherUI = linked->GetChildren()[0];
    ASSERT_EQ(NamesBelow(*otherUI), std::vector<std::string>{"back"});
    EXPECT_EQ(otherUI->GetChildren()[0]->GetChildren().GetCount(), 0) << "neither object is shown inside itself";
    builder.Destroy(instance);
}

/// Collects the events the instance re-emits.
class Host : public kzelevents::KZelListener
{
public:
    // Copies the text into a std::string, so the record does not depend on the event after the
    // handler returns.
    void OnScript(const KZelScriptEvent* event) { mScripts.push_back(event->GetScript()->Buffer()); }
    void OnUpdate(const KZelUIUpdateEvent*) { ++mUpdates; }
    std::vector<std::string> mScripts;
    int mUpdates = 0;
};

TEST_F(UIBuilderTest, EveryNodeForwardsItsEventsToTheInstance)
{
    KZelUIDefinition* definition = Read("<StackPanel id='a' OnPaint='first()'><Button id='b' OnPaint='second()'/>"
                                        "</StackPanel>");
    KZelUIBuilder builder;
    KZelUIInstance* instance = builder.Build(*definition, *mObject, mRoot);
    Host host;
    host.Bind(*instance, &Host::OnScript);
    host.Bind(*instance, &Host::OnUpdate);
    // The inner node is painted first, so the expected scripts follow the order of the calls, not
    // the order of the tree, and each script arrives once.
    instance->FindNode("b")->OnPaint(nullptr);
    instance->FindNode("a")->OnPaint(nullptr);
    // The host's root forwards too, although the builder did not create it: one update from mRoot
    // and one from b make two.
    mRoot.Emit(KZelUIUpdateEvent());
    instance->FindNode("b")->Emit(KZelUIUpdateEvent());
    EXPECT_EQ(host.mScripts, (std::vector<std::string>{"second()", "first()"}));
    EXPECT_EQ(host.mUpdates, 2);
    builder.Destroy(instance);
    // The root outlives the instance, so Destroy has to cut its forwarding as well; otherwise the
    // count would reach three.
    mRoot.Emit(KZelUIUpdateEvent());
    EXPECT_EQ(host.mUpdates, 2);
}

TEST_F(UIBuilderTest, WidgetsNestedTenThousandDeep)
{
    mRecord.mViews = false;
    KZelUIDefinition* definition = KZelUIDefinition::Create(mManager, "deep");
    // Each widget becomes a source of the one before it, giving a single chain below the
    // definition. Only the last, at index 9999, has the id leaf.
    KZelObject* level = definition;
    for (int i = 0; i < 10000; ++i) {
        KZelUIWidgetDefinition* widget = MakeWidget(*mManager, "StackPanel", {{"id", i == 9999 ? "leaf" : "p"}});
        level->ConnectSrcObject(widget);
        level = widget;
    }
    // Recursion once per level would need 10000 nested calls to build, search or destroy this
    // chain.
    KZelUIBuilder builder;
    KZelUIInstance* instance = builder.Build(*definition, *mObject, mRoot);
    ASSERT_NE(instance, nullptr);
    KZelUINode* leaf = instance->FindNode("leaf");
    ASSERT_NE(leaf, nullptr);
    // Counts the steps up to mRoot without counting mRoot itself, so 10000 widgets give exactly
    // 10000.
    int depth = 0;
    for (KZelUINode* node = leaf; node != &mRoot; node = node->GetParentNode())
        ++depth;
    EXPECT_EQ(depth, 10000);
    builder.Destroy(instance);
    EXPECT_EQ(mRecord.Lines("destroy").size(), 10000u);

    // A host that refuses to go deeper gets a shallower tree.
    mRecord.mMaxDepth = 3;
    instance = builder.Build(*definition, *mObject, mRoot);
    // Build still returns a usable instance, but the leaf lies far beyond the third level and so
    // has no node to find.
    EXPECT_EQ(instance->FindNode("leaf"), nullptr);
    builder.Destroy(instance);
}

} // namespace
