/*
 * Runs the frame around a file operation: it reads the settings, opens and ends operations, and
 * drives the imports that leave one open for their caller. Beginning an operation sets up the
 * storable bridge, the entity's transaction and the host's loading flag, with the SDK scene made
 * at once or later. EndFileOperation undoes all of it and serves the failure paths too. An import
 * initialises its importer, fills the scene and, for a host import, converts it; a successful one
 * must be closed later by the caller.
 */
#include "plugin/zelam.h"

#include "core/kstring.h"
#include "io/kzelimporter.h"
#include "io/kzeliosettings.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kentity.h"
#include "plugin/host/klib.h"
#include "plugin/host/kprogress.h"
#include "plugin/host/kzelobject.h"
#include "plugin/zelamextensions.h"
#include "plugin/zelamsdkmanager.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"


namespace sdk = zelsdk_2012_0;

namespace {

bool IsYes(const KString& text) { return ZelAM_ConfigYes(text.Buffer()); }

} // namespace

ZelAM::ZelAM()
{
    ReadSettings();
    ZelAM_LoadExtensions();
}

void ZelAM::ReadSettings()
{
    KConfigFile config("@Application.txt", false);
    const KString format =
        config.GetOrSet("SaveLoad", "Format", "BINARY", "File Export Format, Available Options are: BINARY, ASCII.");
    mSaveSettings = ZelAM_SaveSettings();
    // Any text other than "ASCII", case aside, selects 0: "ascii" gives 1, "BINARY" or a
    // misspelling gives 0.
    mSaveSettings.mFormat = format.CompareNoCase("ASCII") == 0 ? 1 : 0;
    mSaveSettings.mEmbedMedia = IsYes(config.Get("SaveLoad", "EmbedMedias", "Yes"));
    mSaveSettings.mOneTakePerFile = IsYes(config.Get("SaveLoad", "OneTakePerFile", "No"));
    mSaveSettings.mUseTakeName = IsYes(config.Get("SaveLoad", "UseTakeName", "No"));
    mSaveSettings.mText[0] = '\0';
    mIncrementalSaveActive = IsYes(config.Get("IncrementalSave", "IncrementalSaveActive", "Yes"));
    // At most 998 kept: the counter then always fits its three digits.
    mIncrementCount = ZelAM_ConfigInt(config.Get("IncrementalSave", "NumberOfIncrement", "4").Buffer());
    // A setting of -5 becomes 0, 4 stays 4 and 1500 becomes 998.
    mIncrementCount = mIncrementCount < 0 ? 0 : mIncrementCount > 998 ? 998 : mIncrementCount;
    mFreeSpaceThreshold = ZelAM_ConfigInt(
        config.GetOrSet("SaveLoad", "LowFreeDiskSpaceWarningThreshold", "300",
                        "The threshold of free disk space to decide if a warning shows in a save process.")
            .Buffer());
    mDisplayDetails = config.Get("UserInterface", "DisplayLoadingSavingDetails", "Yes") == "Yes";
}

ZelAM::~ZelAM() { ClearTables(); }

IObject* ZelAM::IQuery(int interfaceId, int)
{
    return interfaceId == 0 || interfaceId == kInterfaceFilePlugin ? this : nullptr;
}

void ZelAM::ReleaseSdk()
{
    // The manager takes every scene with it: the operation's scene must not outlive it here.
    ClearTables();
    ZelAM_ReleaseSdkManager();
}

bool ZelAM::BeginFileOperation(KEntity* entity, const char* path)
{
    // A failure in here has already ended the operation, so there is nothing to undo.
    if (!BeginFileOperationWithoutScene(entity, path))
        return false;
    if (MakeOperationScene())
        return true;
    // The callers stop without ending an operation that did not begin: nothing may stay open.
    EndFileOperation();
    return false;
}

bool ZelAM::BeginFileOperationWithoutScene(KEntity* entity, const char* path)
{
    // An operation left open would keep its scene, bridge and transaction forever.
    if (mScene || mStorable || mEntity)
        EndFileOperation();
    mEntity = entity;
    mFilePath = path;
    mCurrentTakeName.Empty();
    mFileClassesRegistered = 0;
    mStorable = KZelObjectCreate(entity);
    mStorable->GetZel().PartialProjectSetFilePath(path);
    // The entity may be null, as for a motion clip; the operation then runs without a transaction.
    if (mEntity)
        mEntity->ObjectTransactionBegin();
    KLib_SetLoadingWithPlugin(true);
    // Checked last, when the transaction and the loading flag are already set, so a missing
    // manager needs the full EndFileOperation.
    if (ZelAM_GetSdkManager())
        return true;
    EndFileOperation();
    return false;
}

bool ZelAM::MakeOperationScene()
{
    // A scene that already exists is kept, so a second call within an operation does not replace
    // it.
    if (!mScene)
        mScene = ZelAM_CreateSdkScene();
    return mScene != nullptr;
}

