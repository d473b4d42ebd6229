/*
 * Fills the options of a motion import or export with defaults that suit the current selection,
 * then lays the remembered choices over them and stores them again. One of the InitFor methods has
 * to run before Load, because Load consults the enabled flags and mergeExisting that they set.
 * Choices are kept as texts, not numbers, in separate sections for import and export. A text that
 * is absent, unknown or not allowed at the moment leaves the default in place.
 */
#include "plugin/kstreamoptions.h"

#include "plugin/host/kconfigfile.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kobject.h"

#include <cstring>

// A text's position is the mode number that LoadChoice returns and ChoiceText looks up, so the
// order has to follow the kSelection values. Changing a spelling makes texts stored earlier
// unknown, and the default then applies.
const char* const kStreamModelSelectionTexts[kSelectionModeCount] = {
    "SeparateHierarchies", "SameHierarchy",     "SelectedModelsOnly", "SelectedModelAndChildren",
    "PrefixGroup",         "SelectedHierarchy", "AllModels",
};
const char* const kStreamTakeStartEndTexts[3] = {"LeaveAsIs", "ImportFromFile", "FrameAnimation"};
// Load tests for index 2, "Merge", by number, so the order here must not change alone.
const char* const kStreamFileCreationTexts[3] = {"Ask", "Overwrite", "Merge"};

namespace {

const char kApplicationFile[] = "@Application.txt";
const char kImportSection[] = "MotionImportGlobal";
const char kExportSection[] = "MotionExportGlobal";

// LoadBool accepts exactly these two spellings, so both functions have to change together.
const char* YesNo(bool value) { return value ? "Yes" : "No"; }

// Remembered texts are compared exactly: "yes" is no answer.
void LoadBool(const KConfigFile& file, const char* section, const char* key, bool& field)
{
    // An absent key yields an empty text, which matches neither answer and leaves the field at its
    // default.
    const KString text = file.Get(section, key, "");
    if (text == "Yes")
        field = true;
    else if (text == "No")
        field = false;
}

/// The index of the stored text in the table; -1 for an empty or unknown text.
template <size_t N>
int LoadChoice(const KConfigFile& file, const char* section, const char* key, const char* const (&texts)[N])
{
    const KString text = file.Get(section, key, "");
    for (size_t i = 0; i < N && !text.IsEmpty(); ++i) {
        if (text == texts[i])
            return static_cast<int>(i);
    }
    // The callers test for a value of at least 0, so -1 keeps what the options already hold.
    return -1;
}

// Writes only a text that differs from the stored one, so saving unchanged options sets nothing in
// the file.
void SaveText(KConfigFile& file, const char* section, const char* key, const char* text)
{
    // A value outside its table has no text to remember.
    if (*text && file.Get(section, key, "") != text)
        file.Set(section, key, text, nullptr, false, 0);
}

// Turns a number back into its text. A value outside the table, such as -1 or 3 with three texts,
// gives an empty text, which SaveText skips, so the earlier stored choice survives. The sign is
// tested before the cast, as a negative number would become a huge size_t.
template <size_t N>
const char* ChoiceText(const char* const (&texts)[N], int value)
{
    return value >= 0 && static_cast<size_t>(value) < N ? texts[value] : "";
}

void LoadModelSelection(const KConfigFile& file, const char* section, KStreamOptions* options)
{
    // A remembered mode may not fit the present selection, for example one that needs a single
    // model when three are selected. It is then dropped in favour of the default.
    const int mode = LoadChoice(file, section, "ModelSelection", kStreamModelSelectionTexts);
    if (mode >= 0 && options->IsModeEnabled(mode))
        options->modelSelection = mode;
}

} // namespace

// Collects the models without a parent, in scene order; an empty result makes InitForImport
// disable the all-models mode.
std::vector<KModel*> KStreamOptions_GetRootModels()
{
    std::vector<KModel*> roots;
    const KEntity* scene = KEntity_GetMain();
    for (int i = 0, count = scene->GetCount(KModel::ClassId); i < count; ++i) {
        auto* model = static_cast<KModel*>(scene->Get(i, KModel::ClassId));
        if (!model->GetParent())
            roots.push_back(model);
    }
    return roots;
}

void KStreamOptions::InitForImport(KStreamOptions* options, int fileCount, const KGenericObjectList* objects)
{
    // A given object list replaces the global selection as the basis for the count, even when it
    // is empty.
    const int n = objects ? objects->GetCount() : KModel_GetSelectionCount();
    const size_t r = KStreamOptions_GetRootModels().size();
    options->takeStartEnd = 1;
    options->takeStartEndEnabled = true;
    int32_t* disabled = options->modelSelectionDisabled;
    // A nonzero entry disables its mode. With one file and one object, only the
    // separate-hierarchies entry is set, provided the scene has a root model.
    disabled[kSelectionSeparateHierarchies] = fileCount <= 1;
    disabled[kSelectionSameHierarchy] = 0;
    disabled[kSelectionSelectedModelsOnly] = n == 0;
    disabled[kSelectionSelectedModelAndChildren] = n != 1;
    disabled[kSelectionPrefixGroup] = n != 1;
    disabled[kSelectionSelectedHierarchy] = n != 1;
    disabled[kSelectionAllModels] = r == 0;
    // Each default is a mode left enabled above: one object gives its hierarchy, several give just
    // themselves, and none gives the same-hierarchy mode. Only in the last case are unmatched
    // models created by default.
    if (n == 1) {
        options->modelSelection = kSelectionSelectedHierarchy;
        options->createUnmatchedModels = false;
    } else if (n > 1) {
        options->modelSelection = kSelectionSelectedModelsOnly;
        options->createUnmatchedModels = false;
    } else {
        options->modelSelection = kSelectionSameHierarchy;
        options->createUnmatchedModels = true;
    }
    options->importScaling = false;
    options->ignoreModelType = true;
    options->oneTakePerFile = false;
    options->addPrefix = false;
    options->fileOptionsEnabled = false;
}

