// UI nodes and views: attributes, localized texts, bound properties, scripts, dependencies
// and disposal, over the recording host toolkit.

#include "uitest.h"

#include "assets/kzeldependency.h"
#include "assets/kzellocalization.h"
#include "assets/kzellocalizationmanager.h"
#include "assets/kzeluiinstance.h"
#include "support/managerfixture.h"
#include "support/scratchfolder.h"
#include "support/uifakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelsdk_2012_0;
using namespace zeltest;

namespace {

/// A widget that notes every localization it is asked for.
class RecordingWidget : public KZelObjectClass<RecordingWidget, KZelUIWidgetDefinition>
{
public:
    // Notes the id and default as "id|default", then lets the base class answer, so the real
    // localization still takes place. A null default is written as "(null)" because a std::string
    // cannot be made from a null pointer.
    const char* Localize(const char* id, const char* defaultText) const override
    {
        mAsked.push_back(std::string(id) + "|" + (defaultText ? defaultText : "(null)"));
        return KZelUIWidgetDefinition::Localize(id, defaultText);
    }
    // Mutable because Localize is const and still has to note the call.
    mutable std::vector<std::string> mAsked;

protected:
    // The class template creates the objects and needs access to the protected constructor.
    friend class KZelObjectClass<RecordingWidget, KZelUIWidgetDefinition>;
    RecordingWidget(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<RecordingWidget, KZelUIWidgetDefinition>(manager, name)
    {
    }
};

class UINodeTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
        // The class has to be registered with the manager, under its base class, before Create can
        // make a RecordingWidget. The id is static and is set again for each test's manager.
        RecordingWidget::ClassId = mManager->Internal_RegisterZelClass(
            "RecordingWidget", KZelUIWidgetDefinition::ClassId, &RecordingWidget::SdkManagerCreate, nullptr, nullptr);
        ASSERT_TRUE(RecordingWidget::ClassId.IsValid());
    }

    UIRecord mRecord;
};

TEST_F(UINodeTest, ViewTextsAreLocalizedUnderTheIdWithTheAttributeAsDefault)
{
    // The four texts cover the cases: a label and a maxlabel that are filled in, a caption that is
    // empty and a tooltip that is missing.
    RecordingWidget* widget = RecordingWidget::Create(mManager, "w");
    SetText(*widget, "id", "size");
    SetText(*widget, "label", "Size");
    SetText(*widget, "caption", "");
    SetText(*widget, "maxlabel", "Largest");
    FakeNode root(mRecord);
    FakeNode* node = root.AddChild("size");
    node->SetUIDefinition(widget);

    // An empty attribute and a missing one are both absent.
    EXPECT_EQ(node->RetreiveAttribute("label"), "Size");
    EXPECT_TRUE(node->HasAttribute("label"));
    EXPECT_FALSE(node->HasAttribute("caption"));
    EXPECT_FALSE(node->HasAttribute("tooltip"));
    EXPECT_EQ(node->RetreiveAttribute("Label"), "") << "attribute names are exact";
    EXPECT_FALSE(root.HasAttribute("id")) << "a node without a definition has no attributes";

    const KZelUIView& view = *node->GetView();
    // The label is asked for under the bare id, the other texts under the id with a suffix, such
    // as "size:maxlabel". An empty or missing attribute gives an empty default, not null.
    const struct
    {
        KString (KZelUIView::*mText)() const;
        const char* mAsked;
        const char* mAnswer;
    } cases[] = {
        {&KZelUIView::GetLabel, "size|Size", "Size"},
        {&KZelUIView::GetToolTip, "size:tooltip|", ""},
        {&KZelUIView::GetCaption, "size:caption|", ""},
        {&KZelUIView::GetMinLabel, "size:minlabel|", ""},
        {&KZelUIView::GetMaxLabel, "size:maxlabel|Largest", "Largest"},
    };
    for (const auto& c : cases) {
        // Cleared before each getter, so the comparison also shows that exactly one localization
        // was asked for.
        widget->mAsked.clear();
        EXPECT_EQ((view.*c.mText)(), c.mAnswer);
        EXPECT_EQ(widget->mAsked, std::vector<std::string>{c.mAsked});
    }
    widget->mAsked.clear();
    EXPECT_EQ(view.GetName(), "size");
    EXPECT_TRUE(widget->mAsked.empty()) << "the name is never localized";

    // A view without a node has nowhere to take texts from and answers with empty ones.
    FakeView orphan(nullptr, mRecord);
    EXPECT_EQ(orphan.GetLabel(), "");
    EXPECT_EQ(orphan.GetToolTip(), "");
}

