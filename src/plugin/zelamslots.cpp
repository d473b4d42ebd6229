// The slots through which the host opens, imports, saves and exports: the dialogs before
// them, the application's state around them, and the file operation that frames each road.

#include "io/kzelexporter.h"
#include "io/kzelimporter.h"
#include "io/kzeliopluginregistry.h"
#include "manager/kzelsdkmanager.h"
#include "platform/files.h"
#include "plugin/host/kapplication.h"
#include "plugin/host/kcharacter.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kfilepopup.h"
#include "plugin/host/klib.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/host/kprofiler.h"
#include "plugin/host/kundomanager.h"
#include "plugin/zelam.h"
#include "plugin/zelamprofiler.h"
#include "plugin/zelamsavedialogs.h"
#include "plugin/zelamsdkmanager.h"

namespace sdk = zelsdk_2012_0;
namespace platform = zelsdk_2012_0::platform;

namespace {

const char* kOpenExtensions[] = {"zel", "3ds", "dae", "dxf", "obj"};
const char* kInMemoryPath = "in-memory.zel";
const char* kReadOnlyMessage =
    "Unable to save the file because it is marked as read-only. Please choose a different file name.";

ZelAM_ProfilerStat sImportEndStat("ImportEndSDKScebeDestroy", 1, "ImportEnd SDKScene Destroy");
ZelAM_ProfilerStat sExportEndStat("ExportEndSDKScebeDestroy", 2, "ExportEnd SDKScene Destroy");

sdk::KZelIOPluginRegistry* Registry()
{
    // Asking for the registry makes the manager when there is none yet, so null means that no
    // manager could be made.
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    return manager ? manager->GetIOPluginRegistry() : nullptr;
}

// A file nobody may write, as a file marked read-only is.
bool IsReadOnly(const char* path)
{
    platform::FileStatus status;
    // 0222 is the write bit of owner, group and others: mode 0444 counts as read-only, 0644 does
    // not. A path for which no status is obtained also counts as writable, so a new file name
    // passes.
    return platform::GetFileStatus(path, status) && !status.isFolder && (status.permissions & 0222) == 0;
}

void SetSceneFileName(KEntity* entity, const char* path)
{
    // The cast gives null for a null entity and for one that is not a scene; both are left alone.
    if (auto* scene = dynamic_cast<KEntityScene*>(entity))
        scene->SetSceneFileName(path);
}

void SettingsFromOptions(const KZelOptions* options, ZelAM_SaveSettings& settings)
{
    // Without options the record gets format 0, which is binary, and every flag off.
    settings.mFormat = options ? options->mFileFormat.Get() : 0;
    settings.mEmbedMedia = options && options->mEmbedMedia.Get();
    settings.mOneTakePerFile = options && options->mOneTakePerFile.Get();
    settings.mUseTakeName = options && options->mUseTakeName.Get();
    settings.mText[0] = '\0';
}

// The text of the record has no counterpart here: only the format and the three flags travel back
// to the options.
void SettingsToOptions(const ZelAM_SaveSettings& settings, KZelOptions& options)
{
    options.mFileFormat.Set(settings.mFormat);
    options.mEmbedMedia.Set(settings.mEmbedMedia);
    options.mOneTakePerFile.Set(settings.mOneTakePerFile);
    options.mUseTakeName.Set(settings.mUseTakeName);
}

} // namespace

// Opens what the later calls must close: DevicePause is answered by DeviceRelease in
// AfterFileOperation, FileOperationBegin by FileOperationEnd in PostFileOpen or PostFileSave. A
// caller that has come through here must therefore reach the matching Post method on failure and
// on cancel too.
void ZelAM::BeforeFileOperation(const char* eventName)
{
    // Loaded afresh for each operation, so after a failed one mLastPath still names the file in
    // the history.
    mLastPath = KConfigFile("@History.txt", false).Get("ZEL", "LastPath", "");
    GetICinedex()->FileOperationBegin();
    KEvaluateManager::TheOne().DevicePause();
    GlobalNamedEventCall(eventName, nullptr, nullptr);
    // The state of the first tool manager decides for both, which are suspended and resumed as a
    // pair.
    if (!KDesktop_GetToolManager()->IsSuspended()) {
        KDesktop_GetToolManager()->Suspend();
        KDesktop_GetBrowsingToolManager()->Suspend();
    }
}

void ZelAM::AfterFileOperation(const char* eventName)
{
    if (KDesktop_GetToolManager()->IsSuspended()) {
        KDesktop_GetToolManager()->Resume();
        KDesktop_GetBrowsingToolManager()->Resume();
    }
    GlobalNamedEventCall(eventName, nullptr, nullptr);
    KEvaluateManager::TheOne().DeviceRelease();
}

