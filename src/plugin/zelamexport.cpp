// The export road: the exporter prepared from the save options, then one file (or one file per
// selected take), each built from the host scene in fixed, timed steps and written.

#include "plugin/zelamexport.h"

#include "animation/kzelanimstack.h"
#include "io/kzelexporter.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzelproperty.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcamerastereo.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/host/kprofiler.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kzelobject.h"
#include "plugin/zelam.h"
#include "plugin/zelamsavedialogs.h"
#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamtimes.h"

#include <cstring>
#include <string>

namespace sdk = zelsdk_2012_0;

namespace {

// One statistic per export step. ExportInitialize registers them all; the timed steps in
// ExportFile and ExportSceneToSdk then refer to them, so a new step needs its statistic here and
// in that registration list.
ZelAM_ProfilerStat sStoreStartStat("ExportStoreStart", 2, "Export ZELStoreStart");
ZelAM_ProfilerStat sObjectsStat("ExportObjects", 2, "Export AM objects");
ZelAM_ProfilerStat sPropertiesStat("ExportPropertiesStory", 2, "Export Properties + Story clips");
ZelAM_ProfilerStat sRelationsStat("ExportRelations", 2, "Export Relations");
ZelAM_ProfilerStat sConnectionsStat("ExportConnections", 2, "Export Connections");
ZelAM_ProfilerStat sObjectDataStat("ExportObjectData", 2, "Export ObjectData");
ZelAM_ProfilerStat sSettingsStat("ExportSettings", 2, "Export Settings");
ZelAM_ProfilerStat sStoreEndStat("ExportStoreEnd", 2, "Export ZELStoreEnd");
ZelAM_ProfilerStat sSaveStat("ExportSaveZEL", 2, "Export Save ZEL File");
ZelAM_ProfilerStat sCleanupStat("ExportCleanup", 2, "Export Cleanup");

// Null means that the system's current GMT time is used; ZelAM_SetClock puts another source in its
// place.
ZelAM_Clock sClock = nullptr;

// These texts are compared whole with the registry's writer descriptions, so a difference of one
// character makes the search miss that writer.
constexpr char kBinaryV6[] = "ZEL 6.0 binary (*.zel)";
constexpr char kAsciiV6[] = "ZEL 6.0 ascii (*.zel)";

// The version-6 writer of the format index (0 binary, 1 ASCII); -1 when the registry has none.
int FindVersion6Writer(const KZelOptions& options, int formatIndex)
{
    // A missing manager or registry is treated like a missing writer: the answer is -1, and the
    // caller keeps the format it already had.
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    const sdk::KZelIOPluginRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    if (!registry)
        return -1;
    for (int i = 0; i < registry->GetWriterFormatCount(); ++i) {
        if (!registry->WriterIsZEL(i))
            continue;
        const char* description = registry->GetWriterFormatDescription(i);
        // Only file type 0 can match. ExportInitialize calls this for every type except 1, so any
        // further type runs through the writers and ends at -1.
        if (!description || options.mFileType.Get() != 0)
            continue;
        if ((formatIndex == 0 && std::strcmp(description, kBinaryV6) == 0) ||
            (formatIndex == 1 && std::strcmp(description, kAsciiV6) == 0))
            return i;
    }
    return -1;
}

// Whether the path names a file directly inside the folder (an empty folder: no folder part).
bool StaysInFolder(const KString& path, const KString& folder)
{
    // ExportFile tests the joined path with this: splitting it again has to give exactly the
    // folder it was built from, or the take is not written.
    return ExtractDirectoryFromFilePath(path.Buffer()) == folder;
}

// The overwrite question of a per-take file; whether to write it.
bool AskOverwrite(const KString& fileName, int fileCount, bool& yesToAll)
{
    const KString text = KString("Take file ") + fileName + " already exists. Overwrite?";
    // With a single file there is nothing further to apply an answer to, so the box has two
    // buttons and 1 means Yes. With more files, 1 is Yes to all and 2 is Yes.
    if (fileCount < 2)
        return KtDisplayMessage("ZEL Save", text.Buffer(), "Yes", "No", nullptr, 0, 0) == 1;
    const int answer = KtDisplayMessage("ZEL Save", text.Buffer(), "Yes to all", "Yes", "No", 0, 0);
    // The flag is only ever raised here; the caller keeps it across its loop and stops asking once
    // it is set.
    if (answer == 1)
        yesToAll = true;
    return answer == 1 || answer == 2;
}

// The left and right cameras of the stereo cameras, given as nodes, become the stereo
// cameras' own; the nodes go.
void MoveStereoEyes(sdk::KZelScene* scene, KArrayTemplate<ZelAM_ObjectPair, 0>& pairs)
{
    // Runs at the end of the build, when both the cameras and their stereo cameras are in the
    // scene and no later step needs the eye nodes.
    sdk::KZelProperty& root = scene->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(sdk::KZelCameraStereo::ClassId); ++i) {
        auto* stereo = static_cast<sdk::KZelCameraStereo*>(root.GetSrcObject(sdk::KZelCameraStereo::ClassId, i));
        for (int eye = 0; eye < 2; ++eye) {
            sdk::KZelProperty& property = eye == 0 ? stereo->LeftCamera : stereo->RightCamera;
            if (property.GetSrcObjectCount() == 0)
                continue;
            sdk::KZelObject* source = property.GetSrcObject(0);
            auto* node = source && source->Is(sdk::KZelNode::ClassId) ? static_cast<sdk::KZelNode*>(source) : nullptr;
            // The source was read just before, since this empties the property. It happens even
            // when the source turns out not to be a camera node; such an eye is then left
            // unconnected by this loop.
            property.DisconnectAllSrcObject();
            sdk::KZelNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
            if (!attribute || attribute->GetAttributeType() != sdk::KZelNodeAttribute::eAttributeCamera)
                continue;
            // The camera is fetched and then taken off its node, because the node is destroyed
            // below while the camera lives on in the stereo camera.
            sdk::KZelCamera* camera = node->GetCamera();
            node->SetNodeAttribute(nullptr);
            if (eye == 0)
                stereo->SetLeftCamera(camera);
            else
                stereo->SetRightCamera(camera);
            // The pair has to go before the node does: ExportSceneToSdk walks the pairs once more
            // after this and would otherwise call into a destroyed object. The break also keeps
            // the index from running on over the shortened list.
            for (int p = 0; p < pairs.GetCount(); ++p) {
                if (pairs[p].mSdkObject == node) {
                    pairs.RemoveAt(p);
                    break;
                }
            }
            node->Destroy();
        }
        stereo->ConnectProperties();
    }
}

