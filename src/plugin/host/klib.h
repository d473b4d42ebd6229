#ifndef ZEL_PLUGIN_HOST_KLIB_H
#define ZEL_PLUGIN_HOST_KLIB_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <cstdint>

// The host application's process state that plug-ins see: its folders, its plug-in flags and
// the loading of plug-in libraries.

/// On for the span of a load through a plug-in.
void KLib_SetLoadingWithPlugin(bool on);
bool KLib_GetLoadingWithPlugin();
/// On for the span of a plug-in's native file operation.
void KLib_SetPluginNativeIO(bool on);
bool KLib_GetPluginNativeIO();

/// The install folder; from the setting "ZEL_HOST_MASTER_DIR" unless set here, else the
/// current folder.
KString KLib_GetMasterDirectory();
void KLib_SetMasterDirectory(const char* folder);
/// The user's home folder of the host, where "@Application.txt" and "@History.txt" live: the
/// folder set here, else the setting "ZEL_HOST_HOME", else "animora" in the user's
/// configuration folder ($XDG_CONFIG_HOME, else ~/.config).
KString KLib_GetUserDirectory();
void KLib_SetUserDirectory(const char* folder);

/// The reasons a library's attach entry is called with.
enum ELibraryReason
{
    kLibraryProcessDetach = 0,
    kLibraryProcessAttach = 1,
    kLibraryThreadAttach = 2,
    kLibraryThreadDetach = 3,
};
/// The attach entry a plug-in library exports under the name "DllMain": the library's
/// handle, the reason, a reserved pointer; true to stay loaded.
typedef int (*KLibraryEntry)(void* library, unsigned reason, void* reserved);

/// Loads a plug-in library as the host does: opens it, then calls its attach entry with the
/// process-attach reason. Null when the library does not open, has no attach entry or
/// refuses (it is then closed); KLib_GetLastLoadError says why.
void* KLib_LoadPluginLibrary(const char* path);
/// Calls the attach entry with the process-detach reason and closes the library.
bool KLib_UnloadPluginLibrary(void* library);
/// The symbol a loaded plug-in library exports; null when it has none.
void* KLib_GetLibraryProc(void* library, const char* name);
KString KLib_GetLastLoadError();

/// The host's assertion handler, for the SDK's assertion hook: it counts the report and
/// answers 0 (go on).
int AssertStub(const char* file, const char* expression, uint32_t line, const char* message, bool flag);
int KLib_GetAssertCount();

#endif
