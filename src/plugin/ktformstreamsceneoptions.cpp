/*
 * Builds the scene import and export option forms and turns a dialog answer into accepted or not.
 * Each derived constructor first names the regions of the shared layout, then fills them by the
 * same names with controls, the two buttons and the options group. ShowModal asks KDialogScript
 * for the answer and clicks the matching button, whose handler leaves the outcome in mResult.
 * Option views arrive later through AddOptionView and need the region list that SetGroup creates.
 */
#include "plugin/ktformstreamsceneoptions.h"

#include "plugin/host/kdialogscript.h"

KtFormStreamSceneOptions::KtFormStreamSceneOptions(const char* title) : KtForm(title), mLayout("Form") {}

KtFormStreamSceneOptions::~KtFormStreamSceneOptions()
{
    // Each view leaves the region list before it is deleted, so the list is not left holding a
    // dangling pointer. This body runs before the mLayout member is destroyed.
    for (auto it = mOptionViews.rbegin(); it != mOptionViews.rend(); ++it) {
        if (mRegionList)
            mRegionList->Remove(*it);
        delete *it;
    }
    mOptionViews.clear();
}

void KtFormStreamSceneOptions::SetGroup(KtGroupBox* group)
{
    mGroup = group;
    // A null group clears mGroup but leaves mRegionList as it was.
    if (!group)
        return;
    group->AddRegion("RegionList", KtFromStart(10), KtFromStart(17), KtFromEnd(10), KtFromEnd(10));
    mRegionList = new KtRegionList("RegionList");
    group->AddView("RegionList", mRegionList);
}

void KtFormStreamSceneOptions::AddOptionView(KtView* view)
{
    if (!view)
        return;
    // The view is recorded even without a region list, so the destructor still deletes it.
    // SetGroup does not go back over views recorded earlier, so it has to run first for a view to
    // be listed.
    mOptionViews.push_back(view);
    if (mRegionList)
        mRegionList->Add(view);
}

void KtFormStreamSceneOptions::AddButtons(const char* action, const char* caption)
{
    auto* accept = new KtButton(action);
    accept->SetCaption(caption);
    // Both handlers capture this, so the buttons must not be clicked once the form is gone.
    accept->mOnClick = [this] { mResult = 1; };
    auto* cancel = new KtButton("CancelButton");
    cancel->SetCaption("Cancel");
    cancel->mOnClick = [this] { mResult = 2; };
    mLayout.AddView(action, accept);
    mLayout.AddView("CancelButton", cancel);
}

void KtFormStreamSceneOptions::KeepOptions(KZelOptions* options)
{
    // Null keeps the earlier object and flag. The destructor does not delete the options, so
    // ownership stays outside the form.
    if (!options)
        return;
    mOptions = options;
    // The host's click event of the action button gets a handler that does nothing.
    mOptionsHandler = true;
}

bool KtFormStreamSceneOptions::ShowModal()
{
    KDialogCall call(KDialogKind::eForm, GetCaption());
    const bool accepted = KDialogScript::Answer(call) && call.mAnswer == 1;
    // Clearing the result first keeps an earlier run from counting: if no button is found, 0
    // remains and the form reports false.
    mResult = 0;
    // The region name tells the two forms apart. An accepted import form clicks "ImportButton",
    // which sets 1 and returns true; "CancelButton" sets 2 and returns false.
    const char* pressed = accepted ? (mLayout.FindRegion("ImportButton") ? "ImportButton" : "ExportButton")
                                   : "CancelButton";
    if (auto* button = mLayout.Find<KtButton>(pressed))
        button->Click();
    return mResult == 1;
}

namespace {

void AddStatic(KtLayout& layout, const char* name, const char* text)
{
    auto* view = new KtStatic(name);
    view->SetCaption(text);
    layout.AddView(name, view);
}

void AddCombo(KtLayout& layout, const char* name, const char* items)
{
    // Items are separated by "~", and the first one is the starting choice.
    auto* combo = new KtComboBox(name);
    combo->SetItems(items);
    combo->SetItemIndex(0);
    combo->SetEditable(false);
    layout.AddView(name, combo);
}

KtGroupBox* AddOptionsGroup(KtLayout& layout)
{
    auto* group = new KtGroupBox("OptionsLayout");
    group->SetCaption("Options");
    layout.AddView("OptionsLayout", group);
    return group;
}

void AddButtonRegions(KtLayout& layout, const char* action)
{
    // Offsets from the far edges keep the buttons in the bottom right corner: each is 61 wide (141
    // - 80 and 73 - 12) and 18 high, with a gap of 7 between them.
    layout.AddRegion(action, KtFromEnd(141), KtFromEnd(34), KtFromEnd(80), KtFromEnd(16));
    layout.AddRegion("CancelButton", KtFromEnd(73), KtFromEnd(34), KtFromEnd(12), KtFromEnd(16));
}

} // namespace