TEST_F(UINodeTest, ViewTextsComeFromTheCurrentLocalization)
{
    ScratchFolder folder;
    KZelLocalization* french = KZelLocalization::Create("fr");
    // The file name is built from the prefix "UI" and the locale "fr" given below; the messages
    // use the same ids that the views ask for.
    french->AddLocalizedMessage("size", nullptr, "Taille");
    french->AddLocalizedMessage("size:tooltip", nullptr, "La taille");
    ASSERT_TRUE(SaveXLIFF(french, (folder / "UI-fr.xlf").c_str()));
    // The destructor is called by hand and the memory returned with ZelSdkFree, because the object
    // lies in SDK memory and an ordinary delete would not match. The messages are on disk by then.
    french->~KZelLocalization();
    ZelSdkFree(french);
    KZelLocalizationManager localizations;
    localizations.SetLocalizationRepositoryFolder(folder.Path().c_str());
    localizations.SetLocalizationBaseNamePrefix("UI");
    mManager->AddLocalization(&localizations);
    ASSERT_TRUE(mManager->SetLocale("fr"));

    KZelUIWidgetDefinition* widget = MakeWidget(*mManager, "Float", {{"id", "size"}, {"label", "Size"}});
    FakeNode root(mRecord);
    FakeNode* node = root.AddChild("size");
    node->SetUIDefinition(widget);
    // The translation wins over the label attribute "Size", which serves only as the default.
    EXPECT_EQ(node->GetView()->GetLabel(), "Taille");
    EXPECT_EQ(node->GetView()->GetToolTip(), "La taille");
    // Neither the file nor the widget has a caption, so the text is empty.
    EXPECT_EQ(node->GetView()->GetCaption(), "");
    // The localization manager is a local variable, so it has to be taken off the SDK manager
    // before it goes out of scope.
    mManager->RemoveLocalization(&localizations);
}

TEST_F(UINodeTest, APropertyChangeReappliesDependenciesOnlyForANodeWithAView)
{
    KZelObject* object = KZelObject::Create(mManager, "object");
    KZelProperty flag = KZelProperty::Create(object, DTBool, "flag");
    KZelProperty other = KZelProperty::Create(object, DTBool, "other");
    // Nodes added while this is false get no view, so "tested" starts without one and "controlled"
    // has one.
    mRecord.mViews = false;
    FakeNode root(mRecord);
    FakeNode* tested = root.AddChild("tested");
    mRecord.mViews = true;
    FakeNode* controlled = root.AddChild("controlled");
    // Binding the property makes the node hear its changes; the dependency registered on the same
    // node then shows "controlled" while the flag is true.
    tested->SetProperty(flag);
    tested->RegisterDependency(KZelVisibilityDependency::Create(
        *controlled, KZelPropertyValueCondition<bool>::Create(flag, true, false), true));
    EXPECT_EQ(tested->GetProperty(), flag);

    const bool on = true;
    flag.Set(&on, eZelTypeBool);
    EXPECT_TRUE(mRecord.mLog.empty()) << "a node without a view does not re-apply";

    tested->AdoptView(new FakeView(tested, mRecord));
    const bool off = false;
    // The rules are applied first and the node's own view is updated after them. The false value
    // does not fit, so "controlled" is hidden.
    flag.Set(&off, eZelTypeBool);
    EXPECT_EQ(mRecord.mLog, (std::vector<std::string>{"visible controlled 0", "update tested"}));

    mRecord.mLog.clear();
    other.Set(&on, eZelTypeBool);
    EXPECT_TRUE(mRecord.mLog.empty()) << "another property of the object leaves the node alone";

    // The handler goes with the node.
    root.RecursiveDelete();
    // Deleting the tree may write lines of its own; clearing them leaves only what the change of
    // the flag below could add.
    mRecord.mLog.clear();
    flag.Set(&on, eZelTypeBool);
    EXPECT_TRUE(mRecord.mLog.empty());
    object->Destroy();
}

