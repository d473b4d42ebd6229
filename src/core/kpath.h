#ifndef ZEL_CORE_KPATH_H
#define ZEL_CORE_KPATH_H

#include "core/kstring.h"

#include <cstddef>

namespace zelsdk_2012_0 {

// Path texts. "/" and "\" both separate on input, since paths come from files written on
// any system; "/" is written. A path is absolute when it begins with a separator (two of them
// make a network path "//server/share") or with a drive ("C:"). Nothing here is limited in
// length, and only the functions that say so ask the file system.

/// The text after the last separator; without the extension when withExtension is false.
KString ExtractFileName(const char* path, bool withExtension = true);
/// The text after the last "." that follows every separator, without the dot; else empty.
KString ExtractFileExtension(const char* path);
/// The path cut at its last "/" (else at its last "\"); the path itself when it has neither.
/// A path whose only separator is its leading one gives "/".
KString ExtractDirectory(const char* path);
/// As ExtractDirectory, but a path without a separator gives the empty text.
KString ExtractDirectoryFromFilePath(const char* path);
/// "C:" for a drive path; "//server/share" (as written) for a network path; else empty.
KString ExtractDrive(const char* path);
/// The component level + 1 separators into the path (a network path starts after its share);
/// level -1 is ExtractDirectory. Empty when the path runs out of separators.
KString ExtractParentDirectory(const char* path, int level);
/// Whether the extension (given without its dot) is the path's, case ignored.
bool TestFileExtension(const char* path, const char* extension);
/// "Box(3)" gives "Box" and 3; text without a final "(n)" gives itself and 0.
void GetNameAndIndex(const char* text, KString& name, int& index);

/// Replaces the extension; the new one is appended as given (with its dot).
KString ChangeFileExtension(const char* path, const char* extension);
/// An absolute name as it is; else the folder, a "/" when needed, and the name. An empty
/// folder gives the name alone.
KString MakeFullPathNoClean(const char* folder, const char* name);
/// KCleanPath of MakeFullPathNoClean.
KString MakeFullPath(const char* folder, const char* name);
/// A relative path is put behind the current folder; then KCleanPath.
KString KFullPath(const char* path);
/// "." and empty components dropped, ".." resolved, "/" written, no separator at the end. An
/// absolute path that climbs above its root gives the empty text. A relative path whose first
/// name looks like a drive keeps "./" before it ("a/../C:x" gives "./C:x"), so that cleaning a
/// cleaned path changes nothing.
KString KCleanPath(const char* path);
/// KCleanPath of a wide path into out (which may be in); out holds outCount wide characters.
/// A result that does not fit leaves out empty.
void KCleanPathW(wchar_t* out, const wchar_t* in, size_t outCount = 260);
/// Moves the path from under oldBase to under newBase's folder ("/" separators only); see the
/// file for the rule. At most outSize bytes are written; false when the result does not fit.
bool KTranslateSubPath(char* out, const char* path, const char* oldBase, const char* newBase,
                       size_t outSize = 1024);
bool GetIsRelativePath(const char* path);
/// The folder name of the file `to` seen from the folder holding the file `from`, "/" written;
/// the absolute path of `to` when their drives differ. Folder names are compared case ignored.
KString GetRelativePath(const char* from, const char* to);
/// The same, for the file itself, cleaned.
KString GetRelativeFilePath(const char* from, const char* to);
KString KGetCurrentDirectory();
KString KGetCurrentDirectoryWithHostName();

/// Joins a name taken from a file to the folder it must stay in: false (and result empty) for
/// an empty name, an absolute name, one whose cleaned form climbs out of the folder or begins
/// with a drive, and for an absolute folder above its root. The result is the folder and the
/// cleaned name. Links are not seen here: whoever creates the file must not follow one.
bool KMakeContainedPath(const char* folder, const char* name, KString& result);

// The SDK's public names for the same work.
KString KZelFullPath(const char* path);
KString KZelExtractDirectory(const char* path);
KString KZelExtractFileName(const char* path, bool withExtension = true);
KString KZelExtractFileExtension(const char* path);
KString KZelChangeFileExtension(const char* path, const char* extension);
KString KZelCleanPath(const char* path);
KString KZelGetRelativeFilePath(const char* from, const char* to);
bool KZelIsRelativePath(const char* path);
KString KZelMakeFullPath(const char* folder, const char* name);
KString KZelGetCurrentDirectory();

} // namespace zelsdk_2012_0

#endif
