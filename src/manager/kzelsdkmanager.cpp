/*
 * Builds and takes down an SDK manager and, with the first and the last one alive, the
 * process-wide state they share. Create keeps a manager only if Construct got through, and the
 * destructor undoes a full or a half-way construction alike. The process lock guards the live
 * count, the default manager and that shared state. Plug-in libraries are held as loading
 * strategies in one array in load order, which events, plug-in queries and unloading walk. The
 * remaining methods answer from the manager's private data, its message emitter and its
 * localization managers.
 */
#include "manager/kzelsdkmanager.h"
#include "manager/kzelusernotification.h"

#include "animation/kfcurve.h"
#include "assets/kzellibrary.h"
#include "assets/kzellocalization.h"
#include "assets/kzellocalizationmanager.h"
#include "assets/kzelmanagerlibraries.h"
#include "assets/kzelpreviewmanager.h"
#include "core/kbaselib.h"
#include "core/kneverdestroyed.h"
#include "core/ktime.h"
#include "core/kzelmemoryallocator.h"
#include "core/kzelstringsymbol.h"
#include "fileio/kzel.h"
#include "geometry/kzellayerelement.h"
#include "io/kzeliopluginregistry.h"
#include "io/kzelxrefmanager.h"
#include "manager/kzelbackgroundwork.h"
#include "manager/kzelloadingstrategy.h"
#include "object/kzelmessage.h"

#include <algorithm>
#include <new>
#include <utility>

namespace zelsdk_2012_0 {

/// What a manager keeps beyond its public fields.
struct KZelSdkManagerData
{
    explicit KZelSdkManagerData(KZelSdkManager& manager) : mPreviewManager(manager) {}

    KZelPreviewManager mPreviewManager;
    KZelXRefManager mXRefManager;
    KZelManagerLibraries mLibraries;
    /// In load order; each made with ZelSdkMalloc.
    KArrayTemplate<KZelLoadingStrategy*> mLoadingStrategies;
};

namespace {

// Sized by eErrorCount, so a code added there without a text here leaves a null entry at the end.
const char* kErrorTexts[KZelSdkManager::eErrorCount] = {"Object not found", "Name already in use"};

// Written by managers of this generation only while the process lock is held.
KZelSdkManager* sDefaultManager = nullptr;
// Counts the managers whose Construct succeeded. Construct sets the process state up when it finds
// 0, and the destructor of a live manager releases that state when it finds 1.
int sLiveManagerCount = 0;

// Null when the block cannot be had. The memory comes from ZelSdkMalloc, so the object must go
// through DeleteBlock, not through delete.
template <typename T, typename... Args>
T* NewBlock(Args&&... args)
{
    void* block = ZelSdkMalloc(sizeof(T));
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Accepts null and leaves the caller's pointer null. The pointer must be the address the block was
// allocated at, also when T is a base class; the loading strategies rely on their virtual
// destructor here.
template <typename T>
void DeleteBlock(T*& object)
{
    if (!object)
        return;
    object->~T();
    ZelSdkFree(object);
    object = nullptr;
}

} // namespace

// Recursive because one thread takes it more than once: Create holds it while the constructor
// locks again, and Destroy while the destructor does.
std::recursive_mutex& KZelSdkManager::ProcessLock()
{
    static std::recursive_mutex lock;
    return lock;
}

KZelSdkManager* KZelSdkManager::Create()
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    void* block = ZelSdkMalloc(sizeof(KZelSdkManager));
    if (!block)
        return nullptr;
    KZelSdkManager* manager = new (block) KZelSdkManager();
    if (manager->mLive)
        return manager;
    // The destructor releases whatever Construct had made. As mLive is false, it leaves the live
    // count and the list of managers alone.
    manager->~KZelSdkManager();
    ZelSdkFree(block);
    return nullptr;
}

void KZelSdkManager::Destroy()
{
    // A background import or export still reads and fills objects that the destruction
    // releases, and it takes the process lock to make new ones.
    KZelBackgroundWork::WaitFor(*this);
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    this->~KZelSdkManager();
    ZelSdkFree(this);
}

KZelSdkManager* KZelSdkManager::GetDefaultKZelManager()
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    return sDefaultManager;
}