void ZelAM::PreFileOpen(bool merge) { BeforeFileOperation(merge ? "PreFileMerge" : "PreFileOpen"); }

void ZelAM::PostFileOpen(bool success, bool rememberPath, bool merge)
{
    AfterFileOperation("FileOpen");
    if (success) {
        // On success mLastPath is no longer the path read from the history but the one ImportFile
        // has stored, so this call must follow the import.
        if (rememberPath && !mLastPath.IsEmpty())
            KConfigFile("@History.txt", true).Set("ZEL", "LastPath", mLastPath.Buffer());
        // A merge adds to the scene already open, so the current file stays what it was.
        if (!merge)
            GetICinedex()->SetCurrentFile(mLastPath.Buffer());
    }
    GetICinedex()->FileOperationEnd();
}

void ZelAM::PreFileSave() { BeforeFileOperation("PreFileSave"); }

void ZelAM::PostFileSave(bool success, bool selection, bool rememberPath)
{
    AfterFileOperation("FileSave");
    if (success) {
        // ExportToFile empties mLastPath when it writes one file per take. There is then no single
        // path to remember, and neither the history nor the current file changes.
        if (rememberPath && !mLastPath.IsEmpty())
            KConfigFile("@History.txt", true).Set("ZEL", "LastPath", mLastPath.Buffer());
        // Saving a selection does not turn the target into the file of the open scene.
        if (!selection && !mLastPath.IsEmpty()) {
            KToolKit_GetApplication()->SetCurrentFile(mLastPath.Buffer());
            GetICinedex()->SetCurrentFile(mLastPath.Buffer());
        }
    }
    GetICinedex()->FileOperationEnd();
}

bool ZelAM::OpenWithDialog(KEntity* entity, KZelOptions* options, bool merge)
{
    KLib_SetPluginNativeIO(true);
    KtFilePopup* popup = KtFilePopupCreate();
    // Must come before the popup is given its path and file name: both are cut from mLastPath,
    // which this call loads.
    PreFileOpen(merge);
    popup->SetPath(ExtractDirectoryFromFilePath(mLastPath.Buffer()).Buffer());
    popup->SetFileName(ExtractFileName(mLastPath.Buffer(), true).Buffer());
    popup->AddFilter("All Supported Formats (*.zel;*.3ds;*.dae;*.dxf;*.obj)", "*.zel;*.3ds;*.dae;*.dxf;*.obj", -1);
    const sdk::KZelIOPluginRegistry* registry = Registry();
    for (const char* extension : kOpenExtensions) {
        // The filter is added even when no description is found; its label is then empty.
        const char* description =
            registry ? registry->GetReaderFormatDescription(registry->FindReaderIDByExtension(extension)) : nullptr;
        popup->AddFilter(description ? description : "", (KString("*.") + extension).Buffer(), -1);
    }
    popup->SetMode(KtFilePopup::eOpen);
    popup->SetCaption("Open File");
    bool result = false;
    // When the user cancels, result stays false and PostFileOpen below still runs, closing what
    // PreFileOpen began.
    if (popup->Show())
        result = ImportFile(popup->GetFullFileName(), entity, options, merge, true);
    popup->Destroy();
    PostFileOpen(result, true, merge);
    KLib_SetPluginNativeIO(false);
    return result;
}

// Repeats the dialog until it yields a path that can be written or the user gives up, which is
// reported as an empty string. The answers live in mSaveSettings, a member, so a second round
// starts from those of the first.
KString ZelAM::AskForSaveFile(KEntity* entity, bool character)
{
    for (;;) {
        KString name;
        KString folder;
        KString path;
        if (!ZelAM_ShowSaveFileDialog(entity, name, folder, path, mSaveSettings, character))
            return KString();
        if (!IsReadOnly(path.Buffer()))
            return path;
        // Answer 1, the "Ok" button, goes round the loop again; every other answer gives up.
        if (KtDisplayMessage("Error", kReadOnlyMessage, "Ok", "Cancel", nullptr, 0, 0) != 1)
            return KString();
    }
}

