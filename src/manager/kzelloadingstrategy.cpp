/*
 * Loads plug-in libraries from a folder or a single file and runs the plug-ins' life cycle. Load
 * lets the concrete strategy open libraries, whose entry function registers plug-ins in a
 * container, then initializes the listed plug-ins and drops those that fail. Unload goes the other
 * way: terminate, destroy, and only then close the libraries, because the plug-ins' code lives in
 * them. A library handle belongs to whoever opened it until a helper reports failure, by which
 * time the helper has closed it.
 */
#include "manager/kzelloadingstrategy.h"

#include "core/kdebug.h"
#include "core/kdir.h"
#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// The symbol a library must export, spelled exactly so, to be accepted as a plug-in library.
const char kRegistrationEntry[] = "ZELPluginRegistration";

std::vector<KZelPlugin*> ListedPlugins(const KZelPluginContainer::PluginList& list)
{
    std::vector<KZelPlugin*> plugins;
    // The list is circular and its head carries no plug-in, so coming back to the head ends the
    // walk.
    for (const KIntrusiveListNode<KZelPlugin>* node = list.GetFirst(); node != list.GetHead(); node = node->GetNext())
        plugins.push_back(node->GetData());
    return plugins;
}

} // namespace

KZelLoadingStrategy::kPluginsLoadedState KZelLoadingStrategy::Load(const KZelPluginData& data)
{
    mPluginsLoadedState = eNoneFound;
    mSourceLoaded = false;
    mData = data;
    // An emitter or container that the caller left out is replaced by this strategy, in the stored
    // copy only; the caller's data stays unchanged.
    if (!mData.mEmitter)
        mData.mEmitter = this;
    if (!mData.mPluginContainer)
        mData.mPluginContainer = this;
    // The result is not used: the state below depends on the plug-ins listed and on how they
    // start, not on whether a library was opened.
    SpecificLoad(mData);

    // A plug-in's start-up may touch the list; walk a copy of it.
    const std::vector<KZelPlugin*> plugins = ListedPlugins(GetPlugins());
    std::vector<KZelPlugin*> failed;
    for (KZelPlugin* plugin : plugins) {
        if (!plugin->Initialize(mData))
            failed.push_back(plugin);
    }

    // With three plug-ins, one failure gives eSomeFailed and three give eAllFailed. The state is
    // settled before the failed ones are destroyed, since it compares against the full count.
    if (plugins.empty())
        mPluginsLoadedState = eNoneFound;
    else if (failed.empty())
        mPluginsLoadedState = eAllLoaded;
    else if (failed.size() == plugins.size())
        mPluginsLoadedState = eAllFailed;
    else
        mPluginsLoadedState = eSomeFailed;

    for (KZelPlugin* plugin : failed) {
        Unregister(*plugin);
        DestroyPlugin(*plugin);
    }
    return mPluginsLoadedState;
}

void KZelLoadingStrategy::Unload()
{
    // After a complete failure Load has already destroyed the plug-ins. Returning here also skips
    // SpecificUnload, so the libraries stay open and the state stays eAllFailed.
    if (mPluginsLoadedState == eAllFailed)
        return;
    // All plug-ins are terminated before the first is destroyed, so one that reaches for another
    // while stopping still finds the object.
    for (KZelPlugin* plugin : ListedPlugins(GetPlugins()))
        plugin->Terminate();
    while (!GetPlugins().IsEmpty())
        DestroyFirstPlugin();
    SpecificUnload();
    mPluginsLoadedState = eNoneFound;
}

// True leaves the open handle with the caller; on false it has been closed here and must not be
// used again.
bool KZelLoadingStrategy::RegisterLibrary(void* library, KZelPluginContainer& container, const char* path)
{
    KZelPluginRegistrationFunc entry =
        reinterpret_cast<KZelPluginRegistrationFunc>(KLibraryGetProc(library, kRegistrationEntry));
    if (!entry) {
        KTraceFnc("Library %s skipped: it exports no %s\n", path, kRegistrationEntry);
        KLibraryClose(library);
        return false;
    }
    // Taken before the entry runs, so that a failure can tell the plug-ins this library added from
    // those already there.
    const std::vector<KZelPlugin*> before = ListedPlugins(container.GetPlugins());
    // The entry is foreign code: an exception from it rejects this library but does not stop the
    // loading of others.
    try {
        entry(container, library);
        return true;
    } catch (...) {
    }
    KTraceFnc("Library %s skipped: its %s failed\n", path, kRegistrationEntry);
    // Its plug-ins run its code: the library may go only once they are gone.
    for (KZelPlugin* plugin : ListedPlugins(container.GetPlugins())) {
        if (std::find(before.begin(), before.end(), plugin) == before.end()) {
            container.Unregister(*plugin);
            DestroyPlugin(*plugin);
        }
    }
    KLibraryClose(library);
    return false;
}