KZelSdkManager::KZelSdkManager()
    : mUserNotification(nullptr), mIOSettings(nullptr), mMessageEmitter(nullptr), mIOPluginRegistry(nullptr),
      mError(kErrorTexts, eErrorCount), mData(nullptr), mDestroyingSceneCount(0), mOwnsProcessState(false),
      mLive(false)
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    mLive = Construct();
    if (!mLive)
        return;
    // Reached only after a full construction; the destructor takes the manager out of the count
    // and the list on the same condition, mLive.
    ++sLiveManagerCount;
    LiveManagers().push_back(this);
}

// Takes no lock itself. The constructor and the destructor change the list while they hold the
// process lock, and other callers need it too.
std::vector<KZelSdkManager*>& KZelSdkManager::LiveManagers()
{
    static KNeverDestroyed<std::vector<KZelSdkManager*>> managers;
    return managers.Get();
}

// Each step leaves what it made in a field, so that the destructor can undo a construction
// that stopped half-way.
bool KZelSdkManager::Construct()
{
    // This manager is not in the count yet, so 0 means that no other is alive and the shared state
    // has to be made.
    if (sLiveManagerCount == 0 && !SetUpProcessState())
        return false;
    mData = NewBlock<KZelSdkManagerData>(*this);
    mIOPluginRegistry = NewBlock<KZelIOPluginRegistry>();
    mMessageEmitter = NewBlock<KZelMessageEmitter>();
    if (!mData || !mIOPluginRegistry || !mIOPluginRegistry->BuiltInFormatsRegistered() || !mMessageEmitter)
        return false;
    // The classes and types are registered once for the process, by the manager that set it up;
    // later managers find them there. The libraries created below come after this step.
    if (mOwnsProcessState && (!ClassInit() || !KZelTypesInit(*this)))
        return false;
    if (mOwnsProcessState)
        KZelLayerElementTypesInit();
    if (!CreateManagerLibraries(*this, mData->mLibraries))
        return false;
    // What the manager made for itself outlives every Clear.
    for (int i = 0; i < mObjects.GetCount(); ++i)
        mProtectedObjects.Add(mObjects.GetAt(i));
    // The loop does not look at the result of each Add. A protected list shorter than the object
    // list shows that an entry was lost, and the construction then fails.
    return mProtectedObjects.GetCount() == mObjects.GetCount();
}

bool KZelSdkManager::SetUpProcessState()
{
    // Set before the steps that can fail, so that the destructor also tears down a set-up that
    // stopped half-way.
    mOwnsProcessState = true;
    KBaseLib_Init();
    KTime_GetGlobalTimeModeObject();
    sDefaultManager = this;
    return KFCurve::AllocateGlobals() && KZelStringSymbol::AllocateGlobalStringSymbolMap();
}

KZelSdkManager::~KZelSdkManager()
{
    // Plug-ins may still use the manager while they terminate.
    UnloadPlugins();
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    // A live manager goes by the count, since the one that set the process up may be gone before
    // the others. A manager that failed was never counted: it cleans up only if it began the
    // set-up itself. So a second manager failing beside a live one leaves the shared state
    // untouched.
    const bool last = mLive ? sLiveManagerCount == 1 : mOwnsProcessState;
    if (mData)
        DestroyManagerLibraries(mData->mLibraries);
    // Lifts the protection Construct gave to the manager's own objects before the final Clear
    // below.
    mProtectedObjects.Clear();
    while (mDestroyingSceneCount > 0)
        DecreaseDestroyingSceneFlag();
    Clear(nullptr, true);
    // Undoes the registrations of Construct in reverse order, after the objects have been cleared.
    if (last) {
        KZelLayerElementTypesRelease();
        KZelTypesRelease(*this);
        ReleaseDataTypeRegistry();
        ClassRelease();
    }
    DeleteBlock(mIOPluginRegistry);
    DeleteBlock(mData);
    DeleteBlock(mMessageEmitter);
    // No other manager takes its place: the default stays null until a manager is created while
    // none is alive.
    if (sDefaultManager == this)
        sDefaultManager = nullptr;
    if (last)
        TearDownProcessState();
    if (!mLive)
        return;
    --sLiveManagerCount;
    std::vector<KZelSdkManager*>& managers = LiveManagers();
    managers.erase(std::find(managers.begin(), managers.end(), this));
}