bool ZelAM::SaveWithDialog(KEntity* entity, KZelOptions* options, bool selection, bool saveAs)
{
    KLib_SetPluginNativeIO(true);
    PreFileSave();
    const auto* scene = dynamic_cast<KEntityScene*>(entity);
    KString path = scene ? scene->GetSceneFileName() : "";
    // An entity that is not a scene has no stored name, so its path is empty and the dialog is
    // shown for it as well.
    if (saveAs || path.IsEmpty() || (options && options->mAskForFileName.Get())) {
        SettingsFromOptions(options, mSaveSettings);
        path = AskForSaveFile(entity, false);
        // Done before the test for an empty path, so the options take over the dialog's settings
        // even when no file was chosen.
        if (options)
            SettingsToOptions(mSaveSettings, *options);
        if (path.IsEmpty()) {
            // PreFileSave has already run, so a cancelled dialog must go through PostFileSave with
            // a failure to resume the tools and devices.
            PostFileSave(false, selection, true);
            KLib_SetPluginNativeIO(false);
            return false;
        }
    }
    const bool result = ExportToFile(path.Buffer(), entity, options, selection, saveAs, true);
    PostFileSave(result, selection, true);
    KLib_SetPluginNativeIO(false);
    return result;
}

bool ZelAM::ImportFile(const char* path, KEntity* entity, KZelOptions* options, bool merge, bool interactive)
{
    // When the operation cannot begin, nothing has been started yet, so there is nothing to undo
    // on this return.
    if (!BeginFileOperation(entity, path))
        return false;
    const KString name = ExtractFileName(path, true);
    const KString logPath = MakeFullPath(ExtractDirectoryFromFilePath(path).Buffer(), (name + ".log").Buffer());
    const KString header = KString("Logging IO performance for: ") + name + "\n";
    KProfiler& profiler = KProfiler::TheOne();
    // Kept in a local so that StopFileLog at the end runs exactly when StartFileLog did, whatever
    // happens to the profiler in between.
    const bool logging = profiler.IsFileLogging();
    if (logging)
        profiler.StartFileLog(logPath.Buffer(), header.Buffer());

    KLib_SetPluginNativeIO(true);
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    bool result = importer && ImportInitialize(path, importer, options, merge, interactive, false, false);
    if (result) {
        // A merge keeps the name of the scene it adds to.
        if (!merge)
            SetSceneFileName(entity, path);
        result = ImportInitializedFile(importer, merge);
    }
    sImportEndStat.Start();
    // Runs after a failure too; importer may be null here, which ZelAM_DestroyIO accepts.
    ZelAM_DestroyIO(importer);
    EndFileOperation();
    sImportEndStat.Stop();

    // Only a success replaces the path; PostFileOpen then writes it to the history.
    if (result)
        mLastPath = path;
    KLib_SetPluginNativeIO(false);
    if (logging)
        profiler.StopFileLog(nullptr, true, 1);
    return result;
}

bool ZelAM::ImportFromMemory(const void* data, size_t size, KEntity* entity, KZelOptions* options, bool merge,
                             bool interactive)
{
    // The scene is made only for an image the importer accepts.
    if (!BeginFileOperationWithoutScene(entity, kInMemoryPath))
        return false;
    KLib_SetPluginNativeIO(true);
    KUndoManager::TheOne().Clear();
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    // The manager is dereferenced without a test because it is reached only with an importer, and
    // an importer can only have come from that manager.
    bool result = importer && ImportInitialize(data, size, importer, options, manager->GetIOSettings(), merge,
                                               interactive, false, false);
    if (result)
        result = MakeOperationScene() && ImportInitializedFile(importer, merge);
    ZelAM_DestroyIO(importer);
    EndFileOperation();
    // An image in memory has no path of its own, so the fixed name given to the operation is
    // recorded.
    if (result)
        mLastPath = kInMemoryPath;
    KLib_SetPluginNativeIO(false);
    return result;
}

bool ZelAM::ExportToFile(const char* path, KEntity* entity, KZelOptions* options, bool selection, bool saveAs,
                         bool interactive)
{
    if (!BeginFileOperation(entity, path))
        return false;
    KLib_SetPluginNativeIO(true);
    sdk::KZelExporter* exporter = ZelAM_CreateExporter();
    bool result = exporter && ExportInitialize(path, exporter, options, selection, saveAs, interactive);
    // The space is checked after the exporter has been initialized but before ExportFile runs; too
    // little space skips the writing and counts as a failed export.
    if (result)
        result = ZelAM_CheckFreeDiskSpace(this, path) && ExportFile(exporter);
    sExportEndStat.Start();
    ZelAM_DestroyIO(exporter);
    EndFileOperation();
    sExportEndStat.Stop();

    if (result) {
        // Asks mOptions and not the options argument, which may be null. With one file per take no
        // single path describes the result, and the empty mLastPath tells PostFileSave so.
        if (mOptions.mOneTakePerFile.Get()) {
            mLastPath.Empty();
        } else {
            mLastPath = path;
            // Only a full save names the scene and clears its modified state; after a selection
            // the rest of the scene may still be unsaved.
            if (!selection && entity) {
                SetSceneFileName(entity, path);
                entity->SetModified(false);
            }
        }
    }
    KLib_SetPluginNativeIO(false);
    return result;
}