// The build asks the scene's root for its stacks and stereo cameras once every object is in.
// Asked while the root holds almost nothing, the root keeps those answers up to date as each
// object joins, while the object is at hand, instead of reading every object again at the end.
void KeepRootViews(sdk::KZelScene* scene)
{
    if (!scene)
        return;
    const sdk::KZelProperty& root = scene->GetRootProperty();
    // The counts themselves are not needed; the calls are made for the views they leave behind in
    // the root.
    root.GetSrcObjectCount(sdk::KZelAnimStack::ClassId);
    root.GetSrcObjectCount(sdk::KZelCameraStereo::ClassId);
}

} // namespace

void ZelAM_SetClock(ZelAM_Clock clock) { sClock = clock; }

sdk::zelDateTime ZelAM_ReadClock() { return sClock ? sClock() : sdk::zelDateTime::currentDateTimeGMT(); }

// The stored name becomes a single file name without extension. "Walk/Run:1" gives "Walk_Run_1"; a
// null or empty name, or one containing "..", gives false and an empty result. Different names can
// give the same one: "a/b" and "a:b" both become "a_b".
bool ZelAM_TakeFileName(const char* storedName, KString& fileName)
{
    fileName.Empty();
    if (!storedName || !*storedName || std::strstr(storedName, ".."))
        return false;
    std::string name(storedName);
    for (char& c : name) {
        // Compared as unsigned, because a plain char may be negative for bytes from 0x80 up, which
        // would then count as control characters; this way non-ASCII letters stay as they are.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f)
            c = '_';
    }
    fileName = name.c_str();
    return true;
}

void ZelAM_ExportCaption(const char* text, const char* name, bool details)
{
    // One caption for every object and property exported: put together in a buffer kept for
    // the next one rather than in a string made and freed each time.
    thread_local std::string caption;
    caption.assign(text ? text : "");
    if (details && name)
        caption += name;
    // The pointer is good only until the next caption on this thread, which reuses the same
    // buffer.
    KGetGlobalProgress(true)->Step(caption.c_str());
}

