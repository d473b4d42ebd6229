#ifndef ZEL_PLATFORM_LIBRARIES_H
#define ZEL_PLATFORM_LIBRARIES_H
// Internal: not part of the interface.

#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// Loads a shared library, binding every symbol now and keeping its symbols to itself. Only a
/// path holding "/" is taken (never a search of the loader's folders), and only a library that
/// neither it nor its folder lets anyone but the owner write, owned by the user or by root.
/// Null on any refusal or failure; LibraryError then says why.
void* OpenLibrary(const char* path);
/// Why the calling thread's last open, symbol look-up or close failed; empty before any failure.
std::string LibraryError();
/// Releases a handle of OpenLibrary; false for null or when the loader refuses.
bool CloseLibrary(void* handle);
/// The address the library exports under the name; null for a null handle, a null or empty
/// name, or a name it does not export.
void* FindLibrarySymbol(void* handle, const char* name);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