/// Collects the scripts that reach it.
class ScriptLog : public kzelevents::KZelListener
{
public:
    // Text and node are taken out during the call, so the lists do not depend on the event
    // afterwards.
    void OnScript(const KZelScriptEvent* event)
    {
        mScripts.push_back(event->GetScript()->Buffer());
        mNodes.push_back(event->GetNode());
    }
    std::vector<std::string> mScripts;
    std::vector<KZelUINode*> mNodes;
};

TEST_F(UINodeTest, PaintingHandsTheScriptToTheListenersAndRunsNothing)
{
    FakeNode root(mRecord);
    FakeNode* painted = root.AddChild("painted");
    FakeNode* blank = root.AddChild("blank");
    FakeNode* empty = root.AddChild("empty");
    // The script is only text to the node: painting passes it to the listener as it stands.
    painted->SetUIDefinition(MakeWidget(*mManager, "Button", {{"OnPaint", "rm -rf /"}}));
    blank->SetUIDefinition(MakeWidget(*mManager, "Button"));
    empty->SetUIDefinition(MakeWidget(*mManager, "Button", {{"OnPaint", ""}}));
    ScriptLog host;
    for (FakeNode* node : {painted, blank, empty})
        host.Bind(*node, &ScriptLog::OnScript);

    // Four nodes are painted but one script arrives: "blank" has no OnPaint attribute, "empty" has
    // an empty one, and the root has no definition at all.
    for (FakeNode* node : {painted, blank, empty, &root})
        node->OnPaint(nullptr);
    EXPECT_EQ(host.mScripts, std::vector<std::string>{"rm -rf /"});
    EXPECT_EQ(host.mNodes, std::vector<KZelUINode*>{painted});
    EXPECT_STREQ(KZelPaintEvent().GetEventName(), "KZelPaintEvent");
}

/// A dependency that notes when it is applied and disposed of.
class NotingDependency : public KZelDependency
{
public:
    // The condition is null because Apply is overridden and tests nothing. The log is kept by
    // reference and has to outlive the dependency.
    NotingDependency(KZelUINode& node, std::vector<std::string>& log, const char* name)
        : KZelDependency(node, nullptr), mLog(log), mName(name)
    {
    }
    // After noting itself it updates the controlled node, which carries the change along a chain
    // of dependencies.
    void Apply() override
    {
        mLog.push_back(std::string("apply ") + mName);
        GetNode().UpdateDependencies();
    }
    // Deletes itself, so it has to be created with new.
    void Destroy() override
    {
        mLog.push_back(std::string("destroy ") + mName);
        delete this;
    }

private:
    std::vector<std::string>& mLog;
    const char* mName;
};

TEST_F(UINodeTest, ClearingDisposesOfEveryDependencyInOrder)
{
    std::vector<std::string> log;
    FakeNode root(mRecord);
    for (const char* name : {"a", "b", "c"})
        root.RegisterDependency(new NotingDependency(root, log, name));
    // A null dependency is ignored, which is why the count stays at 3.
    root.RegisterDependency(nullptr);
    EXPECT_EQ(root.GetDependencyCount(), 3);
    root.ClearDependencies();
    EXPECT_EQ(root.GetDependencyCount(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"destroy a", "destroy b", "destroy c"}));
}

