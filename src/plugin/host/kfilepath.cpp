/*
 * Forwards the host's path questions to the SDK functions of the same names, turning SDK strings
 * into host strings through Host, so both sides share one set of path rules.
 */
#include "plugin/host/kfilepath.h"

#include "core/kdir.h"
#include "core/kpath.h"

namespace sdk = zelsdk_2012_0;

namespace {

KString Host(const sdk::KString& text) { return KString(text.Buffer(), text.GetLen()); }

} // namespace

KString ExtractFileName(const char* path, bool withExtension)
{
    return Host(sdk::ExtractFileName(path, withExtension));
}
KString ExtractFileExtension(const char* path) { return Host(sdk::ExtractFileExtension(path)); }
KString ExtractDirectory(const char* path) { return Host(sdk::ExtractDirectory(path)); }
KString ExtractDirectoryFromFilePath(const char* path) { return Host(sdk::ExtractDirectoryFromFilePath(path)); }
KString MakeFullPath(const char* folder, const char* name) { return Host(sdk::MakeFullPath(folder, name)); }
bool FileExist(const char* path) { return sdk::FileExist(path); }
// A null path is answered with false here, before the SDK function is called.
bool KDirectoryExist(const char* path) { return path && sdk::KDirectoryExist(path); }
KString KGetCurrentDirectory() { return Host(sdk::KGetCurrentDirectory()); }