// Settles the format, starts the exporter, fills mOptions and passes the take choices to the host;
// ExportFile then works from mOptions. With options given, those are the source; with null, the
// defaults are loaded and mSaveSettings laid over them.
bool ZelAM::ExportInitialize(const char* path, sdk::KZelExporter* exporter, KZelOptions* options, bool selection,
                             bool saveAs, bool interactive)
{
    for (ZelAM_ProfilerStat* stat : {&sStoreStartStat, &sObjectsStat, &sPropertiesStat, &sRelationsStat,
                                     &sConnectionsStat, &sObjectDataStat, &sSettingsStat, &sStoreEndStat, &sSaveStat,
                                     &sCleanupStat})
        stat->Register();
    ZelAM_ProfilerBlock block("ZelAM::ExportInitialize");
    mFileFormat = 0;
    if (options) {
        mFileFormat = options->mFileFormat.Get();
        // File type 1 keeps the format number stored in the options. Otherwise a version-6 writer
        // found for mSaveSettings.mFormat replaces it, and when none is found the stored number
        // stays.
        if (options->mFileType.Get() != 1) {
            const int found = FindVersion6Writer(*options, mSaveSettings.mFormat);
            if (found >= 0)
                mFileFormat = found;
        }
    } else {
        mFileFormat = mSaveSettings.mFormat;
    }
    // The format has to be settled by now, as it is passed in here. On failure mOptions and the
    // host's takes have not been touched yet.
    if (!exporter || !exporter->Initialize(path, mFileFormat, nullptr))
        return false;
    exporter->GetExportOptions();
    exporter->SetProgressCallback(ZelAM_GetProgressCallback());

    // The defaults are loaded first and single values set afterwards; in the other order the
    // loading could overwrite them.
    if (!options) {
        mOptions.StoreInit(true);
        mOptions.LoadFromFile(nullptr, 0, true);
        mOptions.mFileFormat.Set(mFileFormat);
        mOptions.mEmbedMedia.Set(mSaveSettings.mEmbedMedia);
        // The length is bounded by the array and handed on with the text, so a text that fills the
        // array without a closing zero is still read correctly.
        const size_t length = strnlen(mSaveSettings.mText, sizeof(mSaveSettings.mText));
        if (length > 0) {
            mOptions.mTextEnabled = 1;
            mOptions.mTextOption = KString(mSaveSettings.mText, length);
        }
        // The per-take settings count only for a save under a new name; a plain save keeps what
        // the loaded defaults say.
        if (saveAs) {
            mOptions.mOneTakePerFile.Set(mSaveSettings.mOneTakePerFile);
            mOptions.mUseTakeName.Set(mSaveSettings.mUseTakeName);
        }
    } else if (options != &mOptions) {
        mOptions.Copy(*options);
    }
    // Set after the copy, so that the arguments of this call win over whatever the given options
    // held.
    mOptions.mSelectionSave.Set(selection);
    mOptions.mSaveAs.Set(saveAs);
    if (mStorable)
        mStorable->SetEmbedMedia(mOptions.mEmbedMedia.Get());

    bool result = true;
    // Given options decide for themselves whether the form appears; without them it appears for a
    // save under a new name. A call that is not interactive never shows it.
    const bool form = options ? mOptions.mShowOptionsForm.Get() : mOptions.mSaveAs.Get();
    if (interactive && form)
        result = ZelAM_ShowSaveOptions(&mOptions, false, true);

    // Comes after the form, which works on mOptions and may change the takes. Option take i
    // belongs to scene take i, and one without a scene take is passed over. This also runs when
    // the form's result is false.
    KScene& scene = KCore::TheOne().GetScene();
    for (int i = 0; i < mOptions.GetTakeCount(); ++i) {
        const KZelOptionsTake* record = mOptions.GetTake(i);
        if (KTake* take = scene.FindTake(i)) {
            take->SetStoreRetrieveName(record->mStoredName.Buffer());
            take->SetStoreRetrieveFlag(record->mSelected);
            take->SetStoreRetrieveAnimationFlag(record->mSelected);
        }
    }
    return result;
}