void ZelAM::EndFileOperation()
{
    KLib_SetLoadingWithPlugin(false);
    // The transaction has to end before mEntity is cleared below, as the pointer is the sole
    // record of which entity it was begun on.
    if (mEntity)
        mEntity->ObjectTransactionEnd();
    ClearTables();
    mEntity = nullptr;
    mFilePath.Empty();
    mCurrentTakeName.Empty();
    mOptions.ClearTakes();
}

void ZelAM::ResetSdkScene()
{
    // The entity and path of the open operation are reused, and its transaction goes on. Both
    // pointers are overwritten without a release, so the tables have to be cleared before this
    // call.
    mScene = ZelAM_CreateSdkScene();
    mStorable = KZelObjectCreate(mEntity);
    mStorable->GetZel().PartialProjectSetFilePath(mFilePath.Buffer());
}

bool ZelAM::ImportFileToHost(const char* path, KEntity* entity, KZelOptions* options, bool merge, bool interactive,
                             bool characterMode, bool newTakes)
{
    // The scene waits until the importer has accepted the file, so a refused file does not cost
    // one.
    if (!BeginFileOperationWithoutScene(entity, path))
        return false;
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    bool result = importer && ImportInitialize(path, importer, options, merge, interactive, characterMode, newTakes);
    if (!result) {
        ZelAM_DestroyIO(importer);
        EndFileOperation();
        return false;
    }
    KProgress* progress = KGetGlobalProgress(true);
    progress->Begin("ZELSDK");
    progress->SetCaption((KString("Importing file ") + path).Buffer());
    progress->SetStepCount(merge ? 4 : 3);
    // Records whether NotifyLoadBegin was sent, so that the failure path below sends NotifyLoadEnd
    // just when it has a partner: a failed scene read, or a null entity, leaves it false.
    bool loading = false;
    result = MakeOperationScene() && ImportFileToSdkScene(importer);
    if (result) {
        progress->Step();
        if (mEntity) {
            mEntity->NotifyLoadBegin();
            loading = true;
        }
        result = RunImportSteps(merge);
    }
    // The importer goes on success as well as failure; from here on, the conversion results live
    // in the scene and the tables.
    ZelAM_DestroyIO(importer);
    if (result)
        return true; // FinishLoad ends it
    if (loading)
        mEntity->NotifyLoadEnd();
    progress->End();
    EndFileOperation();
    return false;
}

void ZelAM::FinishLoad()
{
    // EndFileOperation forgets the entity, so the notification has to come first.
    if (mEntity)
        mEntity->NotifyLoadEnd();
    KGetGlobalProgress(true)->End();
    EndFileOperation();
}

bool ZelAM::ImportFileForMotionClip(const char* path)
{
    if (!BeginFileOperation(nullptr, path))
        return false;
    // Set after the operation has begun and cleared below on success and failure alike; a return
    // added in between would leave it on.
    KLib_SetPluginNativeIO(true);
    sdk::KZelImporter* importer = ZelAM_CreateImporter();
    bool result = importer && ImportInitialize(path, importer, nullptr, true, false, false, false);
    // Follows ImportInitialize, which prepares the importer, and precedes the read, so the file's
    // global settings are left out of the scene.
    if (result && importer->GetIOSettings())
        importer->GetIOSettings()->SetBoolProp("Import|AdvOptGrp|FileFormat|Zel|Global_Settings", false);
    if (result)
        result = ImportInitializedFile(importer, false);
    ZelAM_DestroyIO(importer);
    KLib_SetPluginNativeIO(false);
    return result;
}

sdk::KZelNode* ZelAM::CreateFileClassNode(const char* name, const char* typeName, const char* subTypeName,
                                          bool connectToScene)
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    if (!manager)
        return nullptr;
    // Known classes are looked up before the limit is tested, so they still give nodes once the
    // limit is reached.
    sdk::kZelClassId classId = manager->FindZelFileClass(typeName, subTypeName);
    if (!classId.IsValid()) {
        // A file can name any number of types: their classes stay for the process, so one
        // operation may add only so many.
        if (mFileClassesRegistered >= kMaxFileClasses)
            return nullptr;
        // The type "Shape" with the sub-type "Box" registers as "Shape_Box".
        sdk::KString className(typeName);
        className += "_";
        className += subTypeName;
        classId = manager->Internal_RegisterZelClass(className.Buffer(), sdk::KZelNode::ClassId,
                                                     &sdk::KZelNode::SdkManagerCreate, typeName, subTypeName);
        if (!classId.IsValid())
            return nullptr;
        // Counts successful registrations alone; the next operation's begin sets it back to 0.
        ++mFileClassesRegistered;
    }
    sdk::KZelObject* object = manager->CreateNewObjectFromClassId(classId, name, nullptr, nullptr);
    sdk::KZelNode* node = sdk::KZelCheckedCast<sdk::KZelNode>(object);
    // An object that is no node is destroyed here, since the caller gets null and could not
    // release it.
    if (!node) {
        if (object)
            object->Destroy();
        return nullptr;
    }
    if (connectToScene && mScene)
        mScene->ConnectSrcObject(node);
    return node;
}
