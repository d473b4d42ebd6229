/*
 * Implements the point-cache manager apart from recording: it owns the SDK scene, loads cache
 * files into the host's scene, and deletes or switches point-cache deformers with undo. The SDK
 * scene is made on first demand; Destruct destroys it and raises a process-wide count by which
 * cache files learn that their cache is gone. ImportCache passes each file chosen in its dialog to
 * LoadCacheFile, which adds a file to the main entity only after it has opened.
 */
#include "plugin/kpointcachemanagerzelimp.h"

#include "plugin/host/kconfigfile.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfilepopup.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kobjectregistry.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kundomanager.h"
#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamstatics.h"

#include <atomic>

int KPointCacheManagerZelImp::ClassId = 0;
const KClassDefinition KPointCacheManagerZelImp::ClassDefinition(KPointCacheManagerZelImp::ClassId,
                                                                 "KPointCacheManagerZelImp",
                                                                 &KPointCacheManager::ClassDefinition, nullptr,
                                                                 sizeof(KPointCacheManagerZelImp));
int KPointCacheManagerZelImp::InstanceCount = 0;

KPropertyLookupMap& KPointCacheManagerZelImp::PropertyLookupMap()
{
    // A function-local static is built on the first call, so the map is ready even when asked for
    // during another file's static initialization.
    static KPropertyLookupMap map;
    return map;
}

KPointCacheManagerZelImp::KPointCacheManagerZelImp(const char* name) : KPointCacheManager(name)
{
    ZelAM_SetUpLoadTimeStatics();
}

KPointCacheManagerZelImp::~KPointCacheManagerZelImp() { Destruct(); }

void KPointCacheManagerZelImp::Destroy(int)
{
    // An object not made with new must not be deleted: only its resources go here, and the
    // destructor's own Destruct later finds none left.
    if (GetObjectFlags() & kObjectAllocatedByNew)
        delete this;
    else
        Destruct();
}

zelsdk_2012_0::KZelScene* KPointCacheManagerZelImp::GetSdkScene()
{
    // A failed creation is not remembered, so the next call tries again.
    if (!mSdkScene)
        mSdkScene = ZelAM_CreateSdkScene();
    return mSdkScene;
}

namespace {
// A cache made under count 0 stops matching once the count is 1, even if a new scene has been made
// by then.
std::atomic<int> gSceneGeneration{0};
}

int KPointCacheManagerZelImp::GetSdkSceneGeneration() { return gSceneGeneration.load(); }

void KPointCacheManagerZelImp::Destruct()
{
    // A preparation still waiting would call a manager that is gone.
    KTimingManager::TheOne().UnregisterCallback(kPrepareCallbackId, this, PrepareCallback);
    // The recording caches live in the SDK scene, so they are closed and destroyed before it;
    // afterwards their pointers would be dead.
    DropRecords();
    if (mSdkScene) {
        ZelAM_DestroySdkScene(mSdkScene);
        ++gSceneGeneration;
    }
    mSdkScene = nullptr;
}

KPointCacheFile* KPointCacheManagerZelImp::LoadCacheFile(const char* path, KString* message, bool connect)
{
    const char* text = path ? path : "";
    // The path is an argument of the message, never its format.
    if (!FileExist(text)) {
        if (message)
            *message = KString("File ") + text + ": Unable to open";
        return nullptr;
    }
    const KString name = ExtractFileName(text, false);
    KEntity* entity = KEntity_GetMain();
    const int count = entity ? entity->ObjectGetCount(KPointCacheFile::ClassId) : 0;
    for (int index = 0; index < count; ++index) {
        auto* existing = static_cast<KPointCacheFile*>(entity->ObjectGet(KPointCacheFile::ClassId, index));
        // Folder and extension do not count: a loaded "a/walk.xml" also blocks "b/walk.pc2".
        if (existing && ExtractFileName(existing->GetCacheFileName().Buffer(), false) == name) {
            if (message)
                *message = KString("File ") + text + " (or same name point cache file) is already imported!";
            return nullptr;
        }
    }
    IObject* created = Object_Create("ZelStorable/Cache", "Default", nullptr, name.Buffer(), nullptr, 0);
    auto* file = dynamic_cast<KPointCacheFile*>(created);
    if (!file) {
        // An object of another type has no other holder yet, so it is destroyed here.
        if (created)
            created->Destroy();
        return nullptr;
    }
    file->SetObjectFullName(name.Buffer());
    // Folder and file name must both be set before Open, which builds its paths from them.
    file->SetFolder(ExtractDirectoryFromFilePath(text));
    file->CacheFileNameSet(text);
    file->Open(0);
    if (!file->IsOpen()) {
        file->Destroy();
        return nullptr;
    }
    if (connect && entity)
        entity->ObjectAdd(file);
    return file;
}

