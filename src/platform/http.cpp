/*
 * Fetches one address over http or https with libcurl, bounded in time, size and redirects.
 * HttpGet configures a single handle, then runs one transfer per address, following redirects
 * itself so that it can compare the origin of each target with that of the first address. Receive
 * is called by libcurl during a transfer and collects the body in the Transfer that HttpGet owns.
 * That struct and the header list must outlive the transfers, because the handle only points to
 * them.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>

namespace zelsdk_2012_0 {
namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Concurrent first callers wait for one initialisation, and its outcome is kept: after a failure
// later calls get false without another try.
bool InitialiseCurl()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

struct EasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter
{
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// received counts the bytes of redirect pages too, while body holds only those of a 200 answer.
// Receive keeps received at or below limit.
struct Transfer
{
    CURL* handle;
    size_t limit;
    size_t received;
    std::string body;
};

long ResponseCode(CURL* handle)
{
    // Stays 0 when no status can be read, which counts as neither success nor redirect.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

bool IsRedirect(long status)
{
    // Other 3xx answers, such as 304, are not followed and end the fetch.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Keeps the body of an answer with status 200 up to the cap (a server may have announced
// no length); a redirect's page is read, within the cap, and dropped, since its target is
// known only once the transfer ends; any other page stops the transfer at its first byte.
size_t Receive(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const long status = ResponseCode(transfer->handle);
    // Subtracting avoids an overflow that adding could cause, and cannot wrap because received
    // never exceeds limit. With a limit of 1048576 and 1048000 received, 576 bytes are left and a
    // chunk of 577 is refused. Returning 0 for a chunk that has bytes makes libcurl fail the
    // transfer.
    if ((status != 200 && !IsRedirect(status)) || bytes > transfer->limit - transfer->received)
        return 0;
    transfer->received += bytes;
    if (status == 200)
        transfer->body.append(data, bytes);
    return bytes;
}

std::string UrlPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    // CURLU_DEFAULT_PORT fills in the scheme's port when the address names none, so an https
    // address without a port and one with 443 give the same origin.
    if (curl_url_get(url, part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK)
        return std::string();
    std::string result(text);
    // The text was allocated by libcurl and has to go back through curl_free, after the copy is
    // made.
    curl_free(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Scheme, host and port, lower case; empty for an address that does not parse.
std::string Origin(const char* address)
{
    const Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address, 0) != CURLUE_OK)
        return std::string();
    const std::string scheme = UrlPart(url.get(), CURLUPART_SCHEME);
    const std::string host = UrlPart(url.get(), CURLUPART_HOST);
    const std::string port = UrlPart(url.get(), CURLUPART_PORT);
    if (scheme.empty() || host.empty() || port.empty())
        return std::string();
    return scheme + "://" + host + ":" + port;
}

long MillisecondsLeft(Clock::time_point start, long total)
{
    // The steady clock is not moved by changes to the system time. The result can be zero or
    // negative, which the caller must test.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    return total - static_cast<long>(spent);
}

// Lets libcurl refuse an announced length above the cap before any byte of the body.
curl_off_t AnnouncedLengthCap(size_t maxBodyBytes)
{
    // A size_t can exceed what curl_off_t holds; such a cap is lowered to the largest value
    // instead of turning negative.
    constexpr curl_off_t largest = std::numeric_limits<curl_off_t>::max();
    return maxBodyBytes > static_cast<size_t>(largest) ? largest : static_cast<curl_off_t>(maxBodyBytes);
}

bool Configure(CURL* handle, curl_slist* headers, const char* userAgent, const HttpLimits& limits,
               Transfer& transfer)
{
    // NOSIGNAL keeps libcurl from using signals for timeouts, which would disturb a program with
    // threads. FOLLOWLOCATION is off so that a redirect comes back to HttpGet to be checked. The
    // chain stops at the first option refused, and HttpGet then sends nothing.
    return curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent ? userAgent : "") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, AnnouncedLengthCap(limits.maxBodyBytes)) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Receive) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
}

HeaderList CacheBypassHeaders()
{
    HeaderList list(curl_slist_append(nullptr, "Cache-Control: no-cache"));
    if (!list)
        return list;
    // Appending to an existing list returns the same head, so list keeps ownership; on failure the
    // first entry is freed with it.
    if (!curl_slist_append(list.get(), "Pragma: no-cache")) // appends in place
        return HeaderList();
    return list;
}

} // namespace

std::optional<std::string> HttpGet(const char* url, const char* userAgent, const HttpLimits& limits)
{
    // Zero must be refused because libcurl reads a timeout of 0 as its default or as no limit at
    // all.
    if (!url || !*url || limits.connectTimeoutMs <= 0 || limits.totalTimeoutMs <= 0 || !InitialiseCurl())
        return std::nullopt;
    const Easy handle(curl_easy_init());
    const HeaderList headers = CacheBypassHeaders();
    if (!handle || !headers)
        return std::nullopt;
    Transfer transfer{handle.get(), limits.maxBodyBytes, 0, std::string()};
    if (!Configure(handle.get(), headers.get(), userAgent, limits, transfer))
        return std::nullopt;

    // Taken once from the first address, so a chain of redirects cannot drift away from it step by
    // step.
    const std::string origin = Origin(url);
    if (origin.empty())
        return std::nullopt;
    const auto start = Clock::now();
    std::string address = url;
    for (int redirects = 0;; ++redirects) {
        // Each transfer gets only what is left of the total: if the first takes 12000 of 30000 ms,
        // the next may take 18000.
        const long left = MillisecondsLeft(start, limits.totalTimeoutMs);
        if (left <= 0 || curl_easy_setopt(handle.get(), CURLOPT_URL, address.c_str()) != CURLE_OK ||
            curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, left) != CURLE_OK)
            return std::nullopt;
        // The size cap applies to each transfer separately, so a redirect's page does not use up
        // the room of the final answer.
        transfer.received = 0;
        transfer.body.clear();
        if (curl_easy_perform(handle.get()) != CURLE_OK)
            return std::nullopt;
        const long status = ResponseCode(handle.get());
        // An empty body is still a result: an empty string, not nullopt.
        if (status == 200)
            return std::move(transfer.body);
        char* target = nullptr;
        // With maxRedirects at 5 up to six requests are sent; at 0 the first redirect ends the
        // fetch.
        if (!IsRedirect(status) || redirects >= limits.maxRedirects ||
            curl_easy_getinfo(handle.get(), CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target ||
            Origin(target) != origin)
            return std::nullopt;
        // The target text belongs to the handle, so it is copied before the handle is used again.
        address = target;
    }
}

} // namespace platform
} // namespace zelsdk_2012_0
