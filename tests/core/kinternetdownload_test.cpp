/*
 * Runs the downloader against a loopback HTTP server that answers a path with canned bytes, and
 * checks what comes back: a NUL-terminated buffer with the whole body, or null on failure.
 * Successful buffers go back through ZELFree_Internet_Buffer. The server keeps the requests it
 * saw, so tests can check the headers sent and the number of tries.
 */
#include "core/kinternetdownload.h"

#include "support/loopbackhttpserver.h"
#include "support/scopedallocationhooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>

using namespace zelsdk_2012_0;
using zeltest::CannedAnswer;
using zeltest::LoopbackHttpServer;
using zeltest::OkAnswer;

namespace {

KInternetDownloadLimits ShortLimits()
{
    KInternetDownloadLimits limits;
    limits.connectTimeoutMs = 1000;
    limits.totalTimeoutMs = 1000;
    return limits;
}

// Needs a CRLF on both sides, so a header matches only as a whole line, and the request line,
// which has no CRLF before it, can't match.
bool HasLine(const std::string& head, const std::string& line)
{
    return head.find("\r\n" + line + "\r\n") != std::string::npos;
}

} // namespace

TEST(InternetDownloadConcurrency, WholeDocumentArrivesInAnSdkBuffer)
{
    std::string document;
    for (int i = 0; i < 5000; ++i)
        document += "<entry version=\"" + std::to_string(i) + "\"/>\n";
    LoopbackHttpServer server({{"/version.xml", OkAnswer(document)}});

    zeltest::ScopedAllocationHooks hooks;
    char* buffer = ZELGet_Internet_Source_File(server.Url("/version.xml").c_str(), ShortLimits());
    ASSERT_NE(buffer, nullptr);
    // A single malloc must cover document and terminator; growing the buffer by repeated mallocs
    // would raise the count.
    EXPECT_EQ(hooks.MallocCalls(), 1);
    EXPECT_EQ(std::strlen(buffer), document.size());
    EXPECT_EQ(std::string(buffer), document);
    ZELFree_Internet_Buffer(buffer);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /version.xml HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_TRUE(HasLine(requests[0], "User-Agent: ___Orlen___")) << requests[0];
    EXPECT_TRUE(HasLine(requests[0], "Cache-Control: no-cache")) << requests[0];
    EXPECT_TRUE(HasLine(requests[0], "Pragma: no-cache")) << requests[0];
}

TEST(InternetDownloadConcurrency, DocumentWithoutLengthEndsWithTheConnection)
{
    // Without Content-Length the body ends where the server closes the connection, so that close
    // must count as success here.
    LoopbackHttpServer server({{"/doc", CannedAnswer{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nno length here"}}});
    char* buffer = ZELGet_Internet_Source_File(server.Url("/doc").c_str(), ShortLimits());
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer, "no length here");
    ZELFree_Internet_Buffer(buffer);
}

TEST(InternetDownloadConcurrency, FailuresAnswerNullWithinTheTimeout)
{
    // The 404 body is complete, nine bytes as announced, so the status alone must cause the
    // failure. In the last two cases 19 and 5 bytes arrive out of 100, and a partial body must not
    // be returned.
    const struct Case
    {
        const char* name;
        CannedAnswer answer;
    } cases[] = {
        {"not found", {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!"}},
        {"absurd length", {"HTTP/1.1 200 OK\r\nContent-Length: 1000000000000000\r\n\r\nabc", true}},
        {"length beyond 64 bits", {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nabc", true}},
        {"negative length", {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc", true}},
        {"stalled body", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nthe first few bytes", true}},
        {"body cut short", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server({{"/doc", c.answer}});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ZELGet_Internet_Source_File(server.Url("/doc").c_str(), ShortLimits()), nullptr);
        // Far below the default total time: the given limit was applied.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // One request seen means the failure came from the answer, not from a failed connection,
        // and that no retry was made.
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST(InternetDownload, ClosedPortAndBadAddressesAnswerNull)
{
    const std::string closed = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/doc";
    // The cast gives the list one element type, const char*; a bare nullptr would stop its
    // deduction.
    for (const char* url : {closed.c_str(), static_cast<const char*>(nullptr), "", "file:///etc/hostname"}) {
        SCOPED_TRACE(url ? url : "(null)");
        EXPECT_EQ(ZELGet_Internet_Source_File(url, ShortLimits()), nullptr);
    }
    EXPECT_EQ(ZELGet_Internet_Source_File(closed.c_str()), nullptr);
    ZELFree_Internet_Buffer(nullptr);
}

TEST(InternetDownloadConcurrency, CapAndAllocationFailureAnswerNull)
{
    LoopbackHttpServer server({{"/doc", OkAnswer(std::string(2000, 'z'))}});
    KInternetDownloadLimits limits = ShortLimits();
    // One byte below the 2000-byte body, so the cap is passed by the smallest step.
    limits.maxBytes = 1999;
    EXPECT_EQ(ZELGet_Internet_Source_File(server.Url("/doc").c_str(), limits), nullptr);
    limits.maxBytes = SIZE_MAX; // no cap at all
    char* buffer = ZELGet_Internet_Source_File(server.Url("/doc").c_str(), limits);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::strlen(buffer), 2000u);
    ZELFree_Internet_Buffer(buffer);

    // Installed last because the download above needs its buffer. One counted call shows that the
    // refused malloc was tried and not repeated.
    zeltest::ScopedAllocationHooks noMemory(0);
    EXPECT_EQ(ZELGet_Internet_Source_File(server.Url("/doc").c_str(), ShortLimits()), nullptr);
    EXPECT_EQ(noMemory.MallocCalls(), 1);
}
