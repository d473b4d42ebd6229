/*
 * Fetches a web document through the platform HTTP layer and copies it into a zero-terminated
 * buffer from the SDK allocator. The one-argument form passes default limits to the other, and the
 * buffer goes back through the release function because it belongs to the SDK heap.
 */
#include "core/kinternetdownload.h"

#include "core/kzelmemoryallocator.h"
#include "platform/http.h"

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

// The agent name the maker's download server has always been sent.
constexpr const char* kAgentName = "___Orlen___";

} // namespace

char* ZELGet_Internet_Source_File(const char* url)
{
    return ZELGet_Internet_Source_File(url, KInternetDownloadLimits());
}

char* ZELGet_Internet_Source_File(const char* url, const KInternetDownloadLimits& limits)
{
    platform::HttpLimits httpLimits;
    httpLimits.connectTimeoutMs = limits.connectTimeoutMs;
    httpLimits.totalTimeoutMs = limits.totalTimeoutMs;
    httpLimits.maxBodyBytes = limits.maxBytes;
    const std::optional<std::string> document = platform::HttpGet(url, kAgentName, httpLimits);
    if (!document)
        return nullptr;
    // The extra byte is for the terminator, so an empty document gives a one-byte empty string,
    // not null. No length is returned.
    auto* buffer = static_cast<char*>(ZelSdkMalloc(document->size() + 1));
    if (!buffer)
        return nullptr;
    std::memcpy(buffer, document->data(), document->size());
    buffer[document->size()] = '\0';
    return buffer;
}

void ZELFree_Internet_Buffer(char* buffer)
{
    ZelSdkFree(buffer);
}

} // namespace zelsdk_2012_0
