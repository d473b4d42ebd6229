#ifndef ZEL_PLUGIN_ZELAMUPDATE_H
#define ZEL_PLUGIN_ZELAMUPDATE_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kstring.h"

namespace zelsdk_2012_0 {
class KZelProductInfo;
}

/// One newer release, as the host shows it; made with new, owned by the host's list.
struct ZelAM_UpdateNotice
{
    KString mProduct;
    KString mVersion;
    KString mBuildNumber;
    KString mMessage;
    KString mAddress;
};

/// The section and key of "@Application.txt" that hold the version document's address; no
/// address (the default) means no check.
constexpr const char* kZelAMUpdateSection = "Update";
constexpr const char* kZelAMUpdateAddressKey = "VersionDocumentURL";

/// Whether the version document may be fetched from the address: https, or http to the
/// loopback host ("localhost", "127.0.0.1", "[::1]"), without credentials, blanks or
/// backslashes.
bool ZelAM_IsVersionDocumentAddress(const char* url);

/// Appends a notice per entry of the document that describes a newer build of the
/// description's product, package and operating system, oldest first. False when the
/// address is refused or the document cannot be had or read.
bool ZelAM_CollectUpdateNotices(const char* address, zelsdk_2012_0::KZelProductInfo* description,
                                KArrayTemplate<ZelAM_UpdateNotice*, 0>* notices);

/// 0 when the record b matches a's product, package version and OS (each compared without
/// regard to case, and only when a's is not empty); else the first difference.
int ZelAM_CompareProductInfo(const void* a, const void* b);
/// Orders two records, given the addresses of their pointers: a first record of version
/// "current" comes after any; otherwise by version, then build number, as texts without
/// regard to case.
int ZelAM_CompareProductVersion(const void* pa, const void* pb);

#endif
