#ifndef ZEL_PLATFORM_TEMPFILES_H
#define ZEL_PLATFORM_TEMPFILES_H
// Internal: not part of the interface.

#include <cstdio>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// The temporary folder, ending with "/"; empty when there is none.
std::string TempFolder();
/// A path in the folder, made of the prefix and random characters, that names nothing yet.
/// Nothing is created: whoever creates it must do so exclusively. Empty on failure.
std::string UniqueName(const char* folder, const char* prefix);
/// Creates a new empty file (exclusively, mode 0600) named after the prefix in the folder and
/// stores its path. False on failure, or when the prefix holds a separator.
bool CreateTempFile(const char* folder, const char* prefix, std::string& path);
/// The same, opened for reading and writing in binary mode; null on failure.
std::FILE* OpenTempFile(const char* folder, const char* prefix, std::string& path);
/// Creates a new folder only the user can enter (mode 0700) in the parent; its path or empty.
std::string MakePrivateFolder(const char* parent, const char* prefix);
/// Creates a new file (exclusively, mode 0600) named after the prefix in the folder, removes its
/// name at once and returns its descriptor (close-on-exec, reading and writing), or -1.
int OpenUnlinkedTempFile(const char* folder, const char* prefix);

} // namespace platform
} // namespace zelsdk_2012_0

#endif
