/*
 * Builds and runs the dialog in which the user sets up a multi-file motion import or export. The
 * constructor fills a column of global and per-format controls and a table of files or takes under
 * an optional "all" row; spread row numbers and mRows indexes are the same. Cell edits go through
 * CellChanged, which keeps start, end, sample count and rate consistent. The values chosen stay in
 * the controls until ApplyToOptions copies them to the KStreamOptions, the stream entries and
 * their SDK settings, then stores the remembered choices. Remembered values must be loaded before
 * the format rows are built, and the table before file names are computed.
 */
#include "plugin/ktformstreamoptions.h"

#include "core/ktime.h"
#include "io/kzeliosettings.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kscene.h"
#include "plugin/host/ktimecontrols.h"
#include "plugin/kmotionstream.h"
#include "plugin/kstreammotion.h"
#include "plugin/zelamtimes.h"
#include "scene/kzeltakeinfo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace sdk = zelsdk_2012_0;

// The flags belong to the class, not to one form. BuildFormatOptions refills them from the first
// entry's kind, and ApplyFormatOptions reads them to decide which properties to write.
bool KtFormStreamOptions::sShown[eFormatOptionCount] = {};

// Read in step with kFormatOptions by the same index, so both tables must keep one order. These
// texts are the stored keys: changing one makes its saved value unfindable and brings back the
// default. They are separate from the captions, as "Dummy Nodes" against "Keep Dummy Bones" shows.
const char* const KtFormStreamOptions::kRememberedKeys[eFormatOptionCount] = {
    "Create Optical Segments", "Create Unused Optical Segments", "Set Occluded To Last Valid Pos",
    "Keep Actor Prefix",       "Create Reference Node",          "Dummy Nodes",
    "Motion Limits",           "BaseT In Offset",                "BaseR In Prerotation",
    "Exact Zero As Occluded",  "Motion Translation",             "Motion Rotation",
    "Motion Scaling",          "Motion FrameRate Used",          "Motion Frame Range",
    "Gaps As Valid Data",      "C3D Real Format",                "From Global Position",
};

