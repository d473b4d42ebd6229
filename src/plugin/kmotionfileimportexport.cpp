/*
 * Moves animation between the host scene and a list of files that must share one format. Import
 * checks the format, pairs ASF with AMC files, opens the files, settles the options and reads;
 * Export checks, prepares one or more output entries, settles the options and writes. An entry
 * owns the stream and settings of one file, and a scope object destroys the entries however the
 * operation ends. In an ASF/AMC set the ASF comes first, because the AMC files borrow its
 * skeleton. Failures and questions are worded in mErrorText, which both operations empty at the
 * start.
 */
#include "plugin/kmotionfileimportexport.h"

#include "core/ktime.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "platform/files.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kobject.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kscene.h"
#include "plugin/kmotionstream.h"
#include "plugin/kstreammotion.h"
#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamtimes.h"
#include "scene/kzeltakeinfo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

// Despite its import group, the export steps write the take name under this path as well;
// ReadFiles reads it to choose the host take.
const char kCurrentTakeName[] = "Import|AdvOptGrp|FileFormat|Zel|Current_Take_Name";
const char kZelPassword[] = "Import|AdvOptGrp|FileFormat|Zel|Password";
const char kExportStart[] = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
const char kExportFrameCount[] = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
const char kExportFrameRate[] = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
const char kExportFromGlobal[] = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";
// Starts with a line break because it is appended to a list of file names that ends without one.
const char kContinueQuestion[] = "\nDo you want to proceed anyway?";

// Gives null when there is no SDK manager, and each caller tests for that.
sdk::KZelIOPluginRegistry* Registry()
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    return manager ? manager->GetIOPluginRegistry() : nullptr;
}

KString Lower(const char* text)
{
    std::string lower(text ? text : "");
    // The detour through unsigned char is needed because tolower is undefined for negative values,
    // which a plain char above 127 may have.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return KString(lower.c_str());
}

bool HasExtension(const char* path, const char* extension)
{
    return ExtractFileExtension(path).CompareNoCase(extension) == 0;
}

KString FileName(const char* path) { return ExtractFileName(path, true); }

KString JoinPath(const KString& folder, const KString& name)
{
    // A file named without a folder stays relative instead of landing in the root folder.
    return folder.IsEmpty() ? name : folder + "/" + name;
}

/// The SDK keeps the host's global time mode while files are read or written.
void SyncGlobalTimeMode()
{
    sdk::KTime_SetGlobalTimeMode(static_cast<sdk::KTime::ETimeMode>(ZelAM_ToZelTimeMode(KTime_GetGlobalTimeMode())),
                                 0.0);
}

void AddSubtree(KTransformNode* node, KObjectSet* into)
{
    if (!node)
        return;
    // A node goes in before its children. The null test above also serves callers that found no
    // start model.
    into->Add(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        AddSubtree(node->GetChild(i), into);
}

void AddAllModels(KObjectSet* into)
{
    for (KModel* root : KStreamOptions_GetRootModels())
        AddSubtree(root, into);
}

/// The start model of modes 3 to 5, climbed by the mode's rule.
KModel* ClimbForMode(KModel* model, int mode)
{
    if (!model)
        return nullptr;
    // In the mode for a model and its children neither branch applies, and the start model is
    // returned as it came.
    if (mode == kSelectionPrefixGroup) {
        model = KMotionFileImportExport::FindGroupRoot(model, true);
        // FindGroupRoot gives a model back for any non-null start, so the result needs no test. A
        // null that merely holds one skeleton root or limb node is stepped over, and the skeleton
        // itself becomes the start.
        if (model->Is(KModelNull::ClassId) && model->GetChildCount() == 1) {
            KTransformNode* child = model->GetChild(0);
            if (child && (child->Is(KModelRoot::ClassId) || child->Is(KLimbNode::ClassId)))
                model = static_cast<KModel*>(child);
        }
    } else if (mode == kSelectionSelectedHierarchy) {
        // Climbs to the topmost model without looking at prefixes; a model whose parent is not a
        // KModel stays the start.
        if (auto* parent = dynamic_cast<KModel*>(model->GetParent()))
            model = KMotionFileImportExport::FindGroupRoot(parent, false);
    }
    return model;
}

/// Fills the set by the selection mode; modes 0 and 1 add nothing.
void FillByMode(KObjectSet* into, int mode, KGenericObjectList* objects)
{
    switch (mode) {
    case kSelectionSelectedModelsOnly:
        // A list from the caller replaces the host's selection entirely, even when it is empty.
        if (objects) {
            for (int i = 0; i < objects->GetCount(); ++i)
                into->Add((*objects)[i]);
        } else {
            for (int i = 0; i < KModel_GetSelectionCount(); ++i)
                into->Add(KModel_GetSelectedModel(i));
        }
        return;
    case kSelectionSelectedModelAndChildren:
    case kSelectionPrefixGroup:
    case kSelectionSelectedHierarchy: {
        // Only the first object counts in these modes. An empty list or a first object that is no
        // KModel gives null, and then nothing is added.
        KModel* start = objects ? (objects->GetCount() > 0 ? dynamic_cast<KModel*>((*objects)[0]) : nullptr)
                                : KModel_GetSelectedModel(0);
        AddSubtree(ClimbForMode(start, mode), into);
        return;
    }
    case kSelectionAllModels:
        AddAllModels(into);
        return;
    default:
        return;
    }
}

/// Destroys a driver's entries whatever way its operation ends.
class EntriesScope
{
public:
    explicit EntriesScope(KMotionStreamEntries& entries) : mEntries(entries) {}
    ~EntriesScope() { KMotionFileImportExport::DestroyEntries(mEntries); }
    EntriesScope(const EntriesScope&) = delete;
    EntriesScope& operator=(const EntriesScope&) = delete;

private:
    // Refers to a list owned elsewhere, which must outlive the scope; Import and Export therefore
    // declare the list first.
    KMotionStreamEntries& mEntries;
};

/// Host takes a file of the operation goes over: the current one or all of them.
std::vector<KTake*> TakesToWrite(bool currentOnly)
{
    KScene& scene = KCore::TheOne().GetScene();
    std::vector<KTake*> takes;
    // Without a current take the result is empty, so the callers prepare no file or take for it.
    if (currentOnly) {
        if (KTake* current = scene.GetCurrentTake(true))
            takes.push_back(current);
        return takes;
    }
    for (int i = 0; i < scene.TakeGetCount(); ++i)
        takes.push_back(scene.FindTake(i));
    return takes;
}

} // namespace