// Runs in the reverse order of SetUpProcessState, and also after a set-up that stopped half-way,
// when the string symbol map may never have been allocated.
void KZelSdkManager::TearDownProcessState()
{
    KZelStringSymbol::FreeGlobalStringSymbolMap();
    KFCurve::FreeGlobals();
    KBaseLib_Terminate();
}

bool KZelSdkManager::SetMemoryAllocator(KZelMemoryAllocator* allocator)
{
    std::lock_guard<std::recursive_mutex> hold(ProcessLock());
    // Handlers may change only while no manager is alive; otherwise a block taken from one
    // allocator could be given back to another.
    if (!allocator || sLiveManagerCount > 0)
        return false;

    const KZelMemoryAllocator& a = *allocator;
    if (a.mMallocHandler_debug && a.mCallocHandler_debug && a.mReallocHandler_debug && a.mFreeHandler_debug &&
        a.mMSizeHandler_debug) {
        SetMallocHandler_Debug(a.mMallocHandler_debug);
        SetCallocHandler_Debug(a.mCallocHandler_debug);
        SetReallocHandler_Debug(a.mReallocHandler_debug);
        SetFreeHandler_Debug(a.mFreeHandler_debug);
        SetMsizeHandler_Debug(a.mMSizeHandler_debug);
    }

    if (!(a.mMallocHandler && a.mCallocHandler && a.mReallocHandler && a.mFreeHandler && a.mMSizeHandler))
        return false;
    SetMallocHandler(a.mMallocHandler);
    SetCallocHandler(a.mCallocHandler);
    SetReallocHandler(a.mReallocHandler);
    SetFreeHandler(a.mFreeHandler);
    SetMsizeHandler(a.mMSizeHandler);
    return true;
}

void KZelSdkManager::GetFileFormatVersion(int& major, int& minor, int& revision)
{
    KZel::ProjectConvertVersionNumber(7200, major, minor, revision);
}

bool KZelSdkManager::LoadPluginsDirectory(const char* folder, const char* extension)
{
    return LoadStrategy(NewBlock<KZelScopedLoadingDirectory>(folder, extension));
}

bool KZelSdkManager::LoadPlugin(const char* path) { return LoadStrategy(NewBlock<KZelScopedLoadingFileName>(path)); }

// Takes over the strategy, which may be null when its block could not be had. Once in the array it
// stays until UnloadPlugins, even when the answer is false.
bool KZelSdkManager::LoadStrategy(KZelLoadingStrategy* strategy)
{
    if (!strategy || !mData) {
        DeleteBlock(strategy);
        return false;
    }
    // The emitter and the container stay null, so Load uses the strategy for both.
    // EmitPluginsEvent and GetPlugins depend on that, as they reach the plug-ins through the
    // strategy.
    KZelPluginData data;
    data.mSdkManager = this;
    const KZelLoadingStrategy::kPluginsLoadedState state = strategy->Load(data);
    const bool loaded = strategy->IsSourceLoaded();
    // A strategy missing from the array would never be unloaded, so its plug-ins are ended at
    // once.
    if (mData->mLoadingStrategies.Add(strategy) < 0) {
        strategy->Unload();
        DeleteBlock(strategy);
        return false;
    }
    // A folder that opened but held no plug-in counts as success, and so does a load where only
    // some plug-ins failed.
    return loaded && state != KZelLoadingStrategy::eAllFailed;
}

