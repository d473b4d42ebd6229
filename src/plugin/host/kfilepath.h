#ifndef ZEL_PLUGIN_HOST_KFILEPATH_H
#define ZEL_PLUGIN_HOST_KFILEPATH_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

// The host's path helpers; they follow the same path rules as the SDK's ("/" and "\" both
// separate on input, "/" is written).

/// The text after the last separator; without the extension when withExtension is false.
KString ExtractFileName(const char* path, bool withExtension);
/// The text after the last "." that follows every separator; else empty.
KString ExtractFileExtension(const char* path);
/// The path cut at its last separator; the path itself when it has none.
KString ExtractDirectory(const char* path);
/// As ExtractDirectory, but a path without a separator gives the empty text.
KString ExtractDirectoryFromFilePath(const char* path);
/// An absolute name as it is, else folder "/" name, cleaned.
KString MakeFullPath(const char* folder, const char* name);
/// Whether a file is there (a folder is not a file).
bool FileExist(const char* path);
/// Whether a folder is there.
bool KDirectoryExist(const char* path);
KString KGetCurrentDirectory();

#endif