// Shared by all objects of the class: once the user declines further questions in one import,
// later imports do not ask either while this stays false.
bool KMotionFileImportExport::sPromptOnPartialMatch = true;

// Takes over both pointers, which the destructor deletes; a caller must not delete them once the
// entry exists.
KMotionStreamEntry::KMotionStreamEntry(KStreamMotion* aStream, KMotionFileSettings* aSettings)
    : stream(aStream), settings(aSettings)
{
}

KMotionStreamEntry::~KMotionStreamEntry()
{
    delete stream;
    delete settings;
}

KMotionFileImportExport::KMotionFileImportExport() = default;

KMotionFileImportExport::~KMotionFileImportExport()
{
    // The list holds plain pointers to strings made with new, so they are deleted one by one
    // before it is cleared.
    for (int i = mFiles.GetCount() - 1; i >= 0; --i)
        delete mFiles[i];
    mFiles.Clear();
}

IObject* KMotionFileImportExport::IQuery(int interfaceId, int)
{
    return interfaceId == 2 ? this : nullptr;
}

void KMotionFileImportExport::AddFile(const char* path)
{
    // Keeps its own copy of the path. If memory or the list fails, the path is dropped without a
    // message and the count does not grow.
    if (auto* copy = new (std::nothrow) KString(path)) {
        if (mFiles.Add(copy) < 0)
            delete copy;
    }
}

// The text belongs to the list and is valid only while that file stays in it; an index out of
// range gives null.
const char* KMotionFileImportExport::GetFile(int index) const
{
    return index >= 0 && index < mFiles.GetCount() ? mFiles[index]->Buffer() : nullptr;
}

// Reports success in each case; without an options object there is simply nothing to load.
bool KMotionFileImportExport::LoadOptions(bool isExport, KStreamOptions* options, bool withSelection)
{
    if (options)
        KStreamOptions::Load(isExport, options, withSelection);
    return true;
}

bool KMotionFileImportExport::SaveOptions(bool isExport, const KStreamOptions* options)
{
    if (options)
        KStreamOptions::Save(isExport, options);
    return true;
}

void KMotionFileImportExport::DestroyEntries(KMotionStreamEntries& entries)
{
    // Emptying the list after the deletes lets a second call find nothing to destroy.
    for (int i = entries.GetCount() - 1; i >= 0; --i)
        delete entries[i];
    entries.Clear();
}

bool KMotionFileImportExport::IsAsfAmcFormat(int formatId, bool import)
{
    sdk::KZelIOPluginRegistry* registry = Registry();
    // The lookup gives -1 for an extension it does not know, so an unknown format id would
    // otherwise compare equal to a failed lookup.
    if (!registry || formatId < 0)
        return false;
    if (import)
        return formatId == registry->FindReaderIDByExtension("asf") ||
               formatId == registry->FindReaderIDByExtension("amc");
    return formatId == registry->FindWriterIDByExtension("asf") || formatId == registry->FindWriterIDByExtension("amc");
}

KString KMotionFileImportExport::CleanFileName(const char* name)
{
    std::string text(name ? name : "");
    for (char& c : text) {
        // Turns "Run 1/a" into "Run_1_a". The dot is not in the set, so a name can be cleaned
        // together with its extension. The test for zero is there because strchr also finds the
        // end of its own string.
        if (std::strchr(" \t\\/:*?\"<>|", c) && c != '\0')
            c = '_';
    }
    return KString(text.c_str());
}

// ---------------------------------------------------------------------------------------------
// Checks and pairing

bool KMotionFileImportExport::CheckFileFormat(int* formatId, bool import)
{
    // An empty list fails without a message.
    if (mFiles.GetCount() == 0)
        return false;
    sdk::KZelIOPluginRegistry* registry = Registry();
    int first = -1;
    for (int i = 0; i < mFiles.GetCount(); ++i) {
        KString extension = ExtractFileExtension(mFiles[i]->Buffer());
        // An ASF/AMC set goes by its motion files' format.
        if (extension.CompareNoCase("asf") == 0)
            extension = "amc";
        // Without a registry the id stays -1, and the first file is then refused as unsupported.
        int id = -1;
        if (registry)
            id = import ? registry->FindReaderIDByExtension(extension) : registry->FindWriterIDByExtension(extension);
        if (i == 0)
            first = id;
        // Written before the tests, so the caller receives the first file's id even when a later
        // file fails.
        if (formatId)
            *formatId = first;
        if (id == -1) {
            mErrorText = "File format not supported.";
            return false;
        }
        // The first file sets the standard: s.asf with a.amc passes, since both are looked up as
        // amc, while a.amc with b.c3d stops at the second file.
        if (id != first) {
            mErrorText = "All files must be of the same file format.";
            return false;
        }
    }
    return true;
}