// Each filter added gets one entry in ids, in the same order, so a choice in the popup can be
// turned back into a writer id. If only writer 5 is not genuine, ids gains 5 and the popup one
// filter.
void ZelAM::GetExportFormatFilters(KtFilePopup* popup, KArrayTemplate<int, 0>* ids)
{
    const sdk::KZelIOPluginRegistry* registry = Registry();
    if (!popup || !ids || !registry)
        return;
    for (int i = 0; i < registry->GetWriterFormatCount(); ++i) {
        if (registry->WriterIsGenuine(i))
            continue;
        ids->Add(i);
        const KString pattern = KString("*.") + registry->GetWriterFormatExtension(i);
        popup->AddFilter((pattern + " " + registry->GetWriterFormatDescription(i)).Buffer(), pattern.Buffer(), -1);
    }
}

// Works as GetExportFormatFilters does, but the ids are those of readers; the two number ranges
// must not be mixed.
void ZelAM::GetImportFormatFilters(KtFilePopup* popup, KArrayTemplate<int, 0>* ids)
{
    const sdk::KZelIOPluginRegistry* registry = Registry();
    if (!popup || !ids || !registry)
        return;
    for (int i = 0; i < registry->GetReaderFormatCount(); ++i) {
        if (registry->ReaderIsGenuine(i))
            continue;
        ids->Add(i);
        const KString pattern = KString("*.") + registry->GetReaderFormatExtension(i);
        popup->AddFilter((pattern + " " + registry->GetReaderFormatDescription(i)).Buffer(), pattern.Buffer(), -1);
    }
}

// Selects the character's models, exports them as a selection of the main scene and then puts the
// character's input back. Null options are allowed and lead to both the file dialog and the
// options form.
bool ZelAM::SaveCharacter(const char* path, KCharacter* character, KZelOptions* options)
{
    KEntityScene* main = KEntity_GetMain();
    KString target = path ? path : "";
    if (target.IsEmpty() || !options || options->mAskForFileName.Get()) {
        target = AskForSaveFile(main, true);
        if (target.IsEmpty())
            return false;
        if (options)
            SettingsToOptions(mSaveSettings, *options);
    }

    if (options) {
        // From here on mOptions is used, so changes such as mSelectionSave do not reach the
        // caller's options.
        mOptions.Copy(*options);
    } else {
        mOptions.StoreInit(true);
        mOptions.SetDefault(0, true, true);
        // Without options the file dialog has always been shown above, so mSaveSettings holds the
        // answers just given.
        SettingsToOptions(mSaveSettings, mOptions);
        mOptions.mAskForFileName.Set(true);
        mOptions.mShowOptionsForm.Set(true);
    }
    mOptions.mSelectionSave.Set(true);
    // A cancel returns before the selection, the character or the file operation has been touched,
    // so nothing has to be restored.
    if (mOptions.mShowOptionsForm.Get() && !ZelAM_ShowSaveOptions(&mOptions, true, true))
        return false;

    int inputType = 0;
    bool activeInput = false;
    if (character) {
        if (mOptions.mCharacterDeselectFirst.Get())
            main->SelectAll(false, nullptr, 0, nullptr);
        SelectCharacterModels(true, character, mOptions.mCharacterSkeleton.Get(), mOptions.mCharacterControlRig.Get(),
                              mOptions.mCharacterExtensions.Get());
        // Remembered because the export changes both; they are put back below whether it succeeds
        // or fails.
        inputType = character->GetInputType();
        activeInput = character->GetActiveInput();
        // With the control rig included, the character is driven by it during the export;
        // otherwise its input is switched off.
        if (mOptions.mCharacterControlRig.Get()) {
            character->SetInputType(KCharacter::eInputControlRig);
            character->SetActiveInput(true);
        } else {
            character->SetActiveInput(false);
        }
    }

    mOptions.SetAllSettings(false);
    PreFileSave();
    // Exported as a selection, which leaves the scene's file name and modified state alone.
    const bool result = ExportToFile(target.Buffer(), main, &mOptions, true, false, false);
    // The path is not remembered as the last one: characters have their own history entry,
    // "LastPathCharacter", written below.
    PostFileSave(result, true, false);

    if (character) {
        if (result)
            KConfigFile("@History.txt", true).Set("ZEL", "LastPathCharacter", target.Buffer());
        character->SetInputType(inputType);
        character->SetActiveInput(activeInput);
    }
    main->SelectAll(false, nullptr, 0, nullptr);
    return result;
}