KtFormStreamSceneImportOptions::KtFormStreamSceneImportOptions(KZelOptions* options)
    : KtFormStreamSceneOptions("Import Options")
{
    KtLayout& layout = mLayout;
    layout.AddRegion("TakeStartEndLabel", KtFromStart(15), KtFromStart(19), KtSize(80), KtSize(13));
    // The list starts 20 past the 200 wide left column (15 + 200 + 20 = 235) and grows with the
    // form. Its bottom offset of 53 keeps it above the buttons, whose top is at 34.
    layout.AddRegion("TakesSpread", KtFromStart(235), KtFromStart(15), KtFromEnd(17), KtFromEnd(53));
    layout.AddRegion("TakeStartEndList", KtFromStart(15), KtFromStart(41), KtSize(200), KtSize(18));
    AddButtonRegions(layout, "ImportButton");
    layout.AddRegion("OptionsLayout", KtFromStart(15), KtFromStart(72), KtSize(200), KtFromEnd(53));
    AddStatic(layout, "TakeStartEndLabel", "Take Start/End :");
    layout.AddView("TakesSpread", new KtSpread("TakesSpread"));
    AddCombo(layout, "TakeStartEndList", "Leave As Is~Import From File~Frame Animation");
    AddButtons("ImportButton", "Import");
    SetGroup(AddOptionsGroup(layout));
    KeepOptions(options);
}

void KtFormStreamSceneImportOptions::SetOptionsObject(KZelOptions* options) { KeepOptions(options); }

KtFormStreamSceneExportOptions::KtFormStreamSceneExportOptions(KZelOptions* options)
    : KtFormStreamSceneOptions("Export Options")
{
    KtLayout& layout = mLayout;
    layout.AddRegion("ContentLabel", KtFromStart(15), KtFromStart(19), KtSize(46), KtSize(13));
    layout.AddRegion("FileCreationLabel", KtFromStart(15), KtFromStart(63), KtSize(68), KtSize(13));
    layout.AddRegion("TakesSpread", KtFromStart(235), KtFromStart(15), KtFromEnd(17), KtFromEnd(53));
    layout.AddRegion("MergeList", KtFromStart(15), KtFromStart(39), KtSize(200), KtSize(18));
    layout.AddRegion("FileCreationList", KtFromStart(15), KtFromStart(83), KtSize(200), KtSize(18));
    layout.AddRegion("AddPrefixChk", KtFromStart(15), KtFromStart(107), KtSize(200), KtSize(19));
    AddButtonRegions(layout, "ExportButton");
    // The check box above ends at 107 + 19 = 126, so the group starts at 130 here, against 72 in
    // the import form.
    layout.AddRegion("OptionsLayout", KtFromStart(15), KtFromStart(130), KtSize(200), KtFromEnd(53));
    AddStatic(layout, "ContentLabel", "Content :");
    AddStatic(layout, "FileCreationLabel", "Existing Files :");
    layout.AddView("TakesSpread", new KtSpread("TakesSpread"));
    AddCombo(layout, "MergeList",
             "Selected Models Only~Selected Model and Children~Prefix Group~Hierarchy~All Models");
    AddCombo(layout, "FileCreationList", "Ask~Overwrite");
    auto* prefix = new KtCheckBox("AddPrefixChk");
    prefix->SetCaption("Add Prefix On File Name");
    prefix->SetChecked(true);
    layout.AddView("AddPrefixChk", prefix);
    AddButtons("ExportButton", "Export");
    SetGroup(AddOptionsGroup(layout));
    KeepOptions(options);
}

void KtFormStreamSceneExportOptions::SetOptionsObject(KZelOptions* options) { KeepOptions(options); }
