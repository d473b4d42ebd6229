#ifndef ZEL_CORE_KINTERNETDOWNLOAD_H
#define ZEL_CORE_KINTERNETDOWNLOAD_H

#include <cstddef>

namespace zelsdk_2012_0 {

/// Bounds of one download. The defaults suit version-information documents, which are
/// small: a slow or hostile server costs at most the total time and the byte cap.
struct KInternetDownloadLimits
{
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    size_t maxBytes = 1048576;
};

/// The document at an http or https address, in a new zero-terminated buffer from
/// ZelSdkMalloc; release it with ZELFree_Internet_Buffer. Null on any failure, an answer
/// other than status 200 included, and for a document longer than the byte cap.
char* ZELGet_Internet_Source_File(const char* url);
char* ZELGet_Internet_Source_File(const char* url, const KInternetDownloadLimits& limits);

/// Releases a buffer of ZELGet_Internet_Source_File; nothing for null.
void ZELFree_Internet_Buffer(char* buffer);

} // namespace zelsdk_2012_0

#endif
