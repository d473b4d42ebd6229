/*
 * Keeps the process-wide state of the host and loads plug-in libraries. The flags and the
 * assertion count are atomics, while the folders and the last load error share one mutex in a
 * single Folders object. A folder query looks at the value set here first and at the environment
 * only after that. Loading and unloading pair an attach call with a detach call, and each load
 * attempt replaces the error text.
 */
#include "plugin/host/klib.h"

#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/libraries.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace platform = zelsdk_2012_0::platform;

namespace {

std::atomic<bool> sLoadingWithPlugin{false};
std::atomic<bool> sPluginNativeIO{false};
std::atomic<int> sAsserts{0};

struct Folders
{
    std::mutex mLock;
    std::optional<std::string> mMaster;
    std::optional<std::string> mUser;
    std::string mLastLoadError;
};

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
Folders& TheFolders()
{
    static Folders folders;
    return folders;
}

std::string DefaultUserDirectory()
{
    // A variable that is set but empty counts as unset, and the next source is tried.
    if (auto home = platform::GetEnvironmentValue("ZEL_HOST_HOME"); home && !home->empty())
        return *home;
    if (auto config = platform::GetEnvironmentValue("XDG_CONFIG_HOME"); config && !config->empty())
        return *config + "/animora";
    if (auto home = platform::GetEnvironmentValue("HOME"); home && !home->empty())
        return *home + "/.config/animora";
    return platform::CurrentFolder() + "/animora";
}

// Takes the folders' lock itself. The mutex is not recursive, so a caller must not hold it
// already.
void SetLoadError(std::string text)
{
    Folders& folders = TheFolders();
    std::lock_guard<std::mutex> hold(folders.mLock);
    folders.mLastLoadError = std::move(text);
}

} // namespace

void KLib_SetLoadingWithPlugin(bool on) { sLoadingWithPlugin = on; }
bool KLib_GetLoadingWithPlugin() { return sLoadingWithPlugin; }
void KLib_SetPluginNativeIO(bool on) { sPluginNativeIO = on; }
bool KLib_GetPluginNativeIO() { return sPluginNativeIO; }

KString KLib_GetMasterDirectory()
{
    Folders& folders = TheFolders();
    std::lock_guard<std::mutex> hold(folders.mLock);
    // A folder set to an empty string still counts as set and wins over the environment.
    if (folders.mMaster)
        return folders.mMaster->c_str();
    if (auto master = platform::GetEnvironmentValue("ZEL_HOST_MASTER_DIR"); master && !master->empty())
        return master->c_str();
    return platform::CurrentFolder().c_str();
}

void KLib_SetMasterDirectory(const char* folder)
{
    Folders& folders = TheFolders();
    std::lock_guard<std::mutex> hold(folders.mLock);
    // Null drops the override, so the next query goes back to the environment.
    folders.mMaster = folder ? std::optional<std::string>(folder) : std::nullopt;
}

KString KLib_GetUserDirectory()
{
    Folders& folders = TheFolders();
    std::lock_guard<std::mutex> hold(folders.mLock);
    return (folders.mUser ? *folders.mUser : DefaultUserDirectory()).c_str();
}

void KLib_SetUserDirectory(const char* folder)
{
    Folders& folders = TheFolders();
    std::lock_guard<std::mutex> hold(folders.mLock);
    folders.mUser = folder ? std::optional<std::string>(folder) : std::nullopt;
}

void* KLib_LoadPluginLibrary(const char* path)
{
    void* library = platform::OpenLibrary(path);
    if (!library) {
        SetLoadError(platform::LibraryError());
        return nullptr;
    }
    auto entry = reinterpret_cast<KLibraryEntry>(platform::FindLibrarySymbol(library, "DllMain"));
    // A missing entry is caught before the call, and the message below is chosen by which of the
    // two tests failed.
    if (!entry || !entry(library, kLibraryProcessAttach, nullptr)) {
        SetLoadError(entry ? "the library refused to load" : "the library has no attach entry");
        platform::CloseLibrary(library);
        return nullptr;
    }
    // A successful load clears the text that an earlier failure left.
    SetLoadError("");
    return library;
}

bool KLib_UnloadPluginLibrary(void* library)
{
    if (!library)
        return false;
    // The detach call must come before the close, because its code lives in the library. Its
    // answer is ignored, and a library without the entry is simply closed.
    if (auto entry = reinterpret_cast<KLibraryEntry>(platform::FindLibrarySymbol(library, "DllMain")))
        entry(library, kLibraryProcessDetach, nullptr);
    return platform::CloseLibrary(library);
}

void* KLib_GetLibraryProc(void* library, const char* name) { return platform::FindLibrarySymbol(library, name); }

KString KLib_GetLastLoadError()
{
    Folders& folders = TheFolders();
    std::lock_guard<std::mutex> hold(folders.mLock);
    return folders.mLastLoadError.c_str();
}

int AssertStub(const char*, const char*, uint32_t, const char*, bool)
{
    ++sAsserts;
    return 0;
}

int KLib_GetAssertCount() { return sAsserts; }