// On success the ASF file stands first in mFiles, which the later steps rely on. One ASF is moved
// there, none means that the user is asked for one, and several are refused.
bool KMotionFileImportExport::PairAsfAmcFiles()
{
    int asfCount = 0;
    int asfIndex = -1;
    for (int i = 0; i < mFiles.GetCount(); ++i) {
        if (HasExtension(mFiles[i]->Buffer(), "asf")) {
            if (asfCount++ == 0)
                asfIndex = i;
        }
    }
    if (asfCount == 1 && mFiles.GetCount() == 1)
        return Confirm("No AMC file selected, continue?");
    if (asfCount == 1) {
        // The pointer itself moves, so nothing is copied or freed: a.amc, s.asf, b.amc becomes
        // s.asf, a.amc, b.amc.
        KString* asf = mFiles[asfIndex];
        mFiles.RemoveAt(asfIndex);
        mFiles.InsertAt(0, asf);
        return true;
    }
    if (asfCount > 1) {
        mErrorText = "Must select one and only one ASF file.";
        return false;
    }
    KString path;
    if (!SelectAsfFile(true, path) || path.IsEmpty())
        return false;
    auto* copy = new (std::nothrow) KString(path);
    // If the list refuses the copy, it still belongs to this method and is deleted; if the
    // allocation failed, the delete acts on null and does nothing.
    if (!copy || mFiles.InsertAt(0, copy) < 0) {
        delete copy;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Import

bool KMotionFileImportExport::OpenFiles(int formatId, KMotionStreamEntries& entries)
{
    SyncGlobalTimeMode();
    const bool asfAmc = IsAsfAmcFormat(formatId, true);
    // Files that fail leave no gap in the entries, so after a failure an entry's index no longer
    // equals its file's index in mFiles.
    KString failures;
    bool firstFailed = false;
    for (int i = 0; i < mFiles.GetCount(); ++i) {
        const char* path = mFiles[i]->Buffer();
        KMotionStreamEntry* entry = nullptr;
        // A file that cannot be opened for reading gets no entry: reading it could only fail.
        if (FileExist(path) && sdk::platform::HasAccess(path, true, false))
            entry = CreateStreamEntry(path, true);
        if (entry && entries.Add(entry) >= 0)
            continue;
        // Reached with null when no entry was made, or with an entry that the list refused and
        // nobody else owns.
        delete entry;
        failures += "\n    ";
        failures += FileName(path);
        firstFailed = firstFailed || i == 0;
    }
    if (failures.IsEmpty())
        return true;
    // Pairing put the ASF first, and the AMC files depend on its skeleton, so there is no point in
    // asking whether to go on without it.
    if (asfAmc && firstFailed) {
        mErrorText = "Can not open " + FileName(mFiles[0]->Buffer());
        return false;
    }
    mErrorText = "The following files could not be opened:" + failures;
    if (entries.GetCount() == 0)
        return false;
    mErrorText += kContinueQuestion;
    if (!Confirm(mErrorText))
        return false;
    // The user chose to go on with the files that did open, so the text must not remain as the
    // error of a running import.
    mErrorText.Empty();
    return true;
}

void KMotionFileImportExport::SelectTakeByName(const char* takeName, KMotionStreamEntries& entries)
{
    if (!takeName)
        return;
    for (int i = 0; i < entries.GetCount(); ++i) {
        KMotionFileSettings* settings = entries[i]->settings;
        if (!settings || !settings->IsNativeFormat())
            continue;
        for (int t = 0; t < settings->mTakeInfos.GetCount(); ++t) {
            sdk::KZelTakeInfo* info = settings->mTakeInfos[t];
            // Takes are only switched off here, never on: a match keeps the state it had, and a
            // name that matches nothing leaves the native files with no selected take.
            if (info && std::strcmp(info->mName.Buffer(), takeName) != 0)
                info->mSelect = false;
        }
    }
}

int KMotionFileImportExport::DefaultToNewTakes(int formatId, bool interactive,
                                               const KMotionStreamEntries& entries) const
{
    if (interactive)
        return 1;
    sdk::KZelIOPluginRegistry* registry = Registry();
    // The ASF is not a motion, so it is left out of the count: an ASF with two AMC files makes 3
    // and gives 1, an ASF with one makes 2 and gives 0.
    if (IsAsfAmcFormat(formatId, true))
        return mFiles.GetCount() > 2 ? 1 : 0;
    if (registry && registry->ReaderIsZEL(formatId)) {
        // Counts over all entries, so SelectTakeByName has to run first; a name that leaves one
        // take selected then gives 0.
        int selected = 0;
        for (int i = 0; i < entries.GetCount(); ++i) {
            const KMotionFileSettings* settings = entries[i]->settings;
            for (int t = 0; settings && t < settings->mTakeInfos.GetCount(); ++t)
                selected += settings->mTakeInfos[t] && settings->mTakeInfos[t]->mSelect ? 1 : 0;
        }
        return selected > 1 ? 1 : 0;
    }
    return mFiles.GetCount() > 1 ? 1 : 0;
}

KModel* KMotionFileImportExport::FindGroupRoot(KModel* model, bool samePrefix)
{
    while (model) {
        // A parent that is not a KModel ends the climb just as a missing one does.
        auto* parent = dynamic_cast<KModel*>(model->GetParent());
        if (!parent)
            return model;
        if (samePrefix) {
            // The namespace is taken afresh at each step. With the chain A, A, B from the start
            // upwards, the second A is returned. A model without a namespace does not stop the
            // climb.
            const KString prefix = model->GetObjectNamespace();
            if (!prefix.IsEmpty() && prefix.CompareNoCase(parent->GetObjectNamespace()) != 0)
                return model;
        }
        model = parent;
    }
    return model;
}

void KMotionFileImportExport::FillImportTargets(KObjectSet* targets, const KStreamOptions* options,
                                                KMotionImportOptions* importOptions, KGenericObjectList* objects)
{
    const int mode = options->modelSelection;
    FillByMode(targets, mode, objects);
    // The two hierarchy modes always create what does not match, whatever the option says, since
    // FillByMode gives them no targets to match.
    importOptions->mCreateUnmatched =
        mode == kSelectionSeparateHierarchies || mode == kSelectionSameHierarchy || options->createUnmatchedModels;
    importOptions->mSelectionMode = 0;
    // Only the address is kept, so the set must live as long as the import options are used.
    importOptions->mModels = targets;
    importOptions->mIgnoreModelType = options->ignoreModelType;
    importOptions->mLooseHierarchy = false;
    importOptions->mScaleMatched = options->importScaling;
    // The values 1 and 2 exclude each other; with another value neither the take times nor the
    // data span is used.
    importOptions->mApplyTakeTimes = options->takeStartEnd == 1;
    importOptions->mTakeSpanFromData = options->takeStartEnd == 2;
}

// Takes each selected file through reading, an optional match check and applying to the models.
// Failed files are collected and the loop goes on, except that a failed ASF ends it.
bool KMotionFileImportExport::ReadFiles(int formatId, const KStreamOptions* options, KMotionStreamEntries& entries,
                                        KGenericObjectList* objects)
{
    KString failures = "The following files could not be read:";
    KString canceled = "Operation canceled before the following files could be read:";
    const bool asfAmc = IsAsfAmcFormat(formatId, true);
    std::vector<KMotionStreamEntry*> files;
    for (int i = 0; i < entries.GetCount(); ++i) {
        if (entries[i]->selected) {
            // Entries keep their order, so when the ASF is there it is also the first file read.
            files.push_back(entries[i]);
        } else if (i == 0 && asfAmc) {
            mErrorText = "ASF file " + FileName(entries[0]->stream->mFileName) + " must be selected.";
            return false;
        }
    }
    // Nothing selected counts as success, with no progress shown.
    if (files.empty())
        return true;
    const KMotionStreamEntry* asfEntry =
        asfAmc && entries[0]->settings->mKind == kMotionFileASF ? entries[0] : nullptr;

    KObjectSet targets("");
    KObjectSet matched("");
    KMotionImportOptions importOptions;
    importOptions.Init();
    FillImportTargets(&targets, options, &importOptions, objects);
    importOptions.mMatchedModels = &matched;
    if (asfAmc)
        importOptions.mMatchThroughChildren = true;

    KScene& scene = KCore::TheOne().GetScene();
    KProgress* progress = KGetGlobalProgress(true);
    // The loop below is left only through break, never by a return, so the End call after it is
    // always reached.
    progress->Begin("Importing");
    progress->SetStepCount(static_cast<int>(files.size()));
    const int mode = options->modelSelection;
    bool allOk = true;
    bool asfFailed = false;
    // The full size means that nobody canceled; a smaller value is the index of the first file
    // left unread.
    size_t cancelAfter = files.size();
    // Outlives one pass on purpose of sharing: the take chosen for the first file that names one
    // also serves the files after it.
    KString takeName;
    for (size_t i = 0; i < files.size(); ++i) {
        KMotionStreamEntry* entry = files[i];
        KMotionFileSettings* settings = entry->settings;
        sdk::KZelIOSettings* io = settings->mIOSettings;
        const KString name = FileName(entry->stream->mFileName);
        const bool last = i + 1 == files.size();
        const bool isAsf = entry == asfEntry;
        progress->SetCaption(("Importing " + name + (last ? "" : " - Hold ESC key to cancel next files")).Buffer());
        // Whatever the previous file left in the set must not become a target of this one.
        if (mode == kSelectionSeparateHierarchies)
            targets.DisconnectAll();
        if (i > 0)
            importOptions.mSelectionMode = 0;
        if (asfEntry && !isAsf) {
            // The skeleton exists because the ASF entry was read in an earlier pass of this loop.
            io->mImportMotionInfo.SetAsfScene(asfEntry->settings->mIOSettings->mImportMotionInfo.mAsfScene, false);
        }
        if (settings->IsMotionFormat()) {
            KMotionOptionPaths paths(*settings);
            const int kind = settings->mKind;
            // When the motion goes onto models already in the scene, these other formats are kept
            // from adding a reference node of their own.
            if (kind != kMotionFileC3D && kind != kMotionFileTRC && kind != kMotionFileHTR &&
                mode != kSelectionSeparateHierarchies && mode != kSelectionSameHierarchy)
                io->SetBoolProp(paths.GetPath("MotionCreateReferenceNode"), false);
            io->SetBoolProp(paths.GetPath("MotionRenameDuplicateNames"), true);
        }

        bool ok = entry->stream->ReadFile(settings);
        bool skip = false;
        bool stop = false;
        bool checked = false;
        // No check is made where there is nothing to compare with: in separate hierarchies, for
        // the first file of a common hierarchy, and for AMC files, whose ASF was already checked
        // for the whole set.
        if (ok && sPromptOnPartialMatch && mode != kSelectionSeparateHierarchies &&
            !(mode == kSelectionSameHierarchy && i == 0) && !(asfEntry && !isAsf)) {
            checked = true;
            matched.DisconnectAll();
            ok = entry->stream->MatchModels(settings, &importOptions);
            const int matchedCount = matched.GetSrcCount();
            // The smaller count is the best result possible. With 20 nodes in the file and 15
            // targets, 15 matches raise no question although 5 nodes are left over, while 12 do.
            if (ok && matchedCount < std::min(importOptions.mFileNodeCount, importOptions.mTargetCount)) {
                bool dontPrompt = false;
                const int answer = ConfirmModelMatch(importOptions.mFileNodeCount, importOptions.mTargetCount,
                                                     matchedCount, name, importOptions.mCreateUnmatched, dontPrompt);
                // Takes effect at once, as the condition above is tested again for the next file.
                if (dontPrompt)
                    sPromptOnPartialMatch = false;
                // Answer 1 carries on, 2 leaves out this file only, and anything else ends the
                // import.
                skip = answer == 2;
                stop = answer != 1 && answer != 2;
            }
        }
        if (stop)
            break;
        // An ASF that comes with motion files is only read for its skeleton; one that comes alone
        // is applied itself.
        if (ok && !skip && !(isAsf && files.size() > 1)) {
            KTake* previous = scene.GetCurrentTake(true);
            KTake* handled = nullptr;
            bool created = false;
            // Looked up only while no take is settled. A failed apply empties the name again, so
            // the next file may choose its own.
            if (takeName.IsEmpty()) {
                takeName = io->GetStringProp(kCurrentTakeName, "").Buffer();
                if (!takeName.IsEmpty()) {
                    handled = scene.FindTake(takeName);
                    if (!handled) {
                        handled = scene.CreateTake(takeName);
                        scene.TakeAdd(handled);
                        created = true;
                        // A take made here receives the file's times even if the options say
                        // otherwise, and the flag stays on for the files that follow.
                        importOptions.mApplyTakeTimes = true;
                    }
                    if (handled != previous)
                        scene.SetCurrentTake(handled, true);
                }
            }
            // The last argument tells whether MatchModels has already run for this file.
            ok = entry->stream->ApplyToModels(settings, &importOptions, !checked);
            if (!ok) {
                takeName.Empty();
                if (handled) {
                    // The previous take must be current again before the new one is destroyed, or
                    // the scene would be left on a destroyed take.
                    scene.SetCurrentTake(previous, true);
                    if (created)
                        scene.TakeDestroy(handled);
                }
            }
        }
        if (ok) {
            progress->Step();
            // A skipped file passes here too. A cancel after the last file is ignored, because no
            // file is left to drop; after the first of three, cancelAfter is 1 and files 1 and 2
            // are reported.
            if (progress->IsCancelRequested() && !last) {
                cancelAfter = i + 1;
                break;
            }
            continue;
        }
        failures += "\n    " + name;
        if (!entry->stream->GetErrorText().IsEmpty())
            failures += ": " + entry->stream->GetErrorText();
        allOk = false;
        // The remaining files need this skeleton, so its message replaces the collected list and
        // the loop ends.
        if (isAsf) {
            mErrorText = "Can not read " + name;
            asfFailed = true;
            break;
        }
    }
    progress->End();
    targets.DisconnectAll();
    matched.DisconnectAll();

    const bool wasCanceled = cancelAfter < files.size();
    for (size_t j = cancelAfter; j < files.size(); ++j)
        canceled += "\n    " + FileName(files[j]->stream->mFileName);
    if (asfFailed)
        return false;
    if (!allOk) {
        mErrorText = failures;
        if (wasCanceled)
            mErrorText += "\n" + canceled;
        return false;
    }
    if (wasCanceled) {
        mErrorText = canceled;
        return false;
    }
    return true;
}

bool KMotionFileImportExport::Import(KGenericObjectList* objects, bool interactive, const char* takeName,
                                     const KStreamOptions* explicitOptions)
{
    mErrorText.Empty();
    if (mFiles.GetCount() == 0 && !SelectFiles(true))
        return false;
    int formatId = -1;
    if (!CheckFileFormat(&formatId, true))
        return false;
    // Pairing has to come before the files are counted and opened, as it may add the ASF to the
    // list and changes the order.
    const bool asfAmc = IsAsfAmcFormat(formatId, true);
    if (asfAmc && !PairAsfAmcFiles())
        return false;

    KStreamOptions options;
    const int count = mFiles.GetCount();
    // The ASF is not counted as a motion: one ASF with three AMC files gives 3, while a single ASF
    // still gives 1.
    KStreamOptions::InitForImport(&options, asfAmc && count > 1 ? count - 1 : count, objects);
    KMotionStreamEntries entries;
    // Destroys the entries on each return below, including the refusals.
    const EntriesScope scope(entries);
    if (!OpenFiles(formatId, entries))
        return false;
    sdk::KZelIOPluginRegistry* registry = Registry();
    // Has to precede the call of DefaultToNewTakes, which counts the takes still selected.
    if (takeName && registry && registry->ReaderIsZEL(formatId))
        SelectTakeByName(takeName, entries);
    LoadOptions(false, &options, interactive);
    if (!ShowStreamOptions(false, asfAmc, &options, entries, interactive,
                           DefaultToNewTakes(formatId, interactive, entries)))
        return false;
    // An import without the form leaves the stored options as they were.
    if (interactive)
        SaveOptions(false, &options);
    // Options passed by the caller govern the reading only; the form and the stored values work on
    // the local ones.
    return ReadFiles(formatId, explicitOptions ? explicitOptions : &options, entries, objects);
}

// ---------------------------------------------------------------------------------------------
// Export

void KMotionFileImportExport::FillExportModels(KObjectSet* models, const KStreamOptions* options)
{
    const int mode = options->modelSelection;
    // For the two lower modes the set stays empty. The null list makes FillByMode go by the host's
    // selection.
    if (mode >= kSelectionSelectedModelsOnly)
        FillByMode(models, mode, nullptr);
}

bool KMotionFileImportExport::SelectionFormsHierarchy()
{
    std::vector<KModel*> open;
    std::vector<KModel*> connected;
    // Starts with the first selected model and moves over others that are parent or child of one
    // already connected; the selection holds together if none is left. Two siblings alone fail,
    // but pass when their parent is selected too.
    for (int i = 0; i < KModel_GetSelectionCount(); ++i)
        (i == 0 ? connected : open).push_back(KModel_GetSelectedModel(i));
    auto touches = [&](const KModel* model) {
        for (const KModel* other : connected) {
            if (model->GetParent() == other || other->GetParent() == model)
                return true;
        }
        return false;
    };
    for (bool moved = true; moved && !open.empty();) {
        moved = false;
        for (size_t i = 0; i < open.size(); ++i) {
            if (touches(open[i])) {
                connected.push_back(open[i]);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                moved = true;
                // The scan starts again because a model refused earlier may now touch. In a chain
                // A, B, C selected as A, C, B, C joins only after B has.
                break;
            }
        }
    }
    return open.empty();
}

KModelOptical* KMotionFileImportExport::GetSelectedOpticalModel()
{
    auto* optical = static_cast<KModelOptical*>(KModel_GetSelectedObject(KModelOptical::ClassId));
    if (!optical)
        return nullptr;
    for (int i = 0; i < KModel_GetSelectionCount(); ++i) {
        KModel* model = KModel_GetSelectedModel(i);
        if (model == optical)
            continue;
        // Besides the optical model itself, only markers of kind 1 directly below it may be
        // selected; anything else means that the selection is not a plain optical one.
        const auto* marker = dynamic_cast<const KModelMarker*>(model);
        if (!marker || marker->GetMarkerKind() != 1 || marker->GetParent() != optical)
            return nullptr;
    }
    return optical;
}

// Returns a complete entry or null; on each failure the stream and settings made so far are
// deleted, so the caller has nothing to clean up.
KMotionStreamEntry* KMotionFileImportExport::CreateStreamEntry(const char* path, bool readMode)
{
    auto* stream = new (std::nothrow) KStreamMotion(path, readMode ? 1 : 0);
    if (!stream)
        return nullptr;
    KMotionFileSettings* settings = readMode ? stream->CreateImportSettings() : stream->CreateExportSettings();
    if (!settings || !settings->mIOSettings || settings->mFormatId == -1) {
        delete settings;
        delete stream;
        return nullptr;
    }
    // A native file written from here starts out with animation only; the other content listed is
    // switched off.
    if (!readMode && settings->IsNativeFormat()) {
        sdk::KZelIOSettings* io = settings->mIOSettings;
        for (const char* option : {"Material", "Texture", "Shape", "Gobo", "Character", "Global_Settings", "Pivot",
                                   "EMBEDDED"})
            io->SetBoolProp((KString("Export|AdvOptGrp|Zel|") + option).Buffer(), false);
        io->SetBoolProp("Export|AdvOptGrp|Zel|Animation", true);
    }
    auto* entry = new (std::nothrow) KMotionStreamEntry(stream, settings);
    // When the allocation fails no constructor has run, so the stream and the settings still
    // belong to this method.
    if (!entry) {
        delete settings;
        delete stream;
    }
    return entry;
}

// Makes the output entries: one holding all takes for the native format, otherwise one per take,
// with the ASF in front for an ASF/AMC set. Afterwards it checks that the selection can be
// exported, and may narrow or change the model mode in the options.
bool KMotionFileImportExport::PrepareExportFiles(int formatId, KStreamOptions* options, KMotionStreamEntries& entries,
                                                 bool currentTakeOnly, bool takeSuffix)
{
    sdk::KZelIOPluginRegistry* registry = Registry();
    if (!registry || mFiles.GetCount() == 0)
        return false;
    const char* main = mFiles[0]->Buffer();
    KString folder = ExtractDirectoryFromFilePath(main);
    KString base = ExtractFileName(main, false);
    KString extension = ExtractFileExtension(main);
    // A second path counts only when there are exactly two files, which is how an ASF and an AMC
    // name are given together.
    const char* second = mFiles.GetCount() == 2 ? mFiles[1]->Buffer() : nullptr;
    KScene& scene = KCore::TheOne().GetScene();

    if (registry->WriterIsZEL(formatId)) {
        KMotionStreamEntry* entry = CreateStreamEntry(main, false);
        if (!entry || entries.Add(entry) < 0) {
            delete entry;
            mErrorText = "Can not create " + FileName(main);
            return false;
        }
        KTake* current = scene.GetCurrentTake(true);
        entry->settings->mIOSettings->SetStringProp(kCurrentTakeName, current ? current->GetTakeName().Buffer() : "");
        // The takes become records in the one entry, all selected; WriteFiles can later split them
        // into a file each.
        for (KTake* take : TakesToWrite(currentTakeOnly)) {
            auto* info = new (std::nothrow) sdk::KZelTakeInfo;
            if (!info)
                continue;
            ZelAM_FillTakeInfo(nullptr, take, info);
            info->mSelect = true;
            if (entry->settings->mTakeInfos.Add(info) < 0)
                delete info;
        }
        mErrorText.Empty();
        return true;
    }

    if (IsAsfAmcFormat(formatId, false)) {
        KString asf;
        // With s.asf and walk.amc the motion takes its folder and base name from walk.amc. With
        // s.asf alone the motion files are named after s. An AMC given first keeps its own name.
        if (!base.IsEmpty() && extension.CompareNoCase("asf") == 0) {
            asf = JoinPath(folder, base + ".asf");
            if (second) {
                base = ExtractFileName(second, false);
                folder = ExtractDirectoryFromFilePath(second);
            }
        } else if (extension.CompareNoCase("amc") == 0 && second && HasExtension(second, "asf")) {
            asf = JoinPath(ExtractDirectoryFromFilePath(second), ExtractFileName(second, false) + ".asf");
        } else if (!SelectAsfFile(false, asf) || asf.IsEmpty()) {
            return false;
        }
        if (FileExist(asf)) {
            // With 0 the user is asked, where 2 merges and 3 gives up; a setting of 2 merges
            // without asking. Other values leave the merge flag as it was.
            if (options->fileCreation == 0) {
                const int answer = AskExistingFileMerge(FileName(asf));
                if (answer == 2) {
                    options->mergeExisting = true;
                } else if (answer == 3) {
                    mErrorText = "Can not create " + FileName(asf);
                    return false;
                }
            } else if (options->fileCreation == 2) {
                options->mergeExisting = true;
            }
        }
        // A merged ASF is opened for reading, since WriteFiles then takes the skeleton out of the
        // existing file instead of writing it.
        KMotionStreamEntry* entry = CreateStreamEntry(asf, options->mergeExisting);
        if (!entry || entries.Add(entry) < 0) {
            delete entry;
            mErrorText = "Can not create " + FileName(asf);
            return false;
        }
        // From here on the names are built for the motion files.
        extension = "amc";
        if (!options->mergeExisting) {
            KMotionOptionPaths paths(*entry->settings);
            entry->settings->mIOSettings->SetBoolProp(paths.GetPath("MotionFromGlobalPosition"),
                                                      GetSelectedOpticalModel() != nullptr);
        }
    }

    KModelOptical* optical = GetSelectedOpticalModel();
    bool failed = false;
    for (KTake* take : TakesToWrite(currentTakeOnly)) {
        KString name = base;
        // Without the suffix the takes would all get one path, so Export drops it only when it
        // asks for the current take alone. With it, base walk, take "Run 1" and extension C3D give
        // walk_Run_1.c3d.
        if (takeSuffix)
            name += "_" + CleanFileName(take->GetTakeName());
        const KString path = JoinPath(folder, name + "." + Lower(extension));
        KMotionStreamEntry* entry = CreateStreamEntry(path, false);
        if (!entry || entries.Add(entry) < 0) {
            delete entry;
            // The heading is written once, at the first failure; later ones add only their line.
            mErrorText += failed ? "\n   " : "The following files could not be created:\n   ";
            mErrorText += FileName(path);
            failed = true;
            continue;
        }
        sdk::KZelIOSettings* io = entry->settings->mIOSettings;
        io->SetStringProp(kCurrentTakeName, take->GetTakeName().Buffer());
        // The rate goes under the export group, as the writers will set the direction.
        io->mExportMotionInfo.mDirection = 1;
        double duration = 0.0;
        const double period = optical ? optical->GetSamplingPeriod().GetSecondDouble() : 0.0;
        // A sampled optical model brings its own range and rate: a period of 0.01 seconds gives
        // 100 frames per second. A period of zero would break the division, so the take's span is
        // used then.
        if (optical && period > 0.0) {
            io->SetKTimeProp(kExportStart, sdk::KTime(optical->GetFirstSampleTime().Get()));
            io->mExportMotionInfo.SetTimeMode(sdk::KTime::eTimeModeDefault, 1.0 / period);
            duration = (optical->GetLastSampleTime() - optical->GetFirstSampleTime()).GetSecondDouble();
            io->SetBoolProp(kExportFromGlobal, true);
        } else {
            const KTimeSpan span = take->GetLocalTimeSpan();
            io->SetKTimeProp(kExportStart, sdk::KTime(span.GetStart().Get()));
            io->mExportMotionInfo.SetTimeMode(
                static_cast<sdk::KTime::ETimeMode>(ZelAM_ToZelTimeMode(KTime_GetGlobalTimeMode())), 0.0);
            duration = (span.GetStop() - span.GetStart()).GetSecondDouble();
            io->SetBoolProp(kExportFromGlobal, false);
        }
        // The rate just written, so a sampled optical model counts its own frames.
        const double frames = duration * io->GetDoubleProp(kExportFrameRate, 0.0) + 1.0;
        double whole = 0.0;
        const double fraction = std::modf(frames, &whole);
        // Rounds to the nearest whole, so that a product falling just short, such as 60.9999,
        // still gives 61 and no frame is lost.
        io->SetIntProp(kExportFrameCount, static_cast<int>(whole + (fraction >= 0.5 ? 1.0 : 0.0)));
    }
    if (failed) {
        mErrorText += kContinueQuestion;
        const bool proceed = Confirm(mErrorText);
        if (proceed)
            mErrorText.Empty();
        return proceed;
    }
    if (entries.GetCount() == 0) {
        mErrorText.Empty();
        return true;
    }
    const int selected = KModel_GetSelectionCount();
    const size_t roots = KStreamOptions_GetRootModels().size();
    if (selected == 0) {
        // With nothing selected the whole scene is meant, which makes one hierarchy only if it has
        // a single root.
        if (roots != 1) {
            mErrorText = "At least one model must be selected.";
            return false;
        }
        return true;
    }
    if (selected == 1 || SelectionFormsHierarchy()) {
        // Several roots cannot form one hierarchy, so the mode for all models is taken out of the
        // choice.
        if (roots != 1)
            options->modelSelectionDisabled[kSelectionAllModels] = 1;
        return true;
    }
    if (roots == 1) {
        // The selection is scattered but the scene has one root, so the export switches to all
        // models instead of refusing.
        options->modelSelectionDisabled[kSelectionSelectedModelsOnly] = 1;
        options->modelSelection = kSelectionAllModels;
        return true;
    }
    mErrorText = "Selected models must form a hierarchy.";
    return false;
}

KString KMotionFileImportExport::TakeFilePath(const KString& mainPath, const sdk::KZelTakeInfo& take, bool addPrefix)
{
    const KString chosen(take.mImportName.Buffer());
    // A stored name that includes a folder is a full choice already and is used unchanged, without
    // prefix or cleaning.
    if (!ExtractDirectoryFromFilePath(chosen).IsEmpty())
        return chosen;
    // The option form was not shown: the take's stored name names no file yet.
    const KString base = ExtractFileName(mainPath, false);
    const KString name = (addPrefix && !base.IsEmpty() ? base + "_" : KString()) + take.mName.Buffer() + "." +
                         Lower(ExtractFileExtension(mainPath));
    // Only the name is cleaned, as the folder needs its separators. From out/walk.zel and take
    // "Run 1" comes out/walk_Run_1.zel with the prefix and out/Run_1.zel without.
    return JoinPath(ExtractDirectoryFromFilePath(mainPath), CleanFileName(name));
}

// First settles which entries to write, splitting a native entry by take if asked, then writes
// them in order. Expects entries from PrepareExportFiles, with the ASF in front.
bool KMotionFileImportExport::WriteFiles(int formatId, const KStreamOptions* options, KMotionStreamEntries& entries)
{
    sdk::KZelIOPluginRegistry* registry = Registry();
    if (!registry || entries.GetCount() == 0)
        return false;
    const bool asfAmc = IsAsfAmcFormat(formatId, false);
    SyncGlobalTimeMode();

    std::vector<KMotionStreamEntry*> files;
    if (!registry->WriterIsZEL(formatId)) {
        for (int i = 0; i < entries.GetCount(); ++i) {
            if (entries[i]->selected) {
                files.push_back(entries[i]);
            } else if (i == 0 && asfAmc) {
                mErrorText = "ASF file " + FileName(entries[0]->stream->mFileName) + " must be selected.";
                return false;
            }
        }
    } else if (options->oneTakePerFile) {
        KMotionStreamEntry* first = entries[0];
        sdk::KZelIOSettings* firstIO = first->settings->mIOSettings;
        for (int t = 0; t < first->settings->mTakeInfos.GetCount(); ++t) {
            const sdk::KZelTakeInfo* info = first->settings->mTakeInfos[t];
            if (!info || !info->mSelect)
                continue;
            const KString path = TakeFilePath(first->stream->mFileName, *info, options->addPrefix);
            KMotionStreamEntry* entry = CreateStreamEntry(path, false);
            auto* copy = entry ? new (std::nothrow) sdk::KZelTakeInfo(*info) : nullptr;
            // The copy is made only if the entry was, so this one test covers both; whichever of
            // the two exists is deleted.
            if (!copy || entries.Add(entry) < 0) {
                delete copy;
                delete entry;
                mErrorText = "Can not create " + FileName(path);
                return false;
            }
            // Besides the take, only these values are carried over from the first entry; the rest
            // is what CreateStreamEntry set.
            sdk::KZelIOSettings* io = entry->settings->mIOSettings;
            io->SetStringProp(kCurrentTakeName, info->mName);
            io->SetBoolProp(kZelPassword, firstIO->GetBoolProp(kZelPassword, false));
            io->SetStringProp(kZelPassword, firstIO->GetStringProp(kZelPassword, ""));
            if (entry->settings->mTakeInfos.Add(copy) < 0)
                delete copy;
            files.push_back(entry);
        }
        // The new entries were added behind it, so the one split up is still at 0. It must live
        // until the loop is done, because the take records belong to its settings, and taking it
        // off the list does not delete it.
        entries.RemoveAt(0);
        delete first;
        if (files.empty()) {
            mErrorText = "No take is selected for export.";
            return false;
        }
    } else {
        files.push_back(entries[0]);
    }
    if (files.empty())
        return false;
    const KMotionStreamEntry* asfEntry =
        asfAmc && entries[0]->settings->mKind == kMotionFileASF ? entries[0] : nullptr;

    KObjectSet models("");
    FillExportModels(&models, options);
    KProgress* progress = KGetGlobalProgress(true);
    progress->Begin("Exporting");
    progress->SetStepCount(static_cast<int>(files.size()));
    bool result = true;
    size_t cancelAfter = files.size();
    for (size_t j = 0; j < files.size(); ++j) {
        KMotionStreamEntry* entry = files[j];
        KMotionFileSettings* settings = entry->settings;
        const KString path = entry->stream->mFileName;
        const KString name = FileName(path);
        const bool last = j + 1 == files.size();
        const bool isAsf = entry == asfEntry;
        progress->SetCaption(("Exporting " + name + (last ? "" : " - Hold ESC key to cancel next files")).Buffer());
        const bool existed = FileExist(path);
        // Becomes true when there is nothing left to write: the file was read for merging, or the
        // user keeps the existing one.
        bool done = false;
        // Reading fills the import side of the settings, from which the AMC files fetch their
        // skeleton further down.
        if (existed && isAsf && options->mergeExisting) {
            KMotionOptionPaths paths(*settings);
            settings->mIOSettings->SetBoolProp(paths.GetPath("MotionDummyNodes"), true);
            settings->mIOSettings->SetBoolProp(paths.GetPath("MotionRenameDuplicateNames"), true);
            if (!entry->stream->ReadFile(settings)) {
                mErrorText += "Can not read " + name;
                result = false;
                break;
            }
            done = true;
        } else if (existed && !isAsf && options->fileCreation == 0) {
            const int answer = AskExistingFileOverwrite(name);
            // Answer 3 ends the export without an error text, and 2 keeps the file and goes on.
            // The ASF is not asked about here, since PrepareExportFiles has dealt with it.
            if (answer == 3)
                break;
            done = answer == 2;
        }
        if (!done) {
            if (asfEntry && !isAsf) {
                sdk::KZelIOSettings* asfIO = asfEntry->settings->mIOSettings;
                // The skeleton sits on the import side if the ASF was read for merging and on the
                // export side if it was written, so the ASF has to be done first.
                sdk::KZelAsfScene* skeleton = options->mergeExisting ? asfIO->mImportMotionInfo.mAsfScene
                                                                     : asfIO->mExportMotionInfo.mAsfScene;
                settings->mIOSettings->mExportMotionInfo.SetAsfScene(skeleton, false);
            }
            entry->stream->mHostObject = &models;
            const bool written = entry->stream->Export(settings);
            // The set is local to this method while the stream lives on in its entry, so the
            // pointer must not stay behind.
            entry->stream->mHostObject = nullptr;
            if (!written) {
                // The SDK's writers never leave a partial file over an existing one; a file
                // that was not there before is not left behind.
                if (!existed && FileExist(path))
                    sdk::platform::RemoveFile(path);
                KString text = "File " + name + " could not be written";
                if (!entry->stream->GetErrorText().IsEmpty())
                    text += ": " + entry->stream->GetErrorText();
                text += ".";
                if (!mErrorText.IsEmpty())
                    mErrorText += "\n";
                mErrorText += text;
                // The result stays false even if the user goes on and the remaining files succeed.
                result = false;
                // Without the ASF the motion files have no skeleton, so no question is asked and
                // the loop ends.
                if (isAsf || !Confirm(text))
                    break;
                continue;
            }
        }
        progress->Step();
        if (progress->IsCancelRequested() && !last) {
            // Index of the first file not written; the names from there on are listed after the
            // loop.
            cancelAfter = j + 1;
            break;
        }
    }
    progress->End();
    models.DisconnectAll();
    if (cancelAfter < files.size()) {
        if (!mErrorText.IsEmpty())
            mErrorText += "\n";
        mErrorText += "Operation canceled before the following files could be written:";
        for (size_t j = cancelAfter; j < files.size(); ++j)
            mErrorText += "\n    " + FileName(files[j]->stream->mFileName);
        result = false;
    }
    return result;
}

bool KMotionFileImportExport::Export(bool interactive, KStreamOptions* explicitOptions)
{
    mErrorText.Empty();
    if (mFiles.GetCount() == 0 && !SelectFiles(false))
        return false;
    int formatId = -1;
    if (!CheckFileFormat(&formatId, false))
        return false;
    sdk::KZelIOPluginRegistry* registry = Registry();
    KStreamOptions options;
    KStreamOptions::InitForExport(&options, registry && registry->WriterIsZEL(formatId));
    KMotionStreamEntries entries;
    const EntriesScope scope(entries);
    // Options from the caller mean one unattended result: the current take under the given name.
    // Otherwise each take gets a file with its name added.
    const bool prepared = explicitOptions ? PrepareExportFiles(formatId, explicitOptions, entries, true, false)
                                          : PrepareExportFiles(formatId, &options, entries, false, true);
    if (!prepared)
        return false;
    LoadOptions(true, &options, true);
    const bool accepted =
        ShowStreamOptions(true, IsAsfAmcFormat(formatId, false), &options, entries, interactive, 0);
    // Stored before the answer is tested, so a declined form still leaves its values behind,
    // unlike in Import.
    SaveOptions(true, &options);
    if (!accepted)
        return false;
    // As in Import, the caller's options decide how the files are written, not the ones shown in
    // the form.
    return WriteFiles(formatId, explicitOptions ? explicitOptions : &options, entries);
}