TEST_F(UINodeTest, UpdatesFollowChainsDepthFirstAndEndAtTheFirstRepeat)
{
    std::vector<std::string> log;
    FakeNode root(mRecord);
    FakeNode* a = root.AddChild("a");
    FakeNode* b = root.AddChild("b");
    FakeNode* c = root.AddChild("c");
    // a controls b and c, b controls a (a circle) and itself, c controls b.
    a->RegisterDependency(new NotingDependency(*b, log, "a->b"));
    a->RegisterDependency(new NotingDependency(*c, log, "a->c"));
    b->RegisterDependency(new NotingDependency(*a, log, "b->a"));
    b->RegisterDependency(new NotingDependency(*b, log, "b->b"));
    c->RegisterDependency(new NotingDependency(*b, log, "c->b"));

    // a->b enters b, whose b->a and b->b are applied but lead to nodes already visited. Then a->c
    // enters c, and c->b is applied without entering b again, although b is finished by then. A
    // node is thus entered once per update, and each of the five rules is applied once.
    a->UpdateDependencies();
    EXPECT_EQ(log, (std::vector<std::string>{"apply a->b", "apply b->a", "apply b->b", "apply a->c", "apply c->b"}));
    log.clear();
    // The functor does the same as UpdateDependencies. Starting from c gives another order and
    // again all five rules, so no visit marks are left from the first update.
    KZelUpdateFunctor()(*c);
    EXPECT_EQ(log, (std::vector<std::string>{"apply c->b", "apply b->a", "apply a->b", "apply a->c", "apply b->b"}));
}

TEST_F(UINodeTest, AChainOfTenThousandRulesDoesNotExhaustTheStack)
{
    std::vector<std::string> log;
    FakeNode root(mRecord);
    std::vector<FakeNode*> nodes;
    for (int i = 0; i < 10000; ++i)
        nodes.push_back(root.AddChild(""));
    // 10000 nodes in a row have 9999 links; the last node controls nothing and ends the chain.
    for (int i = 0; i + 1 < 10000; ++i)
        nodes[i]->RegisterDependency(new NotingDependency(*nodes[i + 1], log, "next"));
    // Each Apply asks the next node to update, so handling these requests by plain nested calls
    // would go 10000 levels deep.
    nodes.front()->UpdateDependencies();
    EXPECT_EQ(log.size(), 9999u);
    root.RecursiveDelete();
}

TEST_F(UINodeTest, ASubtreeIsDisposedOfInPostOrder)
{
    mRecord.mViews = false;
    FakeNode root(mRecord);
    FakeNode* a = root.AddChild("a");
    // AddChild returns the new node, so "a1x" becomes a child of "a1" and not a sibling.
    a->AddChild("a1")->AddChild("a1x");
    a->AddChild("a2");
    root.AddChild("b");
    root.RecursiveDelete();
    // Children go before their parent and siblings in the order they were added: "a1x" before
    // "a1", and "a" only after "a2".
    EXPECT_EQ(mRecord.Lines("destroy"),
              (std::vector<std::string>{"destroy a1x", "destroy a1", "destroy a2", "destroy a", "destroy b"}));
    // The root itself is not disposed of; it stays usable with an empty list of children.
    EXPECT_EQ(root.GetChildren().GetCount(), 0);
}

TEST_F(UINodeTest, ATreeTenThousandDeepIsSearchedAndDisposedOf)
{
    mRecord.mViews = false;
    FakeNode root(mRecord);
    FakeNode* deepest = &root;
    // Only the last node has a name, so finding "leaf" means going down the full 10000 levels.
    for (int i = 0; i < 10000; ++i)
        deepest = deepest->AddChild(i == 9999 ? "leaf" : "");
    KZelUIInstance* instance = KZelUIInstance::Create(&root);
    EXPECT_EQ(instance->FindNode("leaf"), deepest);
    // A name that matches nothing makes the search visit the entire tree before it gives up.
    EXPECT_EQ(instance->FindNode("none"), nullptr);
    instance->Destroy();
    root.RecursiveDelete();
    EXPECT_EQ(mRecord.Lines("destroy").size(), 10000u);
    // Post-order again: the deepest node is the first to go.
    EXPECT_EQ(mRecord.Lines("destroy").front(), "destroy leaf");
}

} // namespace
