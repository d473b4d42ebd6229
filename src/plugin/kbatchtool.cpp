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

const char* const kConfigFile = "@Application.txt";
const char* const kSection = "BatchTool";
const char* const kNoSelection = "<No Selection>";

// The check boxes that are remembered, by region and key.
const struct
{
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

const char* const kProcessRadios[] = {"Load", "Save", "Convert"};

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

// The batch asks through the host's message boxes.
int AskUser(const char* title, const char* text, const char* button1, const char* button2, const char* button3,
            int value)
{
    return KtDisplayMessage(title, text, button1, button2, button3, value, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// BatchLayout

BatchLayout::BatchLayout()
{
    KtRegions& r = mRegions;
    r.Add<KtPageControl>("", "PageControl", "", 0, 0, 540, 403);
    r.Add<KtTabSheet>("PageControl", "BatchSettingsTab", "Batch Settings", 0, 0, 540, 403);
    const char* tab = "BatchSettingsTab";
    r.Add<KtStaticText>(tab, "CharacterLabel", "Character :", 16, 19, 55, 13);
    r.Add<KtList>(tab, "CharacterList", "<No Input Format>", 116, 16, 200, 18);
    r.Add<KtStaticText>(tab, "InputFormatLabel", "Input Format :", 16, 55, 70, 13);
    r.Add<KtList>(tab, "InputFormatList", "<No Input Format>", 116, 52, 200, 18);
    r.Add<KtStaticText>(tab, "InputDirectoryLabel", "Input Directory :", 16, 81, 80, 13);
    r.Add<KtTextField>(tab, "InputDirectoryText", "", 116, 78, 170, 18);
    r.Add<KtButton>(tab, "InputBrowseButton", "...", 291, 78, 25, 18);
    r.Add<KtCheckBox>(tab, "StartAnimationAtZeroButton", "Start Animation At 0", 116, 104, 173, 18);
    r.Add<KtCheckBox>(tab, "FrameAnimationButton", "Frame Animation", 116, 130, 173, 18);
    r.Add<KtCheckBox>(tab, "OverwriteScalingButton", "Import Scaling", 116, 156, 173, 18);
    r.Add<KtCheckBox>(tab, "KeepDummyBonesButton", "Keep Dummy Bones", 116, 182, 173, 18);
    r.Add<KtStaticText>(tab, "OutputFormat", "Output Format :", 16, 224, 78, 13);
    r.Add<KtList>(tab, "OutputFormatList", "<No Output Format>", 116, 220, 200, 18);
    r.Add<KtStaticText>(tab, "OutputDirectoryLabel", "Output Directory :", 16, 249, 88, 13);
    r.Add<KtTextField>(tab, "OutputDirectoryText", "", 116, 246, 170, 18);
    r.Add<KtButton>(tab, "OutputBrowseButton", "...", 291, 246, 25, 18);
    r.Add<KtStaticText>(tab, "SkeletonFile", "Skeleton File :", 16, 275, 67, 13);
    r.Add<KtTextField>(tab, "SkeletonFileText", "", 116, 272, 170, 18);
    r.Add<KtButton>(tab, "SkeletonBrowseButton", "...", 291, 272, 25, 18);
    r.Add<KtCheckBox>(tab, "WriteRateButton", "Write Frame Rate", 116, 298, 173, 18);
    r.Add<KtCheckBox>(tab, "WriteTranslationButton", "Write Translation", 116, 324, 173, 18);
    r.Add<KtPanel>(tab, "ActionTypeRegion", "", 336, 10, 180, 274);
    const char* panel = "ActionTypeRegion";
    r.Add<KtGroupBox>(panel, "KtGroupBox1", "Process Type", 10, 10, 160, 96);
    r.Add<KtRadioButton>("KtGroupBox1", "Load", "Load ", 10, 16, 80, 18);
    r.Add<KtRadioButton>("KtGroupBox1", "Save", "Save ", 10, 42, 80, 18);
    r.Add<KtRadioButton>("KtGroupBox1", "Convert", "Convert", 10, 68, 100, 18);
    r.Add<KtCheckBox>(panel, "PlotToCharacter", "Plot To Character Skeleton", 9, 128, 160, 18);
    r.Add<KtCheckBox>(panel, "PlotToControlSet", "Plot To Control Rig", 9, 154, 160, 18);
    r.Add<KtCheckBox>(panel, "UseSingleTake", "Use Single Take", 9, 180, 160, 18);
    r.Add<KtCheckBox>(panel, "UseBatchSuffix", "Use Batch Suffix", 9, 206, 160, 18);
    r.Add<KtCheckBox>(panel, "KeepCharacterConstraint", "Keep Character Constraint", 9, 232, 160, 18);
    r.Add<KtButton>(tab, "PlotOptionsButton", "Plot Options", 336, 298, 180, 18);
    r.Add<KtButton>(tab, "StartButton", "Start", 336, 324, 180, 18);

    KCharacter_GetBaseManager()->RefreshRegister(&BatchLayout::CharacterRefresh, this);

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
    SaveSettings();
    KCharacter_GetBaseManager()->RefreshUnregister(&BatchLayout::CharacterRefresh, this);
}

KtCheckBox* BatchLayout::CheckBox(const char* region) const { return dynamic_cast<KtCheckBox*>(FindControl(region)); }
KtList* BatchLayout::List(const char* region) const { return dynamic_cast<KtList*>(FindControl(region)); }
KtTextField* BatchLayout::Field(const char* region) const { return dynamic_cast<KtTextField*>(FindControl(region)); }

bool BatchLayout::BuildUI()
{
    CheckBox("Convert")->SetChecked(true);
    CheckBox("PlotToCharacter")->SetEnabled(false);
    CheckBox("PlotToControlSet")->SetEnabled(false);
    FillCharacterList(true);
    KtList* input = List("InputFormatList");
    for (int format = 0; format < eBatchFormatCount; ++format)
        input->Add(KCharacterBatch::mBatchFileFormatName[format], FormatReference(format));
    input->SetSelected(0);
    KtList* output = List("OutputFormatList");
    for (int format : {eBatchFormatAMC, eBatchFormatBVH, eBatchFormatHTR, eBatchFormatZEL})
        output->Add(KCharacterBatch::mBatchFileFormatName[format], FormatReference(format));
    output->SetSelected(0);
    LoadSettings();

    input->OnChange = [this] { UpdateControlStates(); };
    output->OnChange = [this] { UpdateControlStates(); };
    static_cast<KtButton*>(FindControl("InputBrowseButton"))->OnClick = [this] {
        BrowseFolder("Input Directory", "InputDirectoryText");
    };
    static_cast<KtButton*>(FindControl("OutputBrowseButton"))->OnClick = [this] {
        BrowseFolder("Output Directory", "OutputDirectoryText");
    };
    static_cast<KtButton*>(FindControl("SkeletonBrowseButton"))->OnClick = [this] { BrowseSkeleton(); };
    CheckBox("Load")->OnClick = [this] { SelectLoad(); };
    CheckBox("Save")->OnClick = [this] { SelectSave(); };
    CheckBox("Convert")->OnClick = [this] { SelectConvert(); };
    KtCheckBox* skeleton = CheckBox("PlotToCharacter");
    KtCheckBox* rig = CheckBox("PlotToControlSet");
    skeleton->OnClick = [skeleton, rig] {
        if (skeleton->IsChecked() && rig->IsChecked())
            rig->SetChecked(false);
    };
    rig->OnClick = [skeleton, rig] {
        if (skeleton->IsChecked() && rig->IsChecked())
            skeleton->SetChecked(false);
    };
    static_cast<KtButton*>(FindControl("PlotOptionsButton"))->OnClick = [this] { ShowPlotOptions(); };
    static_cast<KtButton*>(FindControl("StartButton"))->OnClick = [this] { StartClicked(); };
    return true;
}

void BatchLayout::CharacterRefresh(void* layout, int flags)
{
    if (layout && (flags & 0x5) != 0)
        static_cast<BatchLayout*>(layout)->FillCharacterList(false);
}

void BatchLayout::FillCharacterList(bool useCurrent)
{
    KtList* list = List("CharacterList");
    const void* chosen = useCurrent ? KCharacter_GetBaseManager()->GetCurrentCharacter()
                                    : list->GetReference(list->GetSelected());
    list->Clear();
    KEntityScene* main = KEntity_GetMain();
    for (int i = 0; i < main->GetCount(KCharacter::ClassId); ++i) {
        KObject* character = main->Get(i, KCharacter::ClassId);
        list->Add(character->GetObjectLabelName().Buffer(), character);
    }
    list->Add(kNoSelection, nullptr);
    list->SetSelected(list->FindReference(chosen));
}

int BatchLayout::SelectedFormat(const char* region) const
{
    const KtList* list = List(region);
    return list->GetSelected() < 0 ? -1 : FormatOf(list->GetReference(list->GetSelected()));
}

void BatchLayout::UpdateControlStates()
{
    const int in = SelectedFormat("InputFormatList");
    const int out = SelectedFormat("OutputFormatList");
    const bool load = CheckBox("Load")->IsChecked();
    const bool save = CheckBox("Save")->IsChecked();
    const bool convert = CheckBox("Convert")->IsChecked();
    const bool inAmc = in == eBatchFormatAMC;
    const bool outAmc = out == eBatchFormatAMC;
    const bool skeleton = (load && inAmc) || (save && outAmc) || (convert && (inAmc || outAmc));
    for (const char* region : kSkeletonControls)
        FindControl(region)->SetEnabled(skeleton);
    FindControl("KeepDummyBonesButton")->SetEnabled(inAmc && (load || convert));
    FindControl("WriteRateButton")->SetEnabled(outAmc && (save || convert));
    FindControl("WriteTranslationButton")->SetEnabled((outAmc || out == eBatchFormatBVH) && (save || convert));
    FindControl("KeepCharacterConstraint")->SetEnabled(out == eBatchFormatZEL);
    FindControl("OverwriteScalingButton")->SetEnabled(in == eBatchFormatZEL);
}

void BatchLayout::SelectProcess(int process)
{
    for (int i = 0; i < 3; ++i) {
        if (i != process)
            CheckBox(kProcessRadios[i])->SetChecked(false);
    }
    const bool load = process == eBatchLoad;
    const bool save = process == eBatchSave;
    CheckBox("PlotToCharacter")->SetEnabled(load);
    KtCheckBox* rig = CheckBox("PlotToControlSet");
    rig->SetEnabled(!(process == eBatchConvert));
    if (process == eBatchConvert)
        rig->SetChecked(false);
    rig->SetCaption(save ? "Save From Control Rig" : "Plot To Control Rig");
    KtCheckBox* single = CheckBox("UseSingleTake");
    single->SetEnabled(process == eBatchConvert);
    if (process != eBatchConvert)
        single->SetChecked(false);
    for (const char* region : kInputControls)
        FindControl(region)->SetEnabled(!save);
    for (const char* region : kOutputControls)
        FindControl(region)->SetEnabled(!load);
    UpdateControlStates();
}

void BatchLayout::SelectLoad() { SelectProcess(eBatchLoad); }
void BatchLayout::SelectSave() { SelectProcess(eBatchSave); }
void BatchLayout::SelectConvert() { SelectProcess(eBatchConvert); }

void BatchLayout::BrowseFolder(const char* title, const char* field)
{
    KtDirectoryPopup* popup = KtDirectoryPopupCreate();
    popup->SetCaption(title);
    popup->SetPath(Field(field)->GetText());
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
    popup->SetPath(ExtractDirectoryFromFilePath(field->GetText()).Buffer());
    popup->SetFileName(ExtractFileName(field->GetText(), true).Buffer());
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
    if (in == eBatchFormatTRC || in == eBatchFormatC3D)
        popup->SetShowTranslationOnRootOnly(false);
    // A cancelled pop-up changes nothing.
    if (popup->Popup("Plot Options"))
        mPlotOptions = popup->GetPlotOptions();
    popup->Destroy();
}

void BatchLayout::StartClicked()
{
    KBatchOptions options;
    options.mInputFormat = SelectedFormat("InputFormatList");
    options.mOutputFormat = SelectedFormat("OutputFormatList");
    options.mProcessType = CheckBox("Load")->IsChecked() ? eBatchLoad
                           : CheckBox("Save")->IsChecked() ? eBatchSave
                                                           : eBatchConvert;
    options.mInputDirectory = Field("InputDirectoryText")->GetText();
    options.mOutputDirectory = Field("OutputDirectoryText")->GetText();
    options.mSkeletonFile = Field("SkeletonFileText")->GetText();
    const KtList* characters = List("CharacterList");
    options.mCharacter = static_cast<KCharacter*>(characters->GetReference(characters->GetSelected()));
    options.mStartAnimationAtZero = CheckBox("StartAnimationAtZeroButton")->IsChecked();
    options.mFrameAnimation = CheckBox("FrameAnimationButton")->IsChecked();
    options.mOverwriteScaling = CheckBox("OverwriteScalingButton")->IsChecked();
    options.mKeepDummyBones = CheckBox("KeepDummyBonesButton")->IsChecked();
    options.mWriteFrameRate = CheckBox("WriteRateButton")->IsChecked();
    options.mWriteTranslation = CheckBox("WriteTranslationButton")->IsChecked();
    options.mPlotToCharacterSkeleton = CheckBox("PlotToCharacter")->IsChecked();
    options.mPlotToControlRig = CheckBox("PlotToControlSet")->IsChecked();
    options.mUseSingleTake = CheckBox("UseSingleTake")->IsChecked();
    options.mUseBatchSuffix = CheckBox("UseBatchSuffix")->IsChecked();
    options.mKeepCharacterConstraint = CheckBox("KeepCharacterConstraint")->IsChecked();
    options.mTakeConflictMode = 2;
    options.mBatchTakeMode = 2;
    options.mMessageCallback = &AskUser;
    KCharacterBatch batch;
    batch.SetBatchOptions(&options);
    batch.SetPlotOptions(&mPlotOptions);
    batch.StartBatch();
}

void BatchLayout::LoadSettings()
{
    const KConfigFile config(kConfigFile, false);
    auto stored = [&](const char* key) { return std::string(config.Get(kSection, key, "").Buffer()); };
    auto select = [&](const char* region, const std::string& value) {
        for (int format = 0; format < eBatchFormatCount; ++format) {
            if (value != KCharacterBatch::mBatchFileFormatExt[format])
                continue;
            KtList* list = List(region);
            const int index = list->FindReference(FormatReference(format));
            if (index >= 0)
                list->SetSelected(index);
        }
    };

    KtList* characters = List("CharacterList");
    const int character = characters->FindText(stored("Character").c_str());
    if (character >= 0)
        characters->SetSelected(character);
    select("InputFormatList", stored("InputFormat"));
    const std::string input = stored("InputDirectory");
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
        if (process == radio) {
            for (const char* other : kProcessRadios)
                CheckBox(other)->SetChecked(other == radio);
        }
    }
    for (const auto& box : kStoredBoxes) {
        const std::string value = stored(box.mKey);
        if (value == "Yes" || value == "No")
            CheckBox(box.mRegion)->SetChecked(value == "Yes");
    }
    if (CheckBox("Load")->IsChecked())
        SelectLoad();
    else if (CheckBox("Save")->IsChecked())
        SelectSave();
    else
        SelectConvert();
}

void BatchLayout::SaveSettings()
{
    KConfigFile config(kConfigFile, true);
    const KtList* characters = List("CharacterList");
    config.Set(kSection, "Character", characters->GetText(characters->GetSelected()));
    const int in = SelectedFormat("InputFormatList");
    const int out = SelectedFormat("OutputFormatList");
    config.Set(kSection, "InputFormat", in >= 0 ? KCharacterBatch::mBatchFileFormatExt[in] : "");
    config.Set(kSection, "InputDirectory", Field("InputDirectoryText")->GetText());
    config.Set(kSection, "OutputFormat", out >= 0 ? KCharacterBatch::mBatchFileFormatExt[out] : "");
    config.Set(kSection, "OutputDirectory", Field("OutputDirectoryText")->GetText());
    config.Set(kSection, "SkeletonFile", Field("SkeletonFileText")->GetText());
    const char* process = CheckBox("Load")->IsChecked() ? "Load" : CheckBox("Save")->IsChecked() ? "Save" : "Convert";
    config.Set(kSection, "ProcessType", process);
    for (const auto& box : kStoredBoxes)
        config.Set(kSection, box.mKey, CheckBox(box.mRegion)->IsChecked() ? "Yes" : "No");
}

// ---------------------------------------------------------------------------------------------
// ToolBatch

ToolBatch::ToolBatch() : mLayout(new BatchLayout)
{
    mLayout->BuildUI();
    SetStartSize(540, 406);
    SetMinSize(200, 200);
}

ToolBatch::~ToolBatch() { delete mLayout; }

IObject* ToolBatch::IQuery(int interfaceId, int reserved)
{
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

void ToolBatch::Destroy() { delete this; }