// True means that the library is already held by this strategy or by the manager, if there is one.
// The handle just opened has then been closed, and the caller must drop it.
bool KZelLoadingStrategy::ReleaseIfHeld(void* library, const KZelPluginData& data, const char* path) const
{
    const bool held = HoldsLibrary(library) || (data.mSdkManager && data.mSdkManager->HoldsPluginLibrary(library));
    if (held) {
        KTraceFnc("Library %s skipped: it is loaded already\n", path);
        KLibraryClose(library);
    }
    return held;
}

KZelScopedLoadingDirectory::KZelScopedLoadingDirectory(const char* folder, const char* extension)
    : mFolder(folder), mExtension(extension)
{
}

KZelScopedLoadingDirectory::~KZelScopedLoadingDirectory()
{
    // Called in this destructor because a base class destructor could no longer dispatch to this
    // class's SpecificUnload.
    Unload();
    // Libraries whose plug-ins all failed stay loaded; only their records go.
    ForgetLibraries(false);
}

bool KZelScopedLoadingDirectory::SpecificLoad(KZelPluginData& data)
{
    KDir folder;
    if (!folder.Open(mFolder.Buffer())) {
        KTraceFnc("Directory %s cannot be opened!\n", mFolder.Buffer());
        return false;
    }
    // Opening the folder is enough for the source to count as loaded, even if no library in it
    // qualifies.
    SetSourceLoaded();
    bool result = false;
    for (bool more = folder.HasEntry(); more; more = folder.Next()) {
        // The comparison heeds case, so files whose extension differs from mExtension only in case
        // are passed over.
        if (std::strcmp(folder.GetExt(), mExtension.Buffer()) != 0)
            continue;
        const KString path = mFolder + "/" + folder.Name();
        // The record is made first, so that a library whose entry ran is always closed at unload.
        void* block = ZelSdkMalloc(sizeof(LibraryEntry));
        if (!block)
            continue;
        void* library = data.mPluginContainer ? KLibraryOpen(path.Buffer()) : nullptr;
        // The order matters: a held library must be refused before its entry could run again. Both
        // helpers close the library when they turn it down, so only the unused block is left to
        // free.
        if (!library || ReleaseIfHeld(library, data, path.Buffer()) ||
            !RegisterLibrary(library, *data.mPluginContainer, path.Buffer())) {
            ZelSdkFree(block);
            continue;
        }
        mLibraries.PushBack(*new (block) LibraryEntry(library));
        result = true;
    }
    folder.Close();
    return result;
}

void KZelScopedLoadingDirectory::SpecificUnload() { ForgetLibraries(true); }

bool KZelScopedLoadingDirectory::HoldsLibrary(const void* library) const
{
    // A null handle never counts as held, as the loop then does not start.
    for (const KIntrusiveListNode<LibraryEntry>* node = mLibraries.GetFirst(); library && node != mLibraries.GetHead();
         node = node->GetNext())
        if (node->GetData()->mHandle == library)
            return true;
    return false;
}

void KZelScopedLoadingDirectory::ForgetLibraries(bool close)
{
    // The loop relies on an entry's destructor taking it out of mLibraries; otherwise the same
    // first entry would come up again.
    while (!mLibraries.IsEmpty()) {
        LibraryEntry* entry = mLibraries.GetFirst()->GetData();
        if (close)
            KLibraryClose(entry->mHandle);
        entry->~LibraryEntry();
        ZelSdkFree(entry);
    }
}

KZelScopedLoadingFileName::KZelScopedLoadingFileName(const char* path) : mPath(path) {}

KZelScopedLoadingFileName::~KZelScopedLoadingFileName() { Unload(); }

bool KZelScopedLoadingFileName::SpecificLoad(KZelPluginData& data)
{
    // A handle can remain from an earlier load whose plug-ins all failed, since Unload does not
    // close it then. The file is not opened a second time and nothing is registered.
    if (mLibraryHandle) {
        SetSourceLoaded();
        return false;
    }
    void* library = data.mPluginContainer ? KLibraryOpen(mPath.Buffer()) : nullptr;
    if (!library)
        return false;
    // Loaded elsewhere still counts as a loaded source, though this strategy gains no plug-ins and
    // keeps no handle.
    if (ReleaseIfHeld(library, data, mPath.Buffer())) {
        SetSourceLoaded();
        return false;
    }
    if (!RegisterLibrary(library, *data.mPluginContainer, mPath.Buffer()))
        return false;
    mLibraryHandle = library;
    SetSourceLoaded();
    return true;
}

void KZelScopedLoadingFileName::SpecificUnload()
{
    // The handle is forgotten only when closing succeeds; otherwise it is kept, and a later load
    // sees the library as still open.
    if (mLibraryHandle && KLibraryClose(mLibraryHandle))
        mLibraryHandle = nullptr;
}

} // namespace zelsdk_2012_0