bool KZelSdkManager::HoldsPluginLibrary(const void* library) const
{
    if (!mData)
        return false;
    const KArrayTemplate<KZelLoadingStrategy*>& strategies = mData->mLoadingStrategies;
    for (int i = 0; i < strategies.GetCount(); ++i)
        if (strategies[i]->HoldsLibrary(library))
            return true;
    return false;
}

bool KZelSdkManager::UnloadPlugins()
{
    if (!mData)
        return true;
    KArrayTemplate<KZelLoadingStrategy*>& strategies = mData->mLoadingStrategies;
    for (int i = 0; i < strategies.GetCount(); ++i) {
        strategies[i]->Unload();
        DeleteBlock(strategies[i]);
    }
    // An empty array makes a later call harmless, such as the destructor's after the caller has
    // unloaded the plug-ins.
    strategies.Clear();
    return true;
}

bool KZelSdkManager::EmitPluginsEvent(const kzelevents::KZelEventBase& event)
{
    if (!mData)
        return true;
    const KArrayTemplate<KZelLoadingStrategy*>& strategies = mData->mLoadingStrategies;
    for (int i = 0; i < strategies.GetCount(); ++i)
        strategies[i]->Emit(event);
    return true;
}

// The array is a snapshot in load order of pointers the strategies own; UnloadPlugins leaves them
// dangling.
KArrayTemplate<const KZelPlugin*> KZelSdkManager::GetPlugins() const
{
    KArrayTemplate<const KZelPlugin*> plugins;
    if (!mData)
        return plugins;
    const KArrayTemplate<KZelLoadingStrategy*>& strategies = mData->mLoadingStrategies;
    plugins.Reserve(strategies.GetCount());
    for (int i = 0; i < strategies.GetCount(); ++i) {
        const KZelPluginContainer::PluginList& list = strategies[i]->GetPlugins();
        // The list is a ring: the walk ends when it comes back to the head, which is no entry
        // itself.
        for (const KIntrusiveListNode<KZelPlugin>* node = list.GetFirst(); node != list.GetHead(); node = node->GetNext()) {
            if (node->GetData())
                plugins.Add(node->GetData());
        }
    }
    return plugins;
}

// Builds the whole array at each call, so a loop should keep the result.
int KZelSdkManager::GetPluginCount() const { return GetPlugins().GetCount(); }

KZelPlugin* KZelSdkManager::FindPlugin(const char* name, const char* version) const
{
    if (!name || !version)
        return nullptr;
    const KArrayTemplate<const KZelPlugin*> plugins = GetPlugins();
    for (int i = 0; i < plugins.GetCount(); ++i) {
        const KZelPluginDefinition& definition = plugins[i]->GetDefinition();
        // Both the name and the version must match; among equals the plug-in loaded first is
        // found.
        if (definition.mName.Compare(name) == 0 && definition.mVersion.Compare(version) == 0)
            return const_cast<KZelPlugin*>(plugins[i]);
    }
    return nullptr;
}

// The reference points into mData and ends with the manager.
KZelPreviewManager& KZelSdkManager::GetPreviewManager() { return mData->mPreviewManager; }

KZelXRefManager& KZelSdkManager::GetXRefManager() { return mData->mXRefManager; }

void KZelSdkManager::FillIOSettingsForReadersRegistered(KZelIOSettings& settings)
{
    if (mIOPluginRegistry)
        mIOPluginRegistry->FillIOSettingsForReadersRegistered(settings);
}

void KZelSdkManager::FillIOSettingsForWritersRegistered(KZelIOSettings& settings)
{
    if (mIOPluginRegistry)
        mIOPluginRegistry->FillIOSettingsForWritersRegistered(settings);
}