// Each pass names the file, builds the SDK scene, writes it and clears up. A take that fails makes
// the whole result false but does not stop the takes after it.
bool ZelAM::ExportFile(sdk::KZelExporter* exporter)
{
    if (!exporter)
        return false;
    ZelAM_ProfilerBlock block("ZelAM::ExportFile");
    KProgress* progress = KGetGlobalProgress(true);
    progress->Begin("");
    progress->SetStepCount(0);

    // Read before the loop, because Initialize gives the exporter another file name for each take.
    const KString exporterName(exporter->GetFileName().Buffer());
    const KString folder = ExtractDirectoryFromFilePath(exporterName.Buffer());
    const KString baseName = ExtractFileName(exporterName.Buffer(), false);
    KProfiler& profiler = KProfiler::TheOne();
    // Remembered so that the log is stopped at the end only if it was started here.
    const bool logging = profiler.IsFileLogging();
    if (logging) {
        const KString logPath = MakeFullPath(folder.Buffer(), (baseName + ".log").Buffer());
        profiler.StartFileLog(logPath.Buffer(), (KString("Logging IO performance for: ") + baseName + "\n").Buffer());
    }

    // One date and time for every file of this save.
    mSaveDateTime = ZelAM_ReadClock();
    // Tells ExportSceneToSdk to use this time rather than read the clock again for each take.
    mSaveDateTimeRead = true;

    const bool perTake = mOptions.mOneTakePerFile.Get();
    std::vector<int> takes;
    mSavedTakeSelection.clear();
    for (int i = 0; i < mOptions.GetTakeCount(); ++i) {
        // Every take's selection is noted, not just the selected ones, since the loop below
        // overwrites all of them. With takes 0 and 2 of three selected, this holds true, false,
        // true, and the list of takes holds 0 and 2.
        mSavedTakeSelection.push_back(mOptions.GetTake(i)->mSelected);
        if (mOptions.GetTake(i)->mSelected)
            takes.push_back(i);
    }
    const int fileCount = perTake ? static_cast<int>(takes.size()) : 1;
    bool yesToAll = false;
    bool result = true;
    for (int k = 0; k < fileCount; ++k) {
        if (perTake) {
            // Leaves exactly one take selected for this pass.
            for (int i = 0; i < mOptions.GetTakeCount(); ++i)
                mOptions.GetTake(i)->mSelected = i == takes[k];
            KString takeName;
            if (!ZelAM_TakeFileName(mOptions.GetTake(takes[k])->mStoredName.Buffer(), takeName)) {
                result = false;
                continue;
            }
            // For the base name "scene" and the take "Walk" this gives "Walk.zel" when take names
            // are used and "scene-Walk.zel" otherwise.
            const KString fileName = (mOptions.mUseTakeName.Get() ? takeName : baseName + "-" + takeName) + ".zel";
            const KString target = folder.IsEmpty() ? fileName : folder + "/" + fileName;
            if (!StaysInFolder(target, folder) || !exporter->Initialize(target.Buffer(), -1, nullptr)) {
                result = false;
                continue;
            }
            mFilePath = target;
            // Declining to overwrite skips the take without making the result false. Once Yes to
            // all was given, the disk is not asked either.
            if (!yesToAll && FileExist(target.Buffer()) && !AskOverwrite(fileName, fileCount, yesToAll))
                continue;
        }
        ExportExtensionsBegin(mScene);
        const bool built = ExportSceneToSdk();
        if (built)
            ExportExtensionsEnd(mScene);
        // A scene that was not built whole is not written: the old file stays.
        bool written = false;
        if (built) {
            // The braces end the save step before the cleanup step begins, so the two are timed
            // apart.
            ZelAM_TimedStep step(sSaveStat);
            written = ExportSave(exporter, !perTake);
        }
        result = result && written;
        // Also reached after a failed build or write, so the next take starts from empty tables
        // and a fresh scene. The early continues above skip it because nothing has been built at
        // that point.
        ZelAM_TimedStep step(sCleanupStat);
        ClearTables();
        ResetSdkScene();
    }
    // The user's take selection comes back after the per-take files.
    for (int i = 0; i < mOptions.GetTakeCount() && i < static_cast<int>(mSavedTakeSelection.size()); ++i)
        mOptions.GetTake(i)->mSelected = mSavedTakeSelection[static_cast<size_t>(i)];
    mSaveDateTimeRead = false;

    progress->End();
    if (logging)
        profiler.StopFileLog(nullptr, true, 2);
    return result;
}