namespace {

typedef KtFormStreamOptions Form;

const char kHistoryFile[] = "@History.txt";
const char kRememberedSection[] = "MotionImportOptions";
// Export reads the take name from this property for headings and file names; import writes the
// chosen target take to it.
const char kCurrentTakeName[] = "Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name";
// Added to the list text alone. Row::newTakeName holds the bare name, so the suffix does not end
// up in a take name.
const char kNewSuffix[] = " (new)";

// Ties one boolean SDK property to its control, its captions for the two directions and its
// default.
struct FormatOption
{
    // Serves both as the name given to the control and as the key by which Find gets it back when
    // the form is applied.
    const char* mControl;
    // The last part of the property name; KMotionOptionPaths turns it into the full path for the
    // settings at hand.
    const char* mIOOption;
    const char* mImportCaption;
    const char* mExportCaption;
    // Used when the history file has no value. For the two list options true means the first
    // entry, so positions start as "Global" and the C3D format as "Integer".
    bool mDefault;
};

// Indexed by EFormatOption. The two lists get a label of their own.
const FormatOption kFormatOptions[Form::eFormatOptionCount] = {
    {"CreateOptSegChk", "MotionAsOpticalSegments", "Create Optical Segments", "Create Optical Segments", true},
    {"CreateUnusedOptSegChk", "MOTION_UNUSED_SEGMENTS", "Create Unused Optical Segments",
     "Export Unused Optical Segments", true},
    {"SetOccludedToLastValidPositionChk", "MotionSetOccludedToLastValidPos", "Set Occlusion To Last Valid Position",
     "Set Occlusion To Last Valid Position", false},
    {"KeepActorPrefixChk", "MotionActorPrefix", "Keep Actor Prefix", "Keep Actor Prefix", true},
    {"CreateRefNodeChk", "MotionCreateReferenceNode", "Create Reference Node", "Create Reference Node", true},
    {"ImportDummyNodesChk", "MotionDummyNodes", "Keep Dummy Bones", "Keep Dummy Bones", true},
    {"ImportLimitsChk", "MotionLimits", "Set Limits", "Set Limits", true},
    {"SetBaseTChk", "MotionBaseTInOffset", "Base Translation on Rotation Offset",
     "Base Translation on Rotation Offset", true},
    {"SetBaseRChk", "MotionBaseRInPrerotation", "Base Rotation on Pre Rotation", "Base Rotation on Pre Rotation",
     true},
    {"MarkExact0Chk", "MotionExactZeroAsOccluded", "Mark Exact 0 As Occluded", "Mark Exact 0 As Occluded", true},
    {"ReadTChk", "MotionTranslation", "Read Translation", "Write Translation", true},
    {"ReadRChk", "MOTION_ROTATION", "Read Rotation", "Write Rotation", true},
    {"ReadSChk", "MOTION_SCALING", "Read Scaling", "Write Scaling", true},
    {"WriteFrameRateChk", "MotionFrameRateUsed", "Write Frame Rate", "Write Frame Rate", true},
    {"WriteFrameRangeChk", "MotionFrameRange", "Write Frame Range", "Write Frame Range", true},
    {"MarkGapsAsValidChk", "MotionGapsAsValidData", "Mark Gaps As Valid Data", "Mark Gaps As Valid Data", false},
    {"C3DFormatList", "MotionC3DRealFormat", "Format :", "Format :", false},
    {"GlobalPositionList", "MotionFromGlobalPosition", "Position :", "Position :", true},
};

// The order in which shown options are laid out.
const Form::EFormatOption kBuildOrder[] = {
    Form::eFromGlobalPosition, Form::eCreateReferenceNode,     Form::eDummyNodes,
    Form::eMotionLimits,       Form::eBaseTInOffset,           Form::eBaseRInPrerotation,
    Form::eCreateOpticalSegments, Form::eCreateUnusedOpticalSegments, Form::eExactZeroAsOccluded,
    Form::eSetOccludedToLastValidPos, Form::eGapsAsValidData,  Form::eC3DRealFormat,
    Form::eMotionTranslation,  Form::eMotionRotation,          Form::eMotionScaling,
    Form::eKeepActorPrefix,    Form::eFrameRateUsed,           Form::eFrameRange,
};

// Indexed by EStreamModelSelection, not by list position: the import lists show the modes in
// another order and translate through mCreateModes and mMergeModes.
const char* const kImportModeTexts[kSelectionModeCount] = {
    "In Separate Hierarchies", "In Same Hierarchy", "In Selected Models Only", "In Selected Model and Children",
    "In Prefix Group",         "In Selected Hierarchy", "In All Models",
};
// The first two texts stay empty because the export list starts at kSelectionSelectedModelsOnly;
// the blanks keep the index equal to the mode.
const char* const kExportModeTexts[kSelectionModeCount] = {
    "", "", "Selected Models Only", "Selected Model and Children", "Prefix Group", "Hierarchy", "All Models",
};

// Decides which options apply to a file kind in one direction. The order inside these lists has no
// effect on the form, since the result is turned into flags and kBuildOrder sets the layout.
std::vector<Form::EFormatOption> ShownOptions(int kind, bool isExport)
{
    switch (kind) {
    case kMotionFileBVH:
        if (isExport)
            return {Form::eFromGlobalPosition, Form::eMotionTranslation};
        return {Form::eCreateReferenceNode};
    case kMotionFileASF:
        if (isExport)
            return {Form::eFromGlobalPosition, Form::eMotionTranslation, Form::eFrameRateUsed, Form::eFrameRange};
        return {Form::eCreateReferenceNode, Form::eDummyNodes, Form::eMotionLimits, Form::eBaseTInOffset,
                Form::eBaseRInPrerotation};
    case kMotionFileHTR:
        if (isExport)
            return {Form::eFromGlobalPosition};
        return {Form::eCreateReferenceNode, Form::eBaseTInOffset, Form::eBaseRInPrerotation};
    case kMotionFileC3D:
        if (isExport)
            return {Form::eCreateUnusedOpticalSegments, Form::eFromGlobalPosition, Form::eGapsAsValidData,
                    Form::eC3DRealFormat};
        return {Form::eCreateOpticalSegments, Form::eCreateUnusedOpticalSegments, Form::eSetOccludedToLastValidPos,
                Form::eKeepActorPrefix};
    case kMotionFileTRC:
        if (isExport)
            return {Form::eCreateUnusedOpticalSegments, Form::eFromGlobalPosition, Form::eGapsAsValidData};
        return {Form::eCreateOpticalSegments, Form::eCreateUnusedOpticalSegments, Form::eSetOccludedToLastValidPos};
    // Other kinds, the native format among them, get no format rows.
    default:
        return {};
    }
}

// A null text gives an empty string.
KString LowerText(const char* text)
{
    std::string lower(text ? text : "");
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return KString(lower.c_str());
}

// Returns the live record inside the SDK settings, so changes made through the reference take
// effect there. The settings must have mIOSettings set.
sdk::KZelIOMotionInfo& MotionInfo(KMotionFileSettings* settings)
{
    sdk::KZelIOMotionInfo& info =
        settings->mImport ? settings->mIOSettings->mImportMotionInfo : settings->mIOSettings->mExportMotionInfo;
    // The record writes its rate under the group of its direction, which only the SDK's
    // readers and writers set otherwise.
    info.mDirection = settings->mImport ? 0 : 1;
    return info;
}

/// The sampling-rate choice of an SDK time mode: 0 "CUSTOM", else the host mode's list place + 1.
int RateChoice(int sdkMode)
{
    // Mode 0 has no place in the host's list, so it maps to the "CUSTOM" entry that BuildTakeList
    // puts in front.
    if (sdkMode == 0)
        return 0;
    const int index = KTime_GetFrameRateStringListIndex(ZelAM_ToHostTimeMode(sdkMode));
    // The added 1 makes room for "CUSTOM": a mode at list place 3 becomes choice 4. A mode the
    // host list lacks has a negative index and falls back to 0, so the numeric rate in the custom
    // column then counts.
    return index >= 0 ? index + 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Building

KtFormStreamOptions::KtFormStreamOptions(bool isExport, KStreamOptions* options, const KMotionStreamEntries& entries,
                                         bool asfFirst, const char* baseName, const char* extension)
    : KtLayout("StreamOptions"), mExport(isExport), mOptions(options), mAsfFirst(asfFirst), mBaseName(baseName),
      mExtension(extension)
{
    for (int i = 0; i < entries.GetCount(); ++i)
        mEntries.push_back(entries[i]);

    // The left column spans 10 to 222 and the table starts at 230, leaving a gap of 8. The table
    // stops 48 above the bottom edge, clear of the buttons, which begin 40 above it.
    AddRegion("GlobalOptionsLayout", KtFromStart(10), KtFromStart(10), KtFromStart(222), KtFromEnd(50));
    AddRegion("SpreadLayout", KtFromStart(230), KtFromStart(10), KtFromEnd(10), KtFromEnd(48));
    AddRegion("ButtonsLayout", KtFromStart(10), KtFromEnd(40), KtFromEnd(10), KtFromEnd(10));
    auto* column = new KtLayout("GlobalOptionsLayout");
    AddView("GlobalOptionsLayout", column);
    auto* spreadLayout = new KtLayout("SpreadLayout");
    AddView("SpreadLayout", spreadLayout);
    spreadLayout->AddRegion("TakesSpread", KtFromStart(5), KtFromStart(5), KtFromEnd(5), KtFromEnd(5));
    mSpread = new KtSpread("TakesSpread");
    spreadLayout->AddView("TakesSpread", mSpread);
    auto* buttons = new KtLayout("ButtonsLayout");
    AddView("ButtonsLayout", buttons);
    // Measured from the right edge: Action runs from 170 to 90 and Cancel from 80 to 0, so both
    // are 80 wide with 10 between them.
    buttons->AddRegion("ActionButton", KtFromEnd(170), KtFromStart(0), KtFromEnd(90), KtFromEnd(0));
    buttons->AddRegion("CancelButton", KtFromEnd(80), KtFromStart(0), KtFromEnd(0), KtFromEnd(0));
    auto* action = new KtButton("ActionButton");
    action->SetCaption(mExport ? "Export" : "Import");
    // The controls are read before the modal loop ends with 0. Cancel ends it with 1 and skips
    // ApplyToOptions, so edits made in the form are dropped.
    action->mOnClick = [this] {
        ApplyToOptions();
        mBoard.EndModal(0);
    };
    auto* cancel = new KtButton("CancelButton");
    cancel->SetCaption("Cancel");
    cancel->mOnClick = [this] { mBoard.EndModal(1); };
    buttons->AddView("ActionButton", action);
    buttons->AddView("CancelButton", cancel);

    if (mExport)
        BuildExportGlobalOptions(*column);
    else
        BuildImportGlobalOptions(*column);
    // Every remembered option is stored again on acceptance: those the form does not show
    // keep what they were.
    LoadRemembered();
    // Must follow LoadRemembered, because the checkboxes and lists take their first state from
    // mRemembered.
    BuildFormatOptions(*column);
    BuildTakeList();
    // Needs the rows and entries that BuildTakeList has just set up, and the prefix and one-take
    // boxes from the global options.
    ComputeExportFileNames();

    if (!mExport) {
        if (auto* segments = Find<KtCheckBox>("CreateOptSegChk")) {
            auto* unused = Find<KtCheckBox>("CreateUnusedOptSegChk");
            // Unused segments can be chosen only while segments are created at all. The second box
            // is checked for null because the two come from separate entries in the option table.
            segments->mOnChange = [segments, unused] {
                if (unused)
                    unused->SetEnabled(segments->GetChecked());
            };
            // Called once by hand so that the enabled state fits the remembered tick before the
            // user touches anything.
            segments->mOnChange();
        }
        // Modes 0 and 1 create models, and 2 to 6 merge into existing ones. This runs after
        // BuildFormatOptions because ChooseSide also switches the reference node checkbox made
        // there.
        ChooseSide(mOptions->modelSelection > 1);
    }

    mBoard.SetCaption(mExport ? "Export Options" : "Import Options");
    mBoard.SetGeometry(10, 100, 1028, 460);
    mBoard.SetButtons(action, cancel);
    // Attached after the table has been filled, so the initial values do not run through the edit
    // rules.
    mSpread->mOnCellChange = [this](int row, int col) { CellChanged(row, col); };
    mSpread->mOnCellMenu = [this](int row, int col) { TakeMenu(row, col); };
    mSpread->mOnColumnHeadingClick = [this](int col) {
        // A click on the heading toggles the whole column: a column check of 0.5 or less ticks all
        // rows, a higher one clears them.
        if (col == eColInclude)
            mSpread->SetColumnCheck(col, mSpread->GetColumnCheck(col) <= 0.5 ? 1.0 : 0.0);
    };
}

KtFormStreamOptions::~KtFormStreamOptions() = default;

// Places the view at mNextTop but leaves mNextTop alone, so the caller must advance it. The step
// includes the gap: a label 13 high is followed by 20 in most places, a list or checkbox by 26.
void KtFormStreamOptions::AddControl(KtLayout& column, KtView* view, int height)
{
    column.AddRegion(view->GetName(), KtFromStart(0), KtFromStart(mNextTop), KtFromEnd(0), KtSize(height));
    column.AddView(view->GetName(), view);
}

// Sorts the offered modes into a create side and a merge side and builds a radio button for each,
// with lists and checkboxes as needed. List positions are turned back into modes through
// mCreateModes and mMergeModes, so list and vector must be filled in the same order.
void KtFormStreamOptions::BuildImportGlobalOptions(KtLayout& column)
{
    // The order is that of the list, so "In Same Hierarchy" comes first and is the fallback when
    // the current mode is not on offer.
    for (int mode : {kSelectionSameHierarchy, kSelectionSeparateHierarchies}) {
        if (mOptions->IsModeEnabled(mode))
            mCreateModes.push_back(mode);
    }
    for (int mode : {kSelectionSelectedHierarchy, kSelectionAllModels, kSelectionSelectedModelsOnly,
                     kSelectionSelectedModelAndChildren, kSelectionPrefixGroup}) {
        if (mOptions->IsModeEnabled(mode))
            mMergeModes.push_back(mode);
    }
    // With a single mode there is nothing to choose and the group is left out; ApplyToOptions then
    // works out the side from which vector is filled.
    if (mCreateModes.size() + mMergeModes.size() > 1) {
        auto* group = new KtGroupBox("Region1");
        column.AddRegion("Region1", KtFromStart(0), KtFromStart(mNextTop), KtFromEnd(0), KtSize(150));
        column.AddView("Region1", group);
        int top = 0;
        // Stacks views inside the group at steps of 26. The offset is local to the group and is
        // added to mNextTop once at the end.
        auto place = [&](KtView* view) {
            group->AddRegion(view->GetName(), KtFromStart(0), KtFromStart(top), KtFromEnd(0), KtSize(18));
            group->AddView(view->GetName(), view);
            top += 26;
        };
        auto* create = new KtRadioButton("CreateRadio");
        create->SetCaption(mCreateModes.size() == 2 ? "Create :" : "Create");
        create->mOnChange = [this] { ChooseSide(false); };
        place(create);
        // With one create mode the radio button alone stands for it. ApplyToOptions treats the
        // absent list as index 0, which picks that mode.
        if (mCreateModes.size() == 2) {
            auto* list = new KtComboBox("CreateList");
            for (int mode : mCreateModes)
                list->AddItem(kImportModeTexts[mode]);
            list->SetItemIndex(0);
            place(list);
        }
        if (!mMergeModes.empty()) {
            auto* merge = new KtRadioButton("MergeRadio");
            merge->SetCaption("Merge :");
            merge->mOnChange = [this] { ChooseSide(true); };
            place(merge);
            auto* list = new KtComboBox("MergeList");
            for (int mode : mMergeModes)
                list->AddItem(kImportModeTexts[mode]);
            list->SetItemIndex(0);
            place(list);
            struct Check
            {
                const char* name;
                const char* caption;
                bool value;
            };
            for (const Check& check : {Check{"IgnoreModelTypeChk", "Ignore Model Type", mOptions->ignoreModelType},
                                       Check{"CreateUnmatchedChk", "Create Unmatched Models",
                                             mOptions->createUnmatchedModels},
                                       Check{"OverwriteScalingChk", "Import Scaling", mOptions->importScaling}}) {
                auto* box = new KtCheckBox(check.name);
                box->SetCaption(check.caption);
                box->SetChecked(check.value);
                place(box);
            }
        }
        mNextTop += top;
        // Opens the list at the current mode. With all merge modes offered mMergeModes is {5, 6,
        // 2, 3, 4}, so mode 6, "In All Models", selects position 1. A mode that is not offered
        // selects position 0.
        const bool merge = mOptions->modelSelection > 1;
        const std::vector<int>& modes = merge ? mMergeModes : mCreateModes;
        const auto found = std::find(modes.begin(), modes.end(), mOptions->modelSelection);
        if (auto* list = group->Find<KtComboBox>(merge ? "MergeList" : "CreateList"))
            list->SetItemIndex(found == modes.end() ? 0 : static_cast<int>(found - modes.begin()));
    }
    if (mOptions->takeStartEndEnabled) {
        auto* label = new KtStatic("TakeStartEndLabel");
        label->SetCaption("Take Start/End :");
        AddControl(column, label, 13);
        mNextTop += 20;
        auto* list = new KtComboBox("TakeStartEndList");
        // The entries stand in the order of the takeStartEnd values 0 to 2, so the index is the
        // value. Anything outside that range opens as "Leave As Is".
        list->SetItems("Leave As Is~Import From File~Frame Animation");
        list->SetItemIndex(mOptions->takeStartEnd >= 0 && mOptions->takeStartEnd < 3 ? mOptions->takeStartEnd : 0);
        AddControl(column, list);
        mNextTop += 26;
    }
}

// Brings the radio buttons and the controls that depend on them into line with one side. Which
// controls exist depends on the offered modes and the file kind, so every lookup may come back
// null.
void KtFormStreamOptions::ChooseSide(bool merge)
{
    auto* create = Find<KtRadioButton>("CreateRadio");
    auto* mergeRadio = Find<KtRadioButton>("MergeRadio");
    if (create)
        create->SetChecked(!merge);
    if (mergeRadio)
        mergeRadio->SetChecked(merge);
    if (auto* list = Find<KtComboBox>("CreateList"))
        list->SetEnabled(!merge);
    if (auto* list = Find<KtComboBox>("MergeList"))
        list->SetEnabled(merge);
    if (auto* box = Find<KtCheckBox>("IgnoreModelTypeChk"))
        box->SetEnabled(merge);
    if (auto* box = Find<KtCheckBox>("CreateUnmatchedChk"))
        box->SetEnabled(merge);
    if (auto* box = Find<KtCheckBox>("OverwriteScalingChk")) {
        // Only a native file carries scaling worth importing.
        const bool scaling = merge && mExtension.CompareNoCase("zel") == 0;
        box->SetEnabled(scaling);
        // The tick is cleared as well as greyed out, so ApplyToOptions cannot pick up a stale
        // value. Switching back to merge does not restore it.
        if (!scaling)
            box->SetChecked(false);
    }
    // A reference node can be asked for only on the create side.
    if (auto* box = Find<KtCheckBox>("CreateRefNodeChk"))
        box->SetEnabled(!merge);
}

void KtFormStreamOptions::BuildExportGlobalOptions(KtLayout& column)
{
    auto* content = new KtStatic("ContentLabel");
    content->SetCaption("Content :");
    AddControl(column, content, 13);
    mNextTop += 20;
    auto* merge = new KtComboBox("MergeList");
    // Starts at mode 2, since the two create modes have no meaning here. mMergeModes grows
    // together with the list: if mode 3 is disabled, mode 4 sits at position 1 in both.
    for (int mode = kSelectionSelectedModelsOnly; mode < kSelectionModeCount; ++mode) {
        if (mOptions->IsModeEnabled(mode)) {
            mMergeModes.push_back(mode);
            merge->AddItem(kExportModeTexts[mode]);
        }
    }
    const auto found = std::find(mMergeModes.begin(), mMergeModes.end(), mOptions->modelSelection);
    merge->SetItemIndex(found == mMergeModes.end() ? 0 : static_cast<int>(found - mMergeModes.begin()));
    AddControl(column, merge);
    mNextTop += 26;

    auto* label = new KtStatic("FileCreationLabel");
    label->SetCaption("Existing Files :");
    AddControl(column, label, 13);
    mNextTop += 20;
    auto* creation = new KtComboBox("FileCreationList");
    // "Merge" is offered only when mergeExisting is set. The positions equal the fileCreation
    // values 0 to 2.
    creation->SetItems(mOptions->mergeExisting ? "Ask~Overwrite~Merge" : "Ask~Overwrite");
    creation->SetItemIndex(mOptions->fileCreation);
    // Covers a fileCreation value that leaves the list without a selection, for instance 2 while
    // "Merge" is not offered; "Ask" is taken then.
    if (creation->GetItemIndex() < 0)
        creation->SetItemIndex(0);
    AddControl(column, creation);
    mNextTop += 26;

    // Stays null for formats other than the native one, whose table has one row per file instead
    // of one per take.
    KtCheckBox* oneTake = nullptr;
    if (!mEntries.empty() && mEntries[0]->settings && mEntries[0]->settings->IsNativeFormat()) {
        oneTake = new KtCheckBox("OneTakePerFileChk");
        oneTake->SetCaption("One Take Per File");
        oneTake->SetChecked(mOptions->oneTakePerFile);
        AddControl(column, oneTake);
        mNextTop += 26;
    }
    auto* prefix = new KtCheckBox("AddPrefixChk");
    prefix->SetCaption("Add Prefix On File Name");
    prefix->SetChecked(mOptions->addPrefix);
    AddControl(column, prefix);
    mNextTop += 26;
    prefix->mOnChange = [this] { ComputeExportFileNames(); };
    // In a native export the prefix matters only when takes get files of their own, so its box
    // follows the one-take box. Both changes alter the names in the table, hence the
    // recomputation.
    if (oneTake) {
        prefix->SetEnabled(oneTake->GetChecked());
        oneTake->mOnChange = [this, oneTake, prefix] {
            prefix->SetEnabled(oneTake->GetChecked());
            ComputeExportFileNames();
        };
    }
}

// Fills mRemembered for all options, shown or not, because StoreRemembered later writes the full
// set. A missing entry gives the option's default, and a text other than "Yes" in any case counts
// as false.
void KtFormStreamOptions::LoadRemembered()
{
    const KConfigFile history(kHistoryFile, false);
    for (int i = 0; i < eFormatOptionCount; ++i) {
        const KString text = history.Get(kRememberedSection, kRememberedKeys[i], kFormatOptions[i].mDefault ? "Yes"
                                                                                                              : "No");
        mRemembered[i] = text.CompareNoCase("Yes") == 0;
    }
}

void KtFormStreamOptions::StoreRemembered() const
{
    KConfigFile history(kHistoryFile, true);
    for (int i = 0; i < eFormatOptionCount; ++i) {
        const char* text = mRemembered[i] ? "Yes" : "No";
        // Writes only where the stored text differs. A key that is absent reads as empty, so it is
        // written the first time.
        if (history.Get(kRememberedSection, kRememberedKeys[i], "") != text)
            history.Set(kRememberedSection, kRememberedKeys[i], text);
    }
}

// The first entry alone decides the rows; the values are later applied to all motion entries.
// Without usable first settings no rows are built.
void KtFormStreamOptions::BuildFormatOptions(KtLayout& column)
{
    if (mEntries.empty() || !mEntries[0]->settings)
        return;
    // The flags are shared by the class, so those left by an earlier form have to be cleared
    // first.
    std::fill(std::begin(sShown), std::end(sShown), false);
    KMotionFileSettings* first = mEntries[0]->settings;
    for (EFormatOption option : ShownOptions(first->mKind, mExport))
        sShown[option] = true;

    // Sets these import properties to false on the first entry's settings. The checkboxes are not
    // affected, as they show mRemembered, and ApplyFormatOptions writes the user's choice
    // afterwards where the option is shown.
    if (!mExport && first->mIOSettings) {
        if (first->mKind == kMotionFileASF) {
            first->mIOSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionDummyNodes", false);
            first->mIOSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionLimits", false);
        } else if (first->mKind == kMotionFileC3D || first->mKind == kMotionFileTRC) {
            first->mIOSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionSetOccludedToLastValidPos",
                                            false);
        }
    }
    // An ASF file alone has no motion file whose options the rows could show.
    if (mAsfFirst && mEntries.size() < 2)
        return;
    // Walks kBuildOrder rather than the enum, so the layout can change without touching the index
    // order that both option tables depend on.
    for (EFormatOption option : kBuildOrder) {
        if (!sShown[option])
            continue;
        const FormatOption& info = kFormatOptions[option];
        const char* caption = mExport ? info.mExportCaption : info.mImportCaption;
        // These two are booleans like the others but read better as a pair of named values, so
        // they get a label and a list.
        if (option == eFromGlobalPosition || option == eC3DRealFormat) {
            auto* label = new KtStatic(option == eFromGlobalPosition ? "GlobalPositionLabel" : "C3DFormatLabel");
            label->SetCaption(caption);
            AddControl(column, label, 13);
            mNextTop += 26;
            auto* list = new KtComboBox(info.mControl);
            list->SetItems(option == eFromGlobalPosition ? "Global~Local" : "Real~Integer");
            // True is the first entry, "Global" or "Real". ApplyFormatOptions reads it back with
            // the same rule, so the order of the items must not change.
            list->SetItemIndex(mRemembered[option] ? 0 : 1);
            AddControl(column, list);
        } else {
            auto* box = new KtCheckBox(info.mControl);
            box->SetCaption(caption);
            box->SetChecked(mRemembered[option]);
            AddControl(column, box);
        }
        mNextTop += 26;
    }
}

// ---------------------------------------------------------------------------------------------
// The take list

KtListView* KtFormStreamOptions::MakeTakeChoices(const char* rowName, Row& row)
{
    // The name list receives the row's address along with the wanted name, and the name it returns
    // is what the row uses. If that is empty, the wanted name is kept.
    row.rowName = mNames.AddObject(rowName, &row);
    if (row.rowName.IsEmpty())
        row.rowName = rowName;
    // The two start out equal: newTakeName follows renames, while rowName stays as the value
    // ResetTake goes back to.
    row.newTakeName = row.rowName;
    auto* list = new KtListView("TakeChoices");
    // Host takes come first, in mHostTakes order, and the new take last. With three host takes,
    // items 0 to 2 are existing takes and item 3 is the new one. ChosenTakeName, RenameTake and
    // SpreadTakeChoice rely on this layout.
    for (const KString& take : mHostTakes)
        list->AddItem(take);
    list->AddItem(row.rowName + kNewSuffix);
    list->SetSelected(list->GetItemCount() - 1);
    return list;
}

void KtFormStreamOptions::BuildTakeList()
{
    KScene& scene = KCore::TheOne().GetScene();
    // Host take names enter the name list before any row name does, so they are already there when
    // MakeTakeChoices registers its own.
    for (int i = 0; i < scene.TakeGetCount(); ++i) {
        mHostTakes.push_back(scene.FindTake(i)->GetTakeName());
        mNames.AddObject(mHostTakes.back(), scene.FindTake(i));
    }
    const KMotionFileSettings* first = mEntries.empty() ? nullptr : mEntries[0]->settings;
    // The first entry settles the shape of the whole table: one row per file with sampling columns
    // for a motion format, otherwise one row per take.
    mHasSampling = first && first->IsMotionFormat();
    mSpread->AddColumn(mExport ? "Export" : "Import", KtSpread::eCheck, 40);
    mSpread->AddColumn(mExport ? "File" : "Take", mExport ? KtSpread::eText : KtSpread::eListView, 140);
    mSpread->AddColumn("Start Time", KtSpread::eTime, 100);
    mSpread->AddColumn("End Time", KtSpread::eTime, 100);
    // Without these columns the sample and rate cells do not exist, so the functions that use them
    // are reached only when mHasSampling is set.
    if (mHasSampling) {
        mSpread->AddColumn("Samples", KtSpread::eInteger, 60);
        mSpread->AddColumn("Sampling Rate", KtSpread::eChoice, 100);
        mSpread->AddColumn("Custom", KtSpread::eReal, 60);
        // "CUSTOM" takes place 0 and pushes the host rates up by one, which is why a choice is
        // looked up as rate - 1 elsewhere.
        mSpread->SetColumnItems(eColRate, ("CUSTOM~" + KTime_GetControlStringList()).Buffer());
    }
    mSpread->SetRowHeadingWidth(160);
    if (!first)
        return;

    // The rows are counted first: their records must not move once named. An entry without
    // settings has nothing to show.
    std::vector<KMotionStreamEntry*> files;
    // A leading ASF entry gets no row of its own.
    for (size_t i = mAsfFirst ? 1 : 0; i < mEntries.size(); ++i) {
        if (mEntries[i]->settings && mEntries[i]->settings->mIOSettings)
            files.push_back(mEntries[i]);
    }
    size_t count = 0;
    if (mHasSampling) {
        count = files.size();
    } else {
        for (KMotionStreamEntry* entry : files) {
            // Null take records are left out here and again when the rows are built. The two tests
            // must agree, or mRows would be too short or hold unused rows.
            for (int t = 0; t < entry->settings->mTakeInfos.GetCount(); ++t)
                count += entry->settings->mTakeInfos[t] ? 1 : 0;
        }
    }
    const bool allRow = count > 0;
    // Sized once for all rows plus the all row. Growing it later would move the records whose
    // addresses MakeTakeChoices hands out.
    mRows.resize(count + (allRow ? 1 : 0));
    if (allRow) {
        // Added before all others, so the all row is spread row 0 and its record is mRows[0]. With
        // no file or take to list there is no all row.
        mAllRow = mSpread->AddRow(mHasSampling ? (mExport ? "All Takes" : "All Files")
                                               : (mExport ? "All takes" : "All files"));
        mSpread->SetValue(mAllRow, eColInclude, 1.0);
        if (mExport) {
            mSpread->SetText(mAllRow, eColTake, "---");
            mSpread->SetEditable(mAllRow, eColTake, false);
        } else {
            mSpread->SetListView(mAllRow, eColTake, MakeTakeChoices("New take", mRows[0]));
        }
    }

    // Record 0 belongs to the all row when there is one, so files and takes start at 1.
    size_t next = allRow ? 1 : 0;
    if (mHasSampling) {
        for (KMotionStreamEntry* entry : files) {
            KMotionFileSettings* settings = entry->settings;
            sdk::KZelIOSettings* io = settings->mIOSettings;
            KMotionOptionPaths paths(*settings);
            const KString name = ExtractFileName(entry->stream->mFileName, true);
            Row& row = mRows[next++];
            row.entry = entry;
            // Heading and second column swap roles with the direction: export heads the row with
            // the take and lists the file, import heads it with the file and lists the target
            // takes.
            const int r = mSpread->AddRow(mExport ? io->GetStringProp(kCurrentTakeName, "").Buffer() : name.Buffer());
            if (mExport)
                mSpread->SetText(r, eColTake, name);
            else
                mSpread->SetListView(r, eColTake,
                                     MakeTakeChoices(ExtractFileName(entry->stream->mFileName, false), row));
            // Kept beside the editable sample cell so that EditAllRow can cap an import at what
            // the file holds.
            row.fileFrames = io->GetIntProp(paths.GetPath("MotionFrameCount"), 0);
            mSpread->SetValue(r, eColInclude, entry->selected ? 1.0 : 0.0);
            mSpread->SetTime(r, eColStart, io->GetKTimeProp(paths.GetPath("MotionStart"), sdk::KTime()).Get());
            mSpread->SetValue(r, eColSamples, row.fileFrames);
            // The stored frame rate matters only for a custom choice; for a listed rate
            // ApplyRateRule replaces it with that rate's own value.
            SetRowRate(r, RateChoice(MotionInfo(settings).mTimeMode),
                       io->GetDoubleProp(paths.GetPath("MotionFrameRate"), 0.0));
            // The end is worked out from start, samples and rate, not read from the settings.
            EndFromStart(r);
        }
        // The all row opens with the values of the first file, in row 1. They are a starting point
        // and are not passed on to other rows until the user edits the all row.
        if (allRow) {
            const int source = 1;
            mSpread->SetTime(mAllRow, eColStart, mSpread->GetTime(source, eColStart));
            mSpread->SetValue(mAllRow, eColSamples, mSpread->GetValue(source, eColSamples));
            SetRowRate(mAllRow, static_cast<int>(mSpread->GetValue(source, eColRate)),
                       mSpread->GetValue(source, eColCustom));
            EndFromStart(mAllRow);
        }
        return;
    }
    for (KMotionStreamEntry* entry : files) {
        KMotionFileSettings* settings = entry->settings;
        const KString name = ExtractFileName(entry->stream->mFileName, true);
        for (int t = 0; t < settings->mTakeInfos.GetCount(); ++t) {
            sdk::KZelTakeInfo* info = settings->mTakeInfos[t];
            if (!info)
                continue;
            Row& row = mRows[next++];
            row.entry = entry;
            row.takeInfo = info;
            const KString heading = mExport ? KString(info->mName.Buffer()) : name + " (" + info->mName.Buffer() + ")";
            const int r = mSpread->AddRow(heading);
            if (mExport)
                mSpread->SetText(r, eColTake, name);
            else
                mSpread->SetListView(r, eColTake, MakeTakeChoices(info->mName.Buffer(), row));
            mSpread->SetValue(r, eColInclude, info->mSelect ? 1.0 : 0.0);
            // The original start is kept because an import stores the shift from it, not the new
            // time. The duration is kept because edits to a native row move the span without
            // stretching it.
            row.originalStart = info->mLocalTimeSpan.GetStart().Get();
            row.duration = info->mLocalTimeSpan.GetStop().Get() - row.originalStart;
            mSpread->SetTime(r, eColStart, row.originalStart);
            mSpread->SetTime(r, eColEnd, row.originalStart + row.duration);
            // Native spans can be moved on import; on export they are shown for information.
            for (int c : {eColStart, eColEnd})
                mSpread->SetEditable(r, c, !mExport);
        }
    }
    if (allRow) {
        mSpread->SetTime(mAllRow, eColStart, mSpread->GetTime(1, eColStart));
        mSpread->SetTime(mAllRow, eColEnd, mSpread->GetTime(1, eColEnd));
        // The all row borrows the first take's length, so editing one of its times moves the other
        // by that much.
        mRows[0].duration = mSpread->GetTime(1, eColEnd) - mSpread->GetTime(1, eColStart);
        for (int c : {eColStart, eColEnd})
            mSpread->SetEditable(mAllRow, c, !mExport);
    }
}

const KString& KtFormStreamOptions::GetNewTakeName(int row) const
{
    // Static, so the reference returned for an invalid row outlives the call.
    static const KString none;
    return row >= 0 && static_cast<size_t>(row) < mRows.size() ? mRows[static_cast<size_t>(row)].newTakeName : none;
}

// Sets every take list, the all row's included. Mode 0 selects the host's current take; other
// modes, or a scene where no current take is found, select the new take at the end of the list.
void KtFormStreamOptions::SetNewTakeDefault(int mode)
{
    if (mExport)
        return;
    KScene& scene = KCore::TheOne().GetScene();
    int current = -1;
    // The index found here is used as a list position, which fits because BuildTakeList gathered
    // the host takes in the same scene order.
    for (int i = 0; i < scene.TakeGetCount(); ++i) {
        if (scene.FindTake(i) == scene.GetCurrentTake(true))
            current = i;
    }
    for (int r = 0; r < mSpread->GetRowCount(); ++r) {
        if (KtListView* list = mSpread->GetListView(r, eColTake))
            list->SetSelected(mode == 0 && current >= 0 ? current : list->GetItemCount() - 1);
    }
}

// Makes sure the name carries this form's extension. With "bvh", "walk.txt" and "walk" both become
// "walk.bvh", while "walk.BVH" is kept since the comparison ignores case.
KString KtFormStreamOptions::CleanFileName(const char* name) const
{
    KString cleaned = KMotionFileImportExport::CleanFileName(name);
    if (ExtractFileExtension(cleaned).CompareNoCase(mExtension) == 0)
        return cleaned;
    const char* text = cleaned.Buffer();
    const char* dot = std::strrchr(text, '.');
    // Only the part after the last dot is replaced; without a dot the whole name is the stem.
    const KString stem = dot ? KString(text, static_cast<size_t>(dot - text)) : cleaned;
    return stem + "." + LowerText(mExtension);
}

// Rewrites the file name of every row that has an entry, replacing names typed by hand. It runs
// once at construction and again when the prefix or one-take box changes.
void KtFormStreamOptions::ComputeExportFileNames()
{
    if (!mExport || !mSpread)
        return;
    const auto* prefixBox = Find<KtCheckBox>("AddPrefixChk");
    const auto* oneTakeBox = Find<KtCheckBox>("OneTakePerFileChk");
    // An empty base name switches the prefix off, so no name starts with a bare underscore.
    const bool prefix = prefixBox && prefixBox->GetChecked() && !mBaseName.IsEmpty();
    const bool oneTake = oneTakeBox && oneTakeBox->GetChecked();
    const KString extension = LowerText(mExtension);
    for (size_t r = 0; r < mRows.size(); ++r) {
        const Row& row = mRows[r];
        if (!row.entry)
            continue;
        KString name;
        if (mHasSampling) {
            // With base name "scene" and take "Walk" this gives "scene_Walk" with the prefix and
            // "Walk" without it.
            name = (prefix ? mBaseName + "_" : KString()) +
                   row.entry->settings->mIOSettings->GetStringProp(kCurrentTakeName, "").Buffer();
        } else if (!oneTake) {
            // All takes go into one file here, so the rows share the base name and the prefix
            // plays no part.
            name = mBaseName;
        } else {
            name = (prefix ? mBaseName + "_" : KString()) + row.takeInfo->mName.Buffer();
        }
        // The extension is added before cleaning so that a dot in a take name survives. "run.v2"
        // becomes "run.v2.bvh" and is kept, whereas "run.v2" passed alone would have its "v2"
        // replaced.
        mSpread->SetText(static_cast<int>(r), eColTake, CleanFileName(name + "." + extension));
    }
}

// ---------------------------------------------------------------------------------------------
// Time relations

void KtFormStreamOptions::SetRowRate(int row, int rateIndex, double custom)
{
    // Both cells are set before the rule runs, because the rule reads the choice and may overwrite
    // the custom value.
    mSpread->SetValue(row, eColRate, rateIndex);
    mSpread->SetValue(row, eColCustom, custom);
    ApplyRateRule(row);
}

// Only choice 0 leaves the custom cell open to editing. For a listed rate the cell shows that
// rate, so it always displays the frames per second in force.
void KtFormStreamOptions::ApplyRateRule(int row)
{
    const int rate = static_cast<int>(mSpread->GetValue(row, eColRate));
    mSpread->SetEditable(row, eColCustom, rate == 0);
    if (rate != 0)
        mSpread->SetValue(row, eColCustom, KTime_GetFrameRate(KTime_GetFrameRateStringListMode(rate - 1)));
}

// Ticks per frame, kept fractional so that callers round once at the end. At 25 frames per second
// it is kOneSecond / 25. A rate of zero or less gives 0, which makes start and end coincide in the
// callers.
double KtFormStreamOptions::PeriodTicks(int row) const
{
    const int rate = static_cast<int>(mSpread->GetValue(row, eColRate));
    const double fps =
        rate == 0 ? mSpread->GetValue(row, eColCustom) : KTime_GetFrameRate(KTime_GetFrameRateStringListMode(rate - 1));
    return fps > 0.0 ? static_cast<double>(KTime::kOneSecond) / fps : 0.0;
}

// The first sample lies on the start itself, so n samples cover n - 1 periods: 31 samples at 30
// frames per second end one second after the start. Zero or one sample puts the end on the start.
void KtFormStreamOptions::EndFromStart(int row)
{
    const double frames = std::max(0.0, mSpread->GetValue(row, eColSamples) - 1.0);
    // The product is rounded, not the period, so a long take does not pile up a rounding error per
    // frame.
    mSpread->SetTime(row, eColEnd, mSpread->GetTime(row, eColStart) + std::llround(frames * PeriodTicks(row)));
}

// The mirror of EndFromStart: it holds the end and the sample count, so the start may fall before
// zero.
void KtFormStreamOptions::StartFromEnd(int row)
{
    const double frames = std::max(0.0, mSpread->GetValue(row, eColSamples) - 1.0);
    mSpread->SetTime(row, eColStart, mSpread->GetTime(row, eColEnd) - std::llround(frames * PeriodTicks(row)));
}

// The inverse of EndFromStart: one second at 30 frames per second is 30 periods and gives 31
// samples. If the division came out as 29.9999999, the small addition would still bring it to 30
// before the floor. The result is at least 1, even for an empty or negative span.
void KtFormStreamOptions::SamplesFromSpan(int row)
{
    const int64_t span = mSpread->GetTime(row, eColEnd) - mSpread->GetTime(row, eColStart);
    double frames = 0.0;
    // The custom rate is multiplied in rather than divided by, so a rate of 0 simply gives 0
    // periods and one sample.
    if (static_cast<int>(mSpread->GetValue(row, eColRate)) == 0) {
        const double seconds = static_cast<double>(span) / static_cast<double>(KTime::kOneSecond);
        frames = seconds * mSpread->GetValue(row, eColCustom);
    } else if (const double period = PeriodTicks(row); period > 0.0) {
        frames = static_cast<double>(span) / period;
    }
    // A span that is a whole number of frames must not lose one to rounding.
    mSpread->SetValue(row, eColSamples, std::max(1.0, std::floor(frames + 1e-6) + 1.0));
}

// ---------------------------------------------------------------------------------------------
// Edits

void KtFormStreamOptions::CellChanged(int row, int column)
{
    // The all row is tested first, since its edits have to reach the other rows; the rest depends
    // on whether the table has sampling columns.
    if (row == mAllRow)
        EditAllRow(column);
    else if (mHasSampling)
        EditMotionRow(row, column);
    else
        EditNativeRow(row, column);
}

// Import treats the sample count as fixed and moves the opposite end of the span; export treats
// the typed times as fixed and recounts the samples.
void KtFormStreamOptions::EditMotionRow(int row, int column)
{
    switch (column) {
    case eColTake:
        if (mExport)
            mSpread->SetText(row, eColTake, CleanFileName(mSpread->GetText(row, eColTake)));
        return;
    case eColStart:
        if (mExport) {
            // Start and end may not cross. A start of 5 s typed over an end of 3 s moves the end
            // to 5 s and leaves one sample.
            mSpread->SetTime(row, eColEnd, std::max(mSpread->GetTime(row, eColEnd), mSpread->GetTime(row, eColStart)));
            SamplesFromSpan(row);
        } else {
            EndFromStart(row);
        }
        return;
    case eColEnd:
        if (mExport) {
            const int64_t end = mSpread->GetTime(row, eColEnd);
            // The same guard from the other side: an end placed before the start pulls the start
            // back to it.
            mSpread->SetTime(row, eColStart, std::min(end, mSpread->GetTime(row, eColStart)));
            SamplesFromSpan(row);
        } else {
            StartFromEnd(row);
        }
        return;
    case eColSamples:
        // A new sample count moves the end in both directions, with the start held.
        EndFromStart(row);
        return;
    case eColRate:
        // The custom cell must show the new rate before the span or count is worked out, hence the
        // fall through into the custom case.
        ApplyRateRule(row);
        [[fallthrough]];
    case eColCustom:
        // Take 31 samples over one second at 30. Changing the rate to 60 on import keeps 31
        // samples and ends at half a second; on export it keeps the second and gives 61 samples.
        if (mExport)
            SamplesFromSpan(row);
        else
            EndFromStart(row);
        return;
    default:
        return;
    }
}

// A native take keeps its length: editing one time shifts the other by the recorded duration. The
// name cell can be edited on export only.
void KtFormStreamOptions::EditNativeRow(int row, int column)
{
    const int64_t duration = mRows[static_cast<size_t>(row)].duration;
    switch (column) {
    case eColTake: {
        if (!mExport)
            return;
        const KString name = CleanFileName(mSpread->GetText(row, eColTake));
        const auto* oneTake = Find<KtCheckBox>("OneTakePerFileChk");
        for (int r = 0; r < mSpread->GetRowCount(); ++r) {
            // Without one file per take the rows share a file, so a name typed in one goes to all
            // take rows. The all row keeps its own text. With one file per take only the edited
            // row changes.
            if (r == row || (r != mAllRow && !(oneTake && oneTake->GetChecked())))
                mSpread->SetText(r, eColTake, name);
        }
        return;
    }
    case eColStart:
        mSpread->SetTime(row, eColEnd, mSpread->GetTime(row, eColStart) + duration);
        return;
    case eColEnd:
        mSpread->SetTime(row, eColStart, mSpread->GetTime(row, eColEnd) - duration);
        return;
    default:
        return;
    }
}

// Copies the all row's choice of take to the other rows. One index fits all lists because they
// hold the same host takes followed by a single new entry.
void KtFormStreamOptions::SpreadTakeChoice()
{
    KtListView* all = mSpread->GetListView(mAllRow, eColTake);
    if (!all)
        return;
    const int index = all->GetSelected();
    const bool newTake = index == all->GetItemCount() - 1;
    for (int r = 0; r < mSpread->GetRowCount(); ++r) {
        KtListView* list = mSpread->GetListView(r, eColTake);
        if (!list || r == mAllRow)
            continue;
        // For a new take the name is copied as well, so after a rename in the all row all files
        // aim at the same take name instead of their own.
        if (newTake) {
            mRows[static_cast<size_t>(r)].newTakeName = mRows[static_cast<size_t>(mAllRow)].newTakeName;
            list->SetItem(list->GetItemCount() - 1, mRows[static_cast<size_t>(r)].newTakeName + kNewSuffix);
        }
        list->SetSelected(index);
    }
}

void KtFormStreamOptions::EditAllRow(int column)
{
    const int all = mAllRow;
    const int rows = mSpread->GetRowCount();
    // The tick is simply copied; the all row is included in the loop, which changes nothing for
    // it.
    if (column == eColInclude) {
        for (int r = 0; r < rows; ++r)
            mSpread->SetValue(r, eColInclude, mSpread->GetValue(all, eColInclude));
        return;
    }
    if (column == eColTake) {
        if (!mExport)
            SpreadTakeChoice();
        return;
    }
    if (!mHasSampling) {
        if (column != eColStart && column != eColEnd)
            return;
        // Rows take the typed time but keep their own lengths. With a common start of 0, takes of
        // 2 s and 5 s end at 2 s and 5 s. The all row is in the loop too and uses the duration
        // stored in mRows[0].
        for (int r = 0; r < rows; ++r) {
            const int64_t duration = mRows[static_cast<size_t>(r)].duration;
            if (column == eColStart) {
                mSpread->SetTime(r, eColStart, mSpread->GetTime(all, eColStart));
                mSpread->SetTime(r, eColEnd, mSpread->GetTime(r, eColStart) + duration);
            } else {
                mSpread->SetTime(r, eColEnd, mSpread->GetTime(all, eColEnd));
                mSpread->SetTime(r, eColStart, mSpread->GetTime(r, eColEnd) - duration);
            }
        }
        return;
    }
    // The all row follows its own rules first, then every row takes its value.
    EditMotionRow(all, column);
    // The cell is copied first and then each row's own rule runs, so a new start, for example,
    // keeps each file's sample count on import.
    for (int r = 0; r < rows; ++r) {
        if (r == all)
            continue;
        switch (column) {
        case eColStart:
            mSpread->SetTime(r, eColStart, mSpread->GetTime(all, eColStart));
            break;
        case eColEnd:
            mSpread->SetTime(r, eColEnd, mSpread->GetTime(all, eColEnd));
            break;
        case eColSamples: {
            const double samples = mSpread->GetValue(all, eColSamples);
            const double limit = mRows[static_cast<size_t>(r)].fileFrames;
            // On import a file cannot take more samples than it holds: 500 typed for all gives 200
            // in a file of 200 frames. Export has no such cap, nor does a file whose frame count
            // is unknown.
            mSpread->SetValue(r, eColSamples, mExport || limit <= 0 ? samples : std::min(samples, limit));
            break;
        }
        case eColRate:
        case eColCustom:
            // Choice and custom value travel together, whichever was edited, because a custom rate
            // means nothing without both.
            SetRowRate(r, static_cast<int>(mSpread->GetValue(all, eColRate)), mSpread->GetValue(all, eColCustom));
            break;
        default:
            return;
        }
        if (column == eColSamples)
            EndFromStart(r);
        else
            EditMotionRow(r, column);
    }
}

void KtFormStreamOptions::RenameTake(int row, const char* name)
{
    KtListView* list = mSpread->GetListView(row, eColTake);
    if (mExport || !list || !name || !*name)
        return;
    // A name that matches a host take selects that take, so no second take of the same name is set
    // up. Other names relabel the new entry and select it.
    const auto existing = std::find(mHostTakes.begin(), mHostTakes.end(), KString(name));
    if (existing != mHostTakes.end()) {
        list->SetSelected(static_cast<int>(existing - mHostTakes.begin()));
    } else {
        // The bare name goes into the record and the suffixed one into the list, as ChosenTakeName
        // reads the record for a new take.
        mRows[static_cast<size_t>(row)].newTakeName = name;
        list->SetItem(list->GetItemCount() - 1, KString(name) + kNewSuffix);
        list->SetSelected(list->GetItemCount() - 1);
    }
    // A rename in the all row counts as a choice for all rows.
    if (row == mAllRow)
        SpreadTakeChoice();
}

void KtFormStreamOptions::TakeMenu(int row, int column)
{
    if (mExport || column != eColTake || !mSpread->GetListView(row, column))
        return;
    KtMenuPopup menu;
    menu.AddItem("Rename");
    menu.AddItem("Reset");
    // The result is the position of the item, in the order added: 0 is Rename and 1 is Reset.
    // Other results leave the row as it is.
    const int choice = menu.Show(0, 0);
    if (choice == 1) {
        ResetTake(row);
        return;
    }
    if (choice != 0)
        return;
    KtTextPopup text;
    text.SetSize(200, 22);
    text.SetText(mRows[static_cast<size_t>(row)].newTakeName);
    if (text.Show(0, 0))
        RenameTake(row, text.GetText());
}

// Gives a row back its first new-take name and selects it, even if a host take had been picked.
// For the all row this is done to every row, each with its own name.
void KtFormStreamOptions::ResetTake(int row)
{
    if (mExport)
        return;
    for (int r = 0; r < mSpread->GetRowCount(); ++r) {
        if (r != row && row != mAllRow)
            continue;
        KtListView* list = mSpread->GetListView(r, eColTake);
        if (!list)
            continue;
        Row& record = mRows[static_cast<size_t>(r)];
        record.newTakeName = record.rowName;
        list->SetItem(list->GetItemCount() - 1, record.rowName + kNewSuffix);
        list->SetSelected(list->GetItemCount() - 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Accepting

int KtFormStreamOptions::ShowModal() { return mBoard.ShowModal(); }

// For imports run without the dialog: the form's initial state is applied as if it had been
// accepted. An export is left untouched.
void KtFormStreamOptions::ApplyWithoutShowing()
{
    if (!mExport)
        ApplyToOptions();
}

// Positions below the number of host takes are existing takes; the last entry, or a row without a
// list, gives the row's new name.
KString KtFormStreamOptions::ChosenTakeName(int row) const
{
    const KtListView* list = mSpread->GetListView(row, eColTake);
    const int index = list ? list->GetSelected() : -1;
    if (index >= 0 && static_cast<size_t>(index) < mHostTakes.size())
        return mHostTakes[static_cast<size_t>(index)];
    return mRows[static_cast<size_t>(row)].newTakeName;
}

// Copies the global choices first, then the rows, then the format options, and stores the
// remembered values last because ApplyFormatOptions updates them.
void KtFormStreamOptions::ApplyToOptions()
{
    if (const auto* list = Find<KtComboBox>("TakeStartEndList"); list && mOptions->takeStartEndEnabled)
        mOptions->takeStartEnd = std::max(0, list->GetItemIndex());
    if (const auto* box = Find<KtCheckBox>("OneTakePerFileChk"))
        mOptions->oneTakePerFile = box->GetChecked();
    // A ticked but disabled prefix box counts as off.
    if (const auto* box = Find<KtCheckBox>("AddPrefixChk"))
        mOptions->addPrefix = box->GetChecked() && box->IsEnabled();

    const auto* mergeList = Find<KtComboBox>("MergeList");
    // Turns a list position into a mode. A missing list counts as position 0, which selects the
    // one mode that had no list; a position outside the vector keeps the current mode.
    auto chosen = [](const KtComboBox* list, const std::vector<int>& modes, int fallback) {
        const int index = list ? list->GetItemIndex() : 0;
        return index >= 0 && static_cast<size_t>(index) < modes.size() ? modes[static_cast<size_t>(index)] : fallback;
    };
    if (!mExport) {
        const auto* mergeRadio = Find<KtRadioButton>("MergeRadio");
        // Without the group the one mode offered is the choice.
        const bool merge = mergeRadio ? mergeRadio->GetChecked() : mCreateModes.empty() && !mMergeModes.empty();
        if (merge) {
            mOptions->modelSelection = chosen(mergeList, mMergeModes, mOptions->modelSelection);
            if (const auto* box = Find<KtCheckBox>("IgnoreModelTypeChk"))
                mOptions->ignoreModelType = box->GetChecked();
            if (const auto* box = Find<KtCheckBox>("CreateUnmatchedChk"))
                mOptions->createUnmatchedModels = box->GetChecked();
            if (const auto* box = Find<KtCheckBox>("OverwriteScalingChk"))
                mOptions->importScaling = box->GetChecked();
        } else {
            mOptions->modelSelection = chosen(Find<KtComboBox>("CreateList"), mCreateModes, mOptions->modelSelection);
            // The checkboxes belong to merging, so the create side ignores them and uses fixed
            // values: types are respected, unmatched models are created and scaling is imported.
            mOptions->ignoreModelType = false;
            mOptions->createUnmatchedModels = true;
            mOptions->importScaling = true;
        }
    } else {
        mOptions->modelSelection = chosen(mergeList, mMergeModes, mOptions->modelSelection);
        if (const auto* list = Find<KtComboBox>("FileCreationList"))
            mOptions->fileCreation = std::max(0, list->GetItemIndex());
    }

    for (size_t r = 0; r < mRows.size(); ++r) {
        // The all row has no entry. Its edits have already been copied to the other rows.
        if (!mRows[r].entry)
            continue;
        if (mHasSampling)
            ApplyMotionRow(static_cast<int>(r));
        else
            ApplyNativeRow(static_cast<int>(r));
    }
    bool formatApplied = false;
    // Goes through all entries rather than the rows, so a leading ASF file, which has no row,
    // receives the format options too.
    for (KMotionStreamEntry* entry : mEntries) {
        if (entry->settings && entry->settings->IsMotionFormat()) {
            ApplyFormatOptions(entry->settings);
            formatApplied = true;
        }
    }
    // When no motion format is involved the history file is left as it is.
    if (formatApplied || mHasSampling)
        StoreRemembered();
}

void KtFormStreamOptions::ApplyMotionRow(int row)
{
    KMotionStreamEntry* entry = mRows[static_cast<size_t>(row)].entry;
    KMotionFileSettings* settings = entry->settings;
    sdk::KZelIOSettings* io = settings->mIOSettings;
    KMotionOptionPaths paths(*settings);
    entry->selected = mSpread->GetValue(row, eColInclude) > 0.5;
    if (mExport) {
        const KString path = MakeFullPath(ExtractDirectoryFromFilePath(entry->stream->mFileName),
                                          mSpread->GetText(row, eColTake));
        // The stream and its settings hold the path separately, so both are updated. The directory
        // stays as it was and only the file name comes from the table.
        entry->stream->mFileName = path;
        settings->mFileName = path;
    } else {
        io->SetStringProp(kCurrentTakeName, ChosenTakeName(row).Buffer());
    }
    io->SetKTimeProp(paths.GetPath("MotionStart"), sdk::KTime(mSpread->GetTime(row, eColStart)));
    const int rate = static_cast<int>(mSpread->GetValue(row, eColRate));
    if (rate != 0) {
        // Undoes the shift made by "CUSTOM": choice 4 is host list place 3, whose mode is then
        // translated to the SDK's.
        const int mode = ZelAM_ToZelTimeMode(KTime_GetFrameRateStringListMode(rate - 1));
        MotionInfo(settings).SetTimeMode(static_cast<sdk::KTime::ETimeMode>(mode), 0.0);
    } else {
        MotionInfo(settings).SetTimeMode(sdk::KTime::eTimeModeDefault, mSpread->GetValue(row, eColCustom));
    }
    // The end time is not stored, since start, rate and sample count determine it.
    io->SetIntProp(paths.GetPath("MotionFrameCount"), static_cast<int>(mSpread->GetValue(row, eColSamples)));
}

void KtFormStreamOptions::ApplyNativeRow(int row)
{
    const Row& record = mRows[static_cast<size_t>(row)];
    sdk::KZelTakeInfo* info = record.takeInfo;
    if (!info)
        return;
    info->mSelect = mSpread->GetValue(row, eColInclude) > 0.5;
    const int64_t start = mSpread->GetTime(row, eColStart);
    if (mExport) {
        const auto* oneTake = Find<KtCheckBox>("OneTakePerFileChk");
        // On export this field receives a file path, not a take name. With one take per file the
        // path joins the stream's directory and the name in the row.
        info->mImportName = oneTake && oneTake->GetChecked()
                                ? MakeFullPath(ExtractDirectoryFromFilePath(record.entry->stream->mFileName),
                                               mSpread->GetText(row, eColTake))
                                      .Buffer()
                                : record.entry->stream->mFileName.Buffer();
        info->mLocalTimeSpan.Set(sdk::KTime(start), sdk::KTime(mSpread->GetTime(row, eColEnd)));
    } else {
        info->mImportName = ChosenTakeName(row).Buffer();
        // The import stores a shift, not an absolute time: a take that began at 2 s and is moved
        // to 5 s gets an offset of 3 s. The end needs no storing because the length cannot change.
        info->mImportOffset = sdk::KTime(start - record.originalStart);
        info->mImportOffsetType = 1;
    }
}

void KtFormStreamOptions::ApplyFormatOptions(KMotionFileSettings* settings)
{
    // Paths are built per entry, so the same choice lands in the property that belongs to that
    // entry's settings.
    KMotionOptionPaths paths(*settings);
    for (int option = 0; option < eFormatOptionCount; ++option) {
        if (!sShown[option])
            continue;
        const FormatOption& info = kFormatOptions[option];
        bool value = false;
        // The control is found by name and may be a list or a checkbox. An option can be flagged
        // as shown without having a control, as with a lone ASF file; it is skipped and keeps its
        // remembered value.
        if (const auto* list = Find<KtComboBox>(info.mControl))
            value = list->GetItemIndex() == 0; // "Global" and "Real" come first
        else if (const auto* box = Find<KtCheckBox>(info.mControl))
            value = box->GetChecked();
        else
            continue;
        settings->mIOSettings->SetBoolProp(paths.GetPath(info.mIOOption), value);
        // Updates the value StoreRemembered writes afterwards. Options not shown keep what
        // LoadRemembered read.
        mRemembered[option] = value;
    }
}