void KStreamOptions::InitForExport(KStreamOptions* options, bool nativeWriter)
{
    const int n = KModel_GetSelectionCount();
    // Fields that only an import uses, such as importScaling and ignoreModelType, are not set
    // here; the export branches of Load and Save do not touch them either.
    options->takeStartEndEnabled = false;
    int32_t* disabled = options->modelSelectionDisabled;
    disabled[kSelectionSeparateHierarchies] = 1;
    disabled[kSelectionSameHierarchy] = 1;
    disabled[kSelectionSelectedModelsOnly] = n == 0;
    disabled[kSelectionSelectedModelAndChildren] = n != 1;
    disabled[kSelectionPrefixGroup] = n != 1;
    disabled[kSelectionSelectedHierarchy] = n != 1;
    disabled[kSelectionAllModels] = 0;
    // The default follows the flags above: no selected model gives all models, one gives that
    // model with its children, and two or more give the selected ones only.
    options->modelSelection = n == 1 ? kSelectionSelectedModelAndChildren
                              : n == 0 ? kSelectionAllModels
                                       : kSelectionSelectedModelsOnly;
    options->fileCreation = 0;
    // While this is false, Load refuses a remembered "Merge", so a caller that wants it has to set
    // the field between this method and Load.
    options->mergeExisting = false;
    options->oneTakePerFile = false;
    options->fileOptionsEnabled = nativeWriter;
    options->addPrefix = true;
}

void KStreamOptions::Load(bool isExport, KStreamOptions* options, bool withSelection)
{
    const KConfigFile file(kApplicationFile, false);
    if (!isExport) {
        if (withSelection) {
            LoadModelSelection(file, kImportSection, options);
            LoadBool(file, kImportSection, "CreateUnmatchedModels", options->createUnmatchedModels);
            LoadBool(file, kImportSection, "IgnoreModelType", options->ignoreModelType);
        }
        // Scaling and take times are read even without withSelection, which holds back only the
        // model choices.
        LoadBool(file, kImportSection, "ImportScaling", options->importScaling);
        if (options->takeStartEndEnabled) {
            const int value = LoadChoice(file, kImportSection, "TakeStartEnd", kStreamTakeStartEndTexts);
            if (value >= 0)
                options->takeStartEnd = value;
        }
        return;
    }
    if (withSelection) {
        LoadModelSelection(file, kExportSection, options);
        // With "Merge" stored and mergeExisting false, the value 2 is refused and fileCreation
        // stays at the 0 from InitForExport, which is "Ask".
        const int value = LoadChoice(file, kExportSection, "FileCreation", kStreamFileCreationTexts);
        // "Merge" means something only once the user chose to merge into an existing ASF file.
        if (value >= 0 && (value != 2 || options->mergeExisting))
            options->fileCreation = value;
    }
    if (options->fileOptionsEnabled) {
        LoadBool(file, kExportSection, "OneTakePerFile", options->oneTakePerFile);
        LoadBool(file, kExportSection, "AddPrefix", options->addPrefix);
    }
}

void KStreamOptions::Save(bool isExport, const KStreamOptions* options)
{
    KConfigFile file(kApplicationFile, true);
    const char* section = isExport ? kExportSection : kImportSection;
    SaveText(file, section, "ModelSelection", ChoiceText(kStreamModelSelectionTexts, options->modelSelection));
    if (!isExport) {
        SaveText(file, section, "CreateUnmatchedModels", YesNo(options->createUnmatchedModels));
        SaveText(file, section, "IgnoreModelType", YesNo(options->ignoreModelType));
        SaveText(file, section, "ImportScaling", YesNo(options->importScaling));
        // Uses the same condition as Load, so a choice that was not on offer does not replace the
        // remembered one.
        if (options->takeStartEndEnabled)
            SaveText(file, section, "TakeStartEnd", ChoiceText(kStreamTakeStartEndTexts, options->takeStartEnd));
        return;
    }
    SaveText(file, section, "FileCreation", ChoiceText(kStreamFileCreationTexts, options->fileCreation));
    // When the file options are disabled, their stored answers stay as they are for a later export
    // that enables them.
    if (options->fileOptionsEnabled) {
        SaveText(file, section, "OneTakePerFile", YesNo(options->oneTakePerFile));
        SaveText(file, section, "AddPrefix", YesNo(options->addPrefix));
    }
}