// Runs the steps in a fixed order, each only if the ones before it succeeded. What is opened
// around them is closed in any case: the pair flags, the name indexes and the closing event do not
// depend on the result.
bool ZelAM::ExportSceneToSdk()
{
    if (!mScene)
        return false;
    // A build outside a save reads its own date and time.
    const bool ownDateTime = !mSaveDateTimeRead;
    if (ownDateTime) {
        mSaveDateTime = ZelAM_ReadClock();
        mSaveDateTimeRead = true;
    }
    if (mStorable) {
        ZelAM_TimedStep step(sStoreStartStat);
        KZelObject_GenerateEvent(mStorable, 5, 0);
    }
    bool result = true;
    {
        ZelAM_TimedStep step(sObjectsStat);
        KeepRootViews(mScene);
        // Without an entity there are no objects to export; that is not a failure, and the
        // settings step below is left out as well.
        result = mEntity ? ExportScene() : true;
    }
    if (result) {
        SetPairHostFlags(2, true);
        // Every look-up by name goes through an index of the object's names: a node's index is
        // mostly its class's, shared, and filled only at the first look-up.
        for (int i = 0; i < mObjectPairs.GetCount(); ++i)
            mObjectPairs[i].mSdkObject->GetRootProperty().BeginCreateOrFindProperty();
        {
            ZelAM_TimedStep step(sPropertiesStat);
            result = ExportProperties();
        }
        if (result) {
            ZelAM_TimedStep step(sRelationsStat);
            result = ExportRelations();
        }
        if (result) {
            ZelAM_TimedStep step(sConnectionsStat);
            result = ExportConnections();
        }
        if (result) {
            ZelAM_TimedStep step(sObjectDataStat);
            result = ExportObjectData();
        }
        if (result && mEntity) {
            ZelAM_TimedStep step(sSettingsStat);
            result = ExportSettings();
        }
        // Placed before the loop that ends the name indexes, so that loop no longer meets the
        // pairs of the eye nodes destroyed here.
        if (result)
            MoveStereoEyes(mScene, mObjectPairs);
        for (int i = 0; i < mObjectPairs.GetCount(); ++i)
            mObjectPairs[i].mSdkObject->GetRootProperty().EndCreateOrFindProperty();
        SetPairHostFlags(2, false);
    }
    if (mStorable) {
        ZelAM_TimedStep step(sStoreEndStat);
        KZelObject_GenerateEvent(mStorable, 6, 0);
    }
    // Only the call that read the time gives it up; during a save it stays for the files still to
    // come.
    if (ownDateTime)
        mSaveDateTimeRead = false;
    return result;
}

// Writes the built scene. ExportFile asks for backups only when the save makes a single file, not
// for per-take files.
bool ZelAM::ExportSave(sdk::KZelExporter* exporter, bool withBackups)
{
    if (!exporter || !mScene)
        return false;
    // An exporter without settings is still used; the options for media, compression and cache are
    // then just not passed on.
    if (sdk::KZelIOSettings* settings = exporter->GetIOSettings()) {
        settings->SetBoolProp("Export|AdvOptGrp|Zel|EMBEDDED", mOptions.mEmbedMedia.Get());
        settings->SetBoolProp("Export|AdvOptGrp|Zel|Compress_Arrays", mOptions.mCompressArrays.Get());
        settings->SetIntProp("Export|AdvOptGrp|Zel|Compress_Minsize", mOptions.mCompressMinSize.Get());
        settings->SetIntProp("Export|AdvOptGrp|Zel|Compress_Level", mOptions.mCompressLevel.Get());
        settings->SetIntProp("Export|AdvOptGrp|Cache|CacheSize", mOptions.mCacheSize.Get());
    }
    // The backup has to be made before Export, which writes to the target; afterwards the earlier
    // content could no longer be kept.
    if (withBackups)
        BackupBeforeSave();
    const bool result = exporter->Export(mScene, false);
    if (withBackups) {
        // A failed export brings the backup back first, and pruning comes after that, so the
        // backup is still there to be restored.
        if (!result)
            RestoreBackup();
        PruneBackups();
    }
    return result;
}
