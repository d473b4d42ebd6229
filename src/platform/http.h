#ifndef ZEL_PLATFORM_HTTP_H
#define ZEL_PLATFORM_HTTP_H
// Internal: not part of the interface.

#include <cstddef>
#include <optional>
#include <string>

namespace zelsdk_2012_0 {
namespace platform {

/// Bounds of one fetch: a server can make it neither hang nor grow without end.
struct HttpLimits
{
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000; // the whole fetch, redirects included
    size_t maxBodyBytes = 1048576;
    int maxRedirects = 5;
};

/// GET of an http or https address, past any cache, sending userAgent. The body of an
/// answer with status 200 that arrived whole within the limits; nothing otherwise.
/// Redirects are followed only to the same scheme, host and port.
std::optional<std::string> HttpGet(const char* url, const char* userAgent, const HttpLimits& limits = HttpLimits());

} // namespace platform
} // namespace zelsdk_2012_0

#endif