void KZelSdkManager::ForgetLibrary(const KZelObject* object)
{
    if (!mData)
        return;
    // Clears the slot of a library that is going away, so that the getters and the destructor do
    // not meet a dangling pointer. The object is only compared by address, never read.
    for (KZelLibrary** slot : {&mData->mLibraries.mRoot, &mData->mLibraries.mSystem, &mData->mLibraries.mUser}) {
        if (static_cast<const KZelObject*>(*slot) == object)
            *slot = nullptr;
    }
}

KZelLibrary* KZelSdkManager::GetRootLibrary() const { return mData->mLibraries.mRoot; }

KZelLibrary* KZelSdkManager::GetSystemLibraries() const { return mData->mLibraries.mSystem; }

KZelLibrary* KZelSdkManager::GetUserLibraries() const { return mData->mLibraries.mUser; }

KString KZelSdkManager::PrefixName(const char* prefix, const char* name)
{
    KString result(name);
    // With the prefix "Texture::", "Model::Cube" has its separator at 5, is cut from 7 to "Cube"
    // and becomes "Texture::Cube". "Model::" leaves nothing and comes back empty, without the
    // prefix.
    const int separator = result.Find("::");
    if (separator >= 0)
        result = result.Mid(static_cast<size_t>(separator) + 2);
    if (result.IsEmpty() || !prefix || !*prefix)
        return result;
    return KString(prefix) + result;
}

// On success the manager owns the emitter and later frees it with DeleteBlock, so it must come
// from ZelSdkMalloc. Null asks for a new one, and the current emitter is accepted without change.
bool KZelSdkManager::SetMessageEmitter(KZelMessageEmitter* emitter)
{
    if (emitter == mMessageEmitter)
        return true;
    KZelMessageEmitter* fresh = emitter ? emitter : NewBlock<KZelMessageEmitter>();
    if (!fresh)
        return false;
    // The count reveals a listener that could not be added: with 1 listener on the new emitter and
    // 2 on the old, anything but 3 is a failure, and the old emitter stays in use.
    const int expected = fresh->GetListenerCount() + mMessageEmitter->GetListenerCount();
    for (int i = 0; i < mMessageEmitter->GetListenerCount(); ++i)
        fresh->AddListener(mMessageEmitter->GetListener(i));
    if (fresh->GetListenerCount() != expected) {
        if (!emitter)
            DeleteBlock(fresh);
        return false;
    }
    DeleteBlock(mMessageEmitter);
    mMessageEmitter = fresh;
    // The user notification has to be pointed at the new emitter, as the old one has just been
    // freed.
    if (mUserNotification)
        mUserNotification->SetLogMessageEmitter(fresh);
    return true;
}

void KZelSdkManager::AddLocalization(KZelLocalizationManager* localization) { mLocalizationManagers.Add(localization); }

void KZelSdkManager::RemoveLocalization(KZelLocalizationManager* localization)
{
    mLocalizationManagers.RemoveIt(localization);
}

bool KZelSdkManager::SetLocale(const char* locale)
{
    if (mLocalizationManagers.GetCount() == 0)
        return false;
    bool allSet = true;
    for (int i = 0; i < mLocalizationManagers.GetCount(); ++i) {
        // The call stands before allSet so that the managers after a failed one are still
        // switched.
        if (KZelLocalizationManager* localization = mLocalizationManagers.GetAt(i))
            allSet = localization->SetCurrentLocalization(locale) && allSet;
    }
    return allSet;
}

const char* KZelSdkManager::Localize(const char* id, const char* fallback) const
{
    for (int i = 0; i < mLocalizationManagers.GetCount(); ++i) {
        const KZelLocalizationManager* localization = mLocalizationManagers.GetAt(i);
        const KZelLocalization* current = localization ? localization->GetCurrentLocalization() : nullptr;
        // The first manager whose current localization knows the id decides; without one the
        // fallback is returned, or the id itself when the fallback is null.
        if (current && current->HasLocalizedMessage(id))
            return current->GetLocalizedMessage(id, fallback);
    }
    return fallback ? fallback : id;
}

} // namespace zelsdk_2012_0
