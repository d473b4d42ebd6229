// The batch tool window: its controls, their rules, its remembered settings and the start of a
// character batch.

#include "plugin/kbatchtool.h"

#include "plugin/host/kactor.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kfilepopup.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/kcharacterbatch.h"

#include <cstdint>
#include <string>

namespace {

// LoadSettings and SaveSettings share this file and section name, so a change here loses the
// settings remembered so far.
const char* const kConfigFile = "@Application.txt";
const char* const kSection = "BatchTool";
// Caption of the list entry with a null reference. It is also stored as the character's name when
// that entry is chosen, and found again by this text.
const char* const kNoSelection = "<No Selection>";

// The check boxes that are remembered, by region and key.
const struct
{
    // mRegion finds the control in the layout and mKey names the stored value. The two can differ:
    // "PlotToControlSet" is stored as "PlotToControlRig". Changing a key drops the value users
    // have stored.
    const char* mRegion;
    const char* mKey;
} kStoredBoxes[] = {
    {"StartAnimationAtZeroButton", "StartAnimationAtZero"},
    {"FrameAnimationButton", "FrameAnimation"},
    {"OverwriteScalingButton", "OverwriteScaling"},
    {"KeepDummyBonesButton", "KeepDummyBones"},
    {"WriteRateButton", "WriteFrameRate"},
    {"WriteTranslationButton", "WriteTranslation"},
    {"PlotToCharacter", "PlotToCharacterSkeleton"},
    {"PlotToControlSet", "PlotToControlRig"},
    {"UseSingleTake", "UseSingleTake"},
    {"UseBatchSuffix", "UseBatchSuffix"},
};

// The order has to follow the values of eBatchLoad, eBatchSave and eBatchConvert, because
// SelectProcess compares an index into this table with them. The texts serve as region names and
// as the stored "ProcessType" values too.
const char* const kProcessRadios[] = {"Load", "Save", "Convert"};

// SelectProcess switches this group off for a save and the output group off for a load; a convert
// uses both.
const char* const kInputControls[] = {
    "InputFormatLabel",         "InputFormatList",      "InputDirectoryLabel",   "InputDirectoryText",
    "InputBrowseButton",        "StartAnimationAtZeroButton", "FrameAnimationButton", "OverwriteScalingButton",
};
const char* const kOutputControls[] = {
    "OutputFormat", "OutputFormatList", "OutputDirectoryLabel", "OutputDirectoryText", "OutputBrowseButton",
};
const char* const kSkeletonControls[] = {"SkeletonFile", "SkeletonFileText", "SkeletonBrowseButton"};

// Format indexes travel in the lists' references.
void* FormatReference(int format) { return reinterpret_cast<void*>(static_cast<intptr_t>(format)); }
int FormatOf(void* reference) { return static_cast<int>(reinterpret_cast<intptr_t>(reference)); }

// A view of the type in a new region of the layout, at a place in pixels from the layout's left
// and top; a width of 0 spans the layout.
template <typename T>
T* Place(KtLayout& layout, const char* region, const char* caption, int x, int y, int width, int height)
{
    // The region name becomes the view's name as well, and Button, CheckBox, Radio, List and Field
    // find the control by it later. The view is returned so that a tab, panel or group box can
    // serve as the layout of further controls.
    auto* view = new T(region);
    view->SetCaption(caption);
    const KtAttach right = width > 0 ? KtSize(width) : KtFromEnd(0);
    layout.AddRegion(region, KtFromStart(x), KtFromStart(y), right, KtSize(height));
    layout.AddView(region, view);
    return view;
}

// The text of the chosen item; empty when none is chosen.
const char* ChosenText(const KtComboBox* list)
{
    // With nothing chosen the item has no text, and the empty string lets SaveSettings store a
    // value all the same.
    const char* text = list->GetItem(list->GetItemIndex());
    return text ? text : "";
}

// The batch asks through the host's message boxes.
int AskUser(const char* title, const char* text, const char* button1, const char* button2, const char* button3,
            int value)
{
    // Fits the seven-argument message box to the six-argument callback that StartClicked hands to
    // the batch.
    return KtDisplayMessage(title, text, button1, button2, button3, value, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// BatchLayout

BatchLayout::BatchLayout() : mLayout("BatchLayout")
{
    // The controls are nested: the page control fills the layout, the tab sits in it, and the tab
    // holds the controls, with the panel and its group box to the right. Positions count from the
    // enclosing layout, so "Load" at 10, 16 is measured from the group box and not from the tab.
    auto* pages = new KtPageControl("PageControl");
    mLayout.AddRegion("PageControl", KtFromStart(0), KtFromStart(0), KtFromEnd(0), KtFromEnd(0));
    mLayout.AddView("PageControl", pages);
    KtTabSheet* tab = Place<KtTabSheet>(*pages, "BatchSettingsTab", "Batch Settings", 0, 0, 0, 403);
    Place<KtStatic>(*tab, "CharacterLabel", "Character :", 16, 19, 55, 13);
    Place<KtComboBox>(*tab, "CharacterList", "<No Input Format>", 116, 16, 200, 18);
    Place<KtStatic>(*tab, "InputFormatLabel", "Input Format :", 16, 55, 70, 13);
    Place<KtComboBox>(*tab, "InputFormatList", "<No Input Format>", 116, 52, 200, 18);
    Place<KtStatic>(*tab, "InputDirectoryLabel", "Input Directory :", 16, 81, 80, 13);
    Place<KtTextField>(*tab, "InputDirectoryText", "", 116, 78, 170, 18);
    Place<KtButton>(*tab, "InputBrowseButton", "...", 291, 78, 25, 18);
    Place<KtCheckBox>(*tab, "StartAnimationAtZeroButton", "Start Animation At 0", 116, 104, 173, 18);
    Place<KtCheckBox>(*tab, "FrameAnimationButton", "Frame Animation", 116, 130, 173, 18);
    Place<KtCheckBox>(*tab, "OverwriteScalingButton", "Import Scaling", 116, 156, 173, 18);
    Place<KtCheckBox>(*tab, "KeepDummyBonesButton", "Keep Dummy Bones", 116, 182, 173, 18);
    Place<KtStatic>(*tab, "OutputFormat", "Output Format :", 16, 224, 78, 13);
    Place<KtComboBox>(*tab, "OutputFormatList", "<No Output Format>", 116, 220, 200, 18);
    Place<KtStatic>(*tab, "OutputDirectoryLabel", "Output Directory :", 16, 249, 88, 13);
    Place<KtTextField>(*tab, "OutputDirectoryText", "", 116, 246, 170, 18);
    Place<KtButton>(*tab, "OutputBrowseButton", "...", 291, 246, 25, 18);
    Place<KtStatic>(*tab, "SkeletonFile", "Skeleton File :", 16, 275, 67, 13);
    Place<KtTextField>(*tab, "SkeletonFileText", "", 116, 272, 170, 18);
    Place<KtButton>(*tab, "SkeletonBrowseButton", "...", 291, 272, 25, 18);
    Place<KtCheckBox>(*tab, "WriteRateButton", "Write Frame Rate", 116, 298, 173, 18);
    Place<KtCheckBox>(*tab, "WriteTranslationButton", "Write Translation", 116, 324, 173, 18);
    KtPanel* panel = Place<KtPanel>(*tab, "ActionTypeRegion", "", 336, 10, 180, 274);
    KtGroupBox* group = Place<KtGroupBox>(*panel, "KtGroupBox1", "Process Type", 10, 10, 160, 96);
    Place<KtRadioButton>(*group, "Load", "Load ", 10, 16, 80, 18);
    Place<KtRadioButton>(*group, "Save", "Save ", 10, 42, 80, 18);
    Place<KtRadioButton>(*group, "Convert", "Convert", 10, 68, 100, 18);
    Place<KtCheckBox>(*panel, "PlotToCharacter", "Plot To Character Skeleton", 9, 128, 160, 18);
    Place<KtCheckBox>(*panel, "PlotToControlSet", "Plot To Control Rig", 9, 154, 160, 18);
    Place<KtCheckBox>(*panel, "UseSingleTake", "Use Single Take", 9, 180, 160, 18);
    Place<KtCheckBox>(*panel, "UseBatchSuffix", "Use Batch Suffix", 9, 206, 160, 18);
    Place<KtCheckBox>(*panel, "KeepCharacterConstraint", "Keep Character Constraint", 9, 232, 160, 18);
    Place<KtButton>(*tab, "PlotOptionsButton", "Plot Options", 336, 298, 180, 18);
    Place<KtButton>(*tab, "StartButton", "Start", 336, 324, 180, 18);
    // Typing is turned off so that a choice comes from the items, whose references carry the
    // character or the format.
    for (const char* region : {"CharacterList", "InputFormatList", "OutputFormatList"})
        List(region)->SetEditable(false);

    // Registered once the controls are placed, because the callback refills "CharacterList". The
    // destructor has to unregister the same function and pointer pair.
    KCharacter_GetBaseManager()->RefreshRegister(&BatchLayout::CharacterRefresh, this);

    // Plotting starts from the host's current curve settings, except that it covers one take and
    // keeps translation on the root. The plot options window can replace the whole set later.
    mPlotOptions.mPlotAllTakes = false;
    mPlotOptions.mPlotOnFrame = KFCURVE_GetPlotOnFrame();
    mPlotOptions.mPlotPeriod = KFCURVE_GetPlotPeriod();
    mPlotOptions.mRotationFilter = KFCURVE_GetRotationFilterToApply();
    mPlotOptions.mUseConstantKeyReducer = KFCURVE_GetUseConstantKeyReducer();
    mPlotOptions.mPlotTranslationOnRootOnly = true;
    mPlotOptions.mPreciseTimeDiscontinuities = KFCURVE_GetPreciseTimeDiscontinuities();
}

BatchLayout::~BatchLayout()
{
    // Runs in the destructor's body, while the layout member and its controls still exist to be
    // read.
    SaveSettings();
    // Without this the manager would go on calling back with a pointer to a destroyed layout.
    KCharacter_GetBaseManager()->RefreshUnregister(&BatchLayout::CharacterRefresh, this);
}

KtButton* BatchLayout::Button(const char* region) const { return mLayout.Find<KtButton>(region); }
KtCheckBox* BatchLayout::CheckBox(const char* region) const { return mLayout.Find<KtCheckBox>(region); }
KtRadioButton* BatchLayout::Radio(const char* region) const { return mLayout.Find<KtRadioButton>(region); }
KtComboBox* BatchLayout::List(const char* region) const { return mLayout.Find<KtComboBox>(region); }
KtTextField* BatchLayout::Field(const char* region) const { return mLayout.Find<KtTextField>(region); }

bool BatchLayout::BuildUI()
{
    // Convert is the process when no known "ProcessType" is stored. The two plot boxes are
    // switched off to match, until LoadSettings ends by selecting the real process.
    Radio("Convert")->SetChecked(true);
    CheckBox("PlotToCharacter")->SetEnabled(false);
    CheckBox("PlotToControlSet")->SetEnabled(false);
    // There is no earlier choice on the first fill, so the host's current character is
    // preselected; a stored character found by LoadSettings replaces it.
    FillCharacterList(true);
    KtComboBox* input = List("InputFormatList");
    for (int format = 0; format < eBatchFormatCount; ++format)
        input->AddItem(KCharacterBatch::mBatchFileFormatName[format], FormatReference(format));
    input->SetItemIndex(0);
    KtComboBox* output = List("OutputFormatList");
    // Four formats are offered for output, so an item's position in this list is not its format.
    // The reference has to be read to get the format, as SelectedFormat does.
    for (int format : {eBatchFormatAMC, eBatchFormatBVH, eBatchFormatHTR, eBatchFormatZEL})
        output->AddItem(KCharacterBatch::mBatchFileFormatName[format], FormatReference(format));
    output->SetItemIndex(0);
    // Needs the filled lists, since it picks items from them. It also comes before the callbacks
    // are attached, so restoring many controls does not run the handlers on a half-restored
    // window; it applies the process rules itself at the end.
    LoadSettings();

    input->mOnChange = [this] { UpdateControlStates(); };
    output->mOnChange = [this] { UpdateControlStates(); };
    Button("InputBrowseButton")->mOnClick = [this] { BrowseFolder("Input Directory", "InputDirectoryText"); };
    Button("OutputBrowseButton")->mOnClick = [this] { BrowseFolder("Output Directory", "OutputDirectoryText"); };
    Button("SkeletonBrowseButton")->mOnClick = [this] { BrowseSkeleton(); };
    Radio("Load")->mOnChange = [this] { SelectLoad(); };
    Radio("Save")->mOnChange = [this] { SelectSave(); };
    Radio("Convert")->mOnChange = [this] { SelectConvert(); };
    KtCheckBox* skeleton = CheckBox("PlotToCharacter");
    KtCheckBox* rig = CheckBox("PlotToControlSet");
    // The two plot targets exclude each other, and the box just checked wins. If clearing the
    // other box runs its handler, that one sees a single checked box and does nothing. The
    // pointers are captured by value because the locals end with BuildUI.
    skeleton->mOnChange = [skeleton, rig] {
        if (skeleton->GetChecked() && rig->GetChecked())
            rig->SetChecked(false);
    };
    rig->mOnChange = [skeleton, rig] {
        if (skeleton->GetChecked() && rig->GetChecked())
            skeleton->SetChecked(false);
    };
    Button("PlotOptionsButton")->mOnClick = [this] { ShowPlotOptions(); };
    Button("StartButton")->mOnClick = [this] { StartClicked(); };
    return true;
}

void BatchLayout::CharacterRefresh(void* layout, int flags)
{
    // Only bits 0 and 2 lead to a refill: flags of 4 refill the list, flags of 2 do not. False
    // keeps the user's choice instead of jumping to the host's current character.
    if (layout && (flags & 0x5) != 0)
        static_cast<BatchLayout*>(layout)->FillCharacterList(false);
}

void BatchLayout::FillCharacterList(bool useCurrent)
{
    KtComboBox* list = List("CharacterList");
    // Read before ClearItems, which drops the references. The pointer is only compared with the
    // new items and not followed, so a character that has since gone from the scene does no harm
    // here.
    const void* chosen = useCurrent ? KCharacter_GetBaseManager()->GetCurrentCharacter()
                                    : list->GetItemReference(list->GetItemIndex());
    list->ClearItems();
    KEntityScene* main = KEntity_GetMain();
    for (int i = 0; i < main->GetCount(KCharacter::ClassId); ++i) {
        KObject* character = main->Get(i, KCharacter::ClassId);
        list->AddItem(character->GetObjectLabelName().Buffer(), character);
    }
    // Comes last, after the characters. Its null reference is what the search below matches when
    // the remembered choice is null, for instance when the host has no current character.
    list->AddItem(kNoSelection, nullptr);
    list->SetItemIndex(list->FindItemReference(chosen));
}

int BatchLayout::SelectedFormat(const char* region) const
{
    const KtComboBox* list = List(region);
    // The index is tested first because format 0 travels as a null reference, so the reference
    // alone could not tell it from no choice. The result is -1 when nothing is chosen.
    return list->GetItemIndex() < 0 ? -1 : FormatOf(list->GetItemReference(list->GetItemIndex()));
}

void BatchLayout::UpdateControlStates()
{
    const int in = SelectedFormat("InputFormatList");
    const int out = SelectedFormat("OutputFormatList");
    const bool load = Radio("Load")->GetChecked();
    const bool save = Radio("Save")->GetChecked();
    const bool convert = Radio("Convert")->GetChecked();
    const bool inAmc = in == eBatchFormatAMC;
    const bool outAmc = out == eBatchFormatAMC;
    // The skeleton file matters as soon as AMC is on a side the process uses. Converting AMC to
    // BVH enables the skeleton controls, "Keep Dummy Bones" and "Write Translation", but not
    // "Write Frame Rate", which needs AMC as the output.
    const bool skeleton = (load && inAmc) || (save && outAmc) || (convert && (inAmc || outAmc));
    for (const char* region : kSkeletonControls)
        FindControl(region)->SetEnabled(skeleton);
    FindControl("KeepDummyBonesButton")->SetEnabled(inAmc && (load || convert));
    FindControl("WriteRateButton")->SetEnabled(outAmc && (save || convert));
    FindControl("WriteTranslationButton")->SetEnabled((outAmc || out == eBatchFormatBVH) && (save || convert));
    // This one depends on the output format alone, whatever the process.
    FindControl("KeepCharacterConstraint")->SetEnabled(out == eBatchFormatZEL);
    FindControl("OverwriteScalingButton")->SetEnabled(in == eBatchFormatZEL);
}

void BatchLayout::SelectProcess(int process)
{
    // Unchecks the other two radios but does not check its own. The caller must have that one
    // checked already, as UpdateControlStates reads the radios and not the process argument.
    for (int i = 0; i < 3; ++i) {
        if (i != process)
            Radio(kProcessRadios[i])->SetChecked(false);
    }
    const bool load = process == eBatchLoad;
    const bool save = process == eBatchSave;
    CheckBox("PlotToCharacter")->SetEnabled(load);
    KtCheckBox* rig = CheckBox("PlotToControlSet");
    // A convert has no use for the rig, so the box is both disabled and cleared; StartClicked
    // reads the check mark without asking whether the box is enabled.
    rig->SetEnabled(!(process == eBatchConvert));
    if (process == eBatchConvert)
        rig->SetChecked(false);
    // One box serves two meanings: for a load it plots to the rig, for a save it reads from it.
    // Both reach the batch as mPlotToControlRig.
    rig->SetCaption(save ? "Save From Control Rig" : "Plot To Control Rig");
    KtCheckBox* single = CheckBox("UseSingleTake");
    single->SetEnabled(process == eBatchConvert);
    // Cleared for the same reason as the rig box: a mark left on a disabled box would still be
    // passed to the batch.
    if (process != eBatchConvert)
        single->SetChecked(false);
    for (const char* region : kInputControls)
        FindControl(region)->SetEnabled(!save);
    for (const char* region : kOutputControls)
        FindControl(region)->SetEnabled(!load);
    // Has to follow the group loops, as it narrows what they enable. Loading AMC first enables
    // "Import Scaling" with the input group, and this call then disables it because the input is
    // not the ZEL format.
    UpdateControlStates();
}

void BatchLayout::SelectLoad() { SelectProcess(eBatchLoad); }
void BatchLayout::SelectSave() { SelectProcess(eBatchSave); }
void BatchLayout::SelectConvert() { SelectProcess(eBatchConvert); }

void BatchLayout::BrowseFolder(const char* title, const char* field)
{
    KtDirectoryPopup* popup = KtDirectoryPopupCreate();
    popup->SetCaption(title);
    // The pop-up opens at the folder now in the field. Cancelling leaves the text as it was, and
    // the pop-up is destroyed in both cases.
    popup->SetPath(Field(field)->GetText().Buffer());
    if (popup->Show())
        Field(field)->SetText(popup->GetPath().Buffer());
    popup->Destroy();
}

void BatchLayout::BrowseSkeleton()
{
    KtTextField* field = Field("SkeletonFileText");
    KtFilePopup* popup = KtFilePopupCreate();
    popup->SetCaption("Skeleton File");
    popup->AddFilter("*.asf", "*.asf", 0);
    // The current path is split, so the pop-up opens in the skeleton file's folder with its name
    // filled in.
    popup->SetPath(ExtractDirectoryFromFilePath(field->GetText().Buffer()).Buffer());
    popup->SetFileName(ExtractFileName(field->GetText().Buffer(), true).Buffer());
    // The count is tested before file 0 is asked for; a cancel or an empty choice keeps the field.
    if (popup->Show() && popup->GetFileCount() > 0)
        field->SetText(popup->GetFullFileName(0));
    popup->Destroy();
}

void BatchLayout::ShowPlotOptions()
{
    KtPlotPopup* popup = KtPlotPopupCreate();
    popup->SetShowSmartPlot(true);
    popup->SetShowPlotAllTakes(false);
    popup->SetPlotTarget(1);
    const int in = SelectedFormat("InputFormatList");
    // With TRC or C3D input, the choice to plot translation on the root only is not offered.
    if (in == eBatchFormatTRC || in == eBatchFormatC3D)
        popup->SetShowTranslationOnRootOnly(false);
    // A cancelled pop-up changes nothing.
    if (popup->Popup("Plot Options"))
        mPlotOptions = popup->GetPlotOptions();
    popup->Destroy();
}

void BatchLayout::StartClicked()
{
    // The controls are read anew on each start, so the batch gets what the window shows at the
    // click. The options, the batch and its callback setting live on the stack and last until
    // StartBatch returns.
    KBatchOptions options;
    options.mInputFormat = SelectedFormat("InputFormatList");
    options.mOutputFormat = SelectedFormat("OutputFormatList");
    // Convert is taken when neither of the other radios is checked, the same fallback as in
    // SaveSettings and LoadSettings.
    options.mProcessType = Radio("Load")->GetChecked() ? eBatchLoad
                           : Radio("Save")->GetChecked() ? eBatchSave
                                                         : eBatchConvert;
    options.mInputDirectory = Field("InputDirectoryText")->GetText();
    options.mOutputDirectory = Field("OutputDirectoryText")->GetText();
    options.mSkeletonFile = Field("SkeletonFileText")->GetText();
    const KtComboBox* characters = List("CharacterList");
    // The reference is the character pointer stored by FillCharacterList, and null for the "<No
    // Selection>" entry. The cast relies on that list holding nothing but characters.
    options.mCharacter = static_cast<KCharacter*>(characters->GetItemReference(characters->GetItemIndex()));
    options.mStartAnimationAtZero = CheckBox("StartAnimationAtZeroButton")->GetChecked();
    options.mFrameAnimation = CheckBox("FrameAnimationButton")->GetChecked();
    options.mOverwriteScaling = CheckBox("OverwriteScalingButton")->GetChecked();
    options.mKeepDummyBones = CheckBox("KeepDummyBonesButton")->GetChecked();
    options.mWriteFrameRate = CheckBox("WriteRateButton")->GetChecked();
    options.mWriteTranslation = CheckBox("WriteTranslationButton")->GetChecked();
    options.mPlotToCharacterSkeleton = CheckBox("PlotToCharacter")->GetChecked();
    options.mPlotToControlRig = CheckBox("PlotToControlSet")->GetChecked();
    options.mUseSingleTake = CheckBox("UseSingleTake")->GetChecked();
    options.mUseBatchSuffix = CheckBox("UseBatchSuffix")->GetChecked();
    options.mKeepCharacterConstraint = CheckBox("KeepCharacterConstraint")->GetChecked();
    options.mTakeConflictMode = 2;
    options.mBatchTakeMode = 2;
    options.mMessageCallback = &AskUser;
    KCharacterBatch batch;
    // Both sets of options are handed over before StartBatch, and by address. The plot options are
    // the member itself, so choices made in the plot options window apply to later starts too.
    batch.SetBatchOptions(&options);
    batch.SetPlotOptions(&mPlotOptions);
    batch.StartBatch();
}

void BatchLayout::LoadSettings()
{
    const KConfigFile config(kConfigFile, false);
    // A missing key reads as empty text, which the checks below treat as nothing remembered.
    auto stored = [&](const char* key) { return std::string(config.Get(kSection, key, "").Buffer()); };
    // Formats are stored by file extension and turned back into an index here. An extension that
    // no format has, or a format that this list does not offer, leaves the item chosen by BuildUI.
    auto select = [&](const char* region, const std::string& value) {
        for (int format = 0; format < eBatchFormatCount; ++format) {
            if (value != KCharacterBatch::mBatchFileFormatExt[format])
                continue;
            KtComboBox* list = List(region);
            const int index = list->FindItemReference(FormatReference(format));
            if (index >= 0)
                list->SetItemIndex(index);
        }
    };

    KtComboBox* characters = List("CharacterList");
    // Characters are remembered by label, since pointers mean nothing in another session. When no
    // item has the label, the host's current character stays chosen.
    const int character = characters->FindItem(stored("Character").c_str());
    if (character >= 0)
        characters->SetItemIndex(character);
    select("InputFormatList", stored("InputFormat"));
    const std::string input = stored("InputDirectory");
    // A folder that no longer exists is not put back, so the field stays empty; the output folder
    // and the skeleton file follow the same rule.
    if (!input.empty() && KDirectoryExist(input.c_str()))
        Field("InputDirectoryText")->SetText(input.c_str());
    select("OutputFormatList", stored("OutputFormat"));
    const std::string output = stored("OutputDirectory");
    if (!output.empty() && KDirectoryExist(output.c_str()))
        Field("OutputDirectoryText")->SetText(output.c_str());
    const std::string skeleton = stored("SkeletonFile");
    if (!skeleton.empty() && FileExist(skeleton.c_str()))
        Field("SkeletonFileText")->SetText(skeleton.c_str());
    const std::string process = stored("ProcessType");
    for (const char* radio : kProcessRadios) {
        // The comparison is exact. Text that matches no radio leaves Convert checked, as BuildUI
        // set it.
        if (process == radio) {
            for (const char* other : kProcessRadios)
                Radio(other)->SetChecked(other == radio);
        }
    }
    for (const auto& box : kStoredBoxes) {
        const std::string value = stored(box.mKey);
        // Any other text, a missing key included, keeps the box as it was built.
        if (value == "Yes" || value == "No")
            CheckBox(box.mRegion)->SetChecked(value == "Yes");
    }
    // Comes after the boxes are restored, because selecting a process also clears boxes that do
    // not fit it. A stored "Convert" with "PlotToControlRig" at "Yes" ends with that box unchecked
    // and disabled.
    if (Radio("Load")->GetChecked())
        SelectLoad();
    else if (Radio("Save")->GetChecked())
        SelectSave();
    else
        SelectConvert();
}

void BatchLayout::SaveSettings()
{
    KConfigFile config(kConfigFile, true);
    // Stores the visible label, or "<No Selection>" when that entry is chosen, which LoadSettings
    // then finds like any other item.
    config.Set(kSection, "Character", ChosenText(List("CharacterList")));
    const int in = SelectedFormat("InputFormatList");
    const int out = SelectedFormat("OutputFormatList");
    // The extension is stored rather than the index, so the setting does not depend on the order
    // of the formats. The test keeps -1, no choice, from being used as an index.
    config.Set(kSection, "InputFormat", in >= 0 ? KCharacterBatch::mBatchFileFormatExt[in] : "");
    config.Set(kSection, "InputDirectory", Field("InputDirectoryText")->GetText().Buffer());
    config.Set(kSection, "OutputFormat", out >= 0 ? KCharacterBatch::mBatchFileFormatExt[out] : "");
    config.Set(kSection, "OutputDirectory", Field("OutputDirectoryText")->GetText().Buffer());
    config.Set(kSection, "SkeletonFile", Field("SkeletonFileText")->GetText().Buffer());
    // These texts must equal the kProcessRadios entries, since LoadSettings compares against them.
    const char* process = Radio("Load")->GetChecked() ? "Load" : Radio("Save")->GetChecked() ? "Save" : "Convert";
    config.Set(kSection, "ProcessType", process);
    for (const auto& box : kStoredBoxes)
        config.Set(kSection, box.mKey, CheckBox(box.mRegion)->GetChecked() ? "Yes" : "No");
}

// ---------------------------------------------------------------------------------------------
// ToolBatch

ToolBatch::ToolBatch() : mLayout(new BatchLayout)
{
    // Called once, right after construction: it appends the format items to the lists, so a second
    // call would double them.
    mLayout->BuildUI();
    // Leaves room for the whole tab, which is 403 high and whose rightmost controls end at 516
    // (336 plus 180).
    SetStartSize(540, 406);
    SetMinSize(200, 200);
}

// Deleting the layout is also what saves the settings, through its destructor; a tool that is
// never destroyed remembers nothing.
ToolBatch::~ToolBatch() { delete mLayout; }

IObject* ToolBatch::IQuery(int interfaceId, int reserved)
{
    // The tool answers for ids 0 and 2 itself and passes 100000 and 100010 on to the layout. Other
    // ids go to the base class.
    switch (interfaceId) {
    case 0:
    case 2:
        return this;
    case 100000:
        return mLayout->IQuery(100000, 0);
    case 100010:
        return mLayout->IQuery(100010, 1);
    default:
        return KTool::IQuery(interfaceId, reserved);
    }
}

// The tool has to come from new, and nothing may use it after this call.
void ToolBatch::Destroy() { delete this; }