KPointCacheFile* KPointCacheManagerZelImp::ImportCache(const char* path, KGenericObjectList* list)
{
    KConfigFile history("@History.txt", true);
    const KString start = path ? KString(path) : history.Get("PointCache", "LastPath", "");
    KtFilePopup* dialog = KtFilePopupCreate();
    dialog->SetPath(ExtractDirectory(start.Buffer()).Buffer());
    dialog->SetFileName(ExtractFileName(start.Buffer(), true).Buffer());
    const char* pattern = "*.xml;*.pc2";
    dialog->AddFilter((KString("All Supported Formats (") + pattern + ")").Buffer(), pattern, 0);
    dialog->SetCaption("Import Point Cache");
    dialog->SetMultipleSelection(list != nullptr);
    KPointCacheFile* last = nullptr;
    if (dialog->Show()) {
        // Files are loaded from the last index down, so the return value is the result for file 0:
        // three files go 2, 1, 0.
        for (int index = dialog->GetFileCount() - 1; index >= 0; --index) {
            const char* chosen = dialog->GetFullFileName(index);
            KString message;
            last = LoadCacheFile(chosen, &message, true);
            if (last && list)
                list->InternalAdd(last);
            // The message is empty for a file that exists but does not open; the box then has only
            // its title to tell which file failed.
            if (!last) {
                const KString title = KString("Error loading point cache : ") + chosen;
                KtDisplayMessage(title.Buffer(), message.Buffer(), "Ok", nullptr, nullptr, 0, 0);
            }
        }
        if (dialog->GetFileCount() > 0)
            history.Set("PointCache", "LastPath", ExtractDirectory(dialog->GetFullFileName(0)).Buffer());
    }
    // The chosen paths are read from the dialog up to this point, so it cannot be destroyed
    // sooner.
    dialog->Destroy();
    return last;
}

void KPointCacheManagerZelImp::DeleteCache()
{
    KUndoManager& undo = KUndoManager::TheOne();
    // The transaction begins at the first deformer found, so a selection without any leaves no
    // empty undo step.
    bool begun = false;
    const int selected = KModel_GetSelectionCount();
    for (int index = 0; index < selected; ++index) {
        KModel* mesh = KModel_GetSelectedModel(index);
        if (!mesh || !mesh->Is(KModelPolymesh::ClassId))
            continue;
        // Counting down keeps the indices still to be visited valid if a deletion shortens the
        // list.
        for (int d = mesh->ObjectGetCount(KDeformerPointCache::ClassId) - 1; d >= 0; --d) {
            if (!begun) {
                undo.TransactionBegin("Delete Point Cache");
                begun = true;
            }
            undo.UndoableDelete(mesh->ObjectGet(KDeformerPointCache::ClassId, d));
        }
    }
    if (begun)
        undo.TransactionEnd();
}

void KPointCacheManagerZelImp::EnableCache(bool enable)
{
    bool begun = false;
    const int selected = KModel_GetSelectionCount();
    for (int index = 0; index < selected; ++index) {
        KModel* mesh = KModel_GetSelectedModel(index);
        if (!mesh || !mesh->Is(KModelPolymesh::ClassId))
            continue;
        const int count = mesh->ObjectGetCount(KDeformerPointCache::ClassId);
        for (int d = 0; d < count; ++d) {
            auto* deformer = static_cast<KDeformerPointCache*>(mesh->ObjectGet(KDeformerPointCache::ClassId, d));
            // A deformer already in the wanted state is passed over, so it neither opens a
            // transaction nor enters the undo stack.
            if (!deformer || (deformer->GetActiveProperty()->GetInt() != 0) == enable)
                continue;
            if (!begun) {
                KUndoManager::TheOne().TransactionBegin(enable ? "Enable Point Cache" : "Disable Point Cache");
                begun = true;
            }
            // The property goes on the undo stack before it changes; afterwards the old value
            // would be lost.
            KUndoManager::TheOne().UndoStack_AddProperty(deformer->GetActiveProperty(), 0);
            deformer->GetActiveProperty()->SetInt(enable ? 1 : 0);
        }
    }
    if (begun)
        KUndoManager::TheOne().TransactionEnd();
}
