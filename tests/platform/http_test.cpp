/*
 * Fetches documents with HttpGet from a server on the loopback address that gives prepared
 * answers. Each test sets an answer for a path, fetches it under short limits, and checks the body
 * returned; several also check the requests the server recorded, which show what was really sent.
 * HttpGet answers an empty optional for every refusal or failure, so an empty document and no
 * document stay distinct.
 */
#include "platform/http.h"

#include "support/loopbackhttpserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace zelsdk_2012_0;
using zeltest::CannedAnswer;
using zeltest::LoopbackHttpServer;
using zeltest::OkAnswer;

namespace {

// One second for each timeout keeps the tests with silent servers short. The cap on the body is a
// parameter because one test probes its exact edge.
platform::HttpLimits ShortLimits(size_t maxBodyBytes = 1024)
{
    platform::HttpLimits limits;
    limits.connectTimeoutMs = 1000;
    limits.totalTimeoutMs = 1000;
    limits.maxBodyBytes = maxBodyBytes;
    return limits;
}

// The answer has a body of its own, 5 bytes, so a test can see that it is not handed out as the
// document.
CannedAnswer Redirect(const std::string& location)
{
    return {"HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 5\r\n\r\nmoved"};
}

// Finds a whole header line by the line ends on both sides, so "User-Agent: tester/1" does not
// match "User-Agent: tester/10". The request line has no line end before it and is never found.
bool HasLine(const std::string& head, const std::string& line)
{
    return head.find("\r\n" + line + "\r\n") != std::string::npos;
}

// Counts the recorded heads that begin with a GET for exactly this path; the space after it keeps
// "/doc" from matching "/document".
size_t CountRequestsFor(const LoopbackHttpServer& server, const std::string& path)
{
    const auto requests = server.Requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [&](const std::string& head) {
        return head.rfind("GET " + path + " ", 0) == 0;
    }));
}

} // namespace

TEST(PlatformHttpConcurrency, SendsAgentAndBypassesCaches)
{
    LoopbackHttpServer server({{"/doc", OkAnswer("<version>1</version>")}});
    // The text "(none)" stands in for a missing body, so a failure shows up as that and not as an
    // empty document.
    EXPECT_EQ(platform::HttpGet(server.Url("/doc").c_str(), "tester/1", ShortLimits()).value_or("(none)"),
              "<version>1</version>");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /doc HTTP/1.1\r\n", 0), 0u) << requests[0];
    EXPECT_TRUE(HasLine(requests[0], "User-Agent: tester/1")) << requests[0];
    EXPECT_TRUE(HasLine(requests[0], "Cache-Control: no-cache")) << requests[0];
    EXPECT_TRUE(HasLine(requests[0], "Pragma: no-cache")) << requests[0];
}

TEST(PlatformHttpConcurrency, BodyMustBeWholeWithinTheCapAndStatus200)
{
    const std::string atCap(64, 'a');
    const std::string overCap(65, 'b');
    // The length is given because the bytes hold zeros; without it the string would end after the
    // "x".
    const std::string binary("x\0y\r\n\0", 6);
    // Ends the header block. Without a Content-Length the body then runs until the connection
    // closes, so its size is known only at the end.
    const std::string close = "Connection: close\r\n\r\n";
    struct Case
    {
        const char* name;
        CannedAnswer answer;
        // No value means the fetch has to fail; an empty string means a document of no bytes,
        // which is a success.
        std::optional<std::string> expected;
    } cases[] = {
        {"announced, at the cap", OkAnswer(atCap), atCap},
        {"announced, over the cap", OkAnswer(overCap), std::nullopt},
        {"unannounced, at the cap", {"HTTP/1.1 200 OK\r\n" + close + atCap}, atCap},
        {"unannounced, over the cap", {"HTTP/1.1 200 OK\r\n" + close + overCap}, std::nullopt},
        {"old protocol, unannounced", {"HTTP/1.0 200 OK\r\n\r\n" + atCap}, atCap},
        {"chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"}, "abcde"},
        {"bytes of any value", OkAnswer(binary), binary},
        {"empty document", OkAnswer(""), ""},
        {"more than announced is cut", {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n" + close + "abcdef"}, "abc"},
        {"less than announced", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n" + close + "abc"}, std::nullopt},
        {"no content", {"HTTP/1.1 204 No Content\r\n\r\n"}, std::nullopt},
        {"other success", {"HTTP/1.1 203 Non-Authoritative Information\r\nContent-Length: 2\r\n\r\nok"}, std::nullopt},
        {"server error", {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops"}, std::nullopt},
        {"not HTTP", {"hello there\r\n\r\n"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server({{"/doc", c.answer}});
        // The cap is 64 bytes: a body of 64 passes and one of 65 fails, whether its size was
        // announced or only found while reading. In the chunked case the pieces of 3 and 2 bytes
        // are joined to "abcde".
        EXPECT_EQ(platform::HttpGet(server.Url("/doc").c_str(), "tester", ShortLimits(64)), c.expected);
    }
}

TEST(PlatformHttpConcurrency, RedirectsStayOnTheSameOrigin)
{
    // PORT stands for the answering server's own port.
    const struct Case
    {
        const char* name;
        std::string location;
        // An origin is scheme, host and port. The host is compared as written: localhost is
        // refused though it reaches the same machine, while the case of the scheme does not
        // matter.
        bool followed;
    } cases[] = {
        {"relative", "/doc", true},
        {"same origin", "http://127.0.0.1:PORT/doc", true},
        {"scheme in capitals", "HTTP://127.0.0.1:PORT/doc", true},
        {"another host name", "http://localhost:PORT/doc", false},
        {"another port", "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/doc", false},
        {"another scheme", "https://127.0.0.1:PORT/doc", false},
        {"unsupported scheme", "file:///etc/hostname", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server({{"/doc", OkAnswer("document")}});
        std::string location = c.location;
        // The port is known only once the server runs, so the address is completed here and the
        // redirect is added to the running server afterwards.
        if (const size_t at = location.find("PORT"); at != std::string::npos)
            location.replace(at, 4, std::to_string(server.Port()));
        server.SetAnswer("/old", Redirect(location));

        const auto body = platform::HttpGet(server.Url("/old").c_str(), "tester", ShortLimits());
        EXPECT_EQ(body.has_value(), c.followed);
        // A redirect that is refused must not yield the "moved" body of the 302 answer either.
        EXPECT_EQ(body.value_or(""), c.followed ? "document" : "");
        // The count shows that a refused address on this server was not even asked, rather than
        // fetched and thrown away.
        EXPECT_EQ(CountRequestsFor(server, "/doc"), c.followed ? 1u : 0u);
    }
}

TEST(PlatformHttpConcurrency, RedirectChainsAreBounded)
{
    LoopbackHttpServer server({{"/a", Redirect("/b")}, {"/b", Redirect("/doc")}, {"/doc", OkAnswer("document")},
                               {"/loop", Redirect("/loop")}});
    platform::HttpLimits limits = ShortLimits();
    // From /a to /b to /doc takes two redirects, so a limit of 2 just suffices and a limit of 1
    // stops at /b.
    limits.maxRedirects = 2;
    EXPECT_EQ(platform::HttpGet(server.Url("/a").c_str(), "tester", limits).value_or("(none)"), "document");
    limits.maxRedirects = 1;
    EXPECT_FALSE(platform::HttpGet(server.Url("/a").c_str(), "tester", limits).has_value());
    // The single request comes from the first fetch; the second one never got as far as /doc.
    EXPECT_EQ(CountRequestsFor(server, "/doc"), 1u);

    limits.maxRedirects = 3;
    EXPECT_FALSE(platform::HttpGet(server.Url("/loop").c_str(), "tester", limits).has_value());
    // One first request and three followed redirects make 4.
    EXPECT_EQ(CountRequestsFor(server, "/loop"), 4u);
}

TEST(PlatformHttpConcurrency, SilentServersAreLeftWithinTheTotalTime)
{
    const struct Case
    {
        const char* name;
        CannedAnswer answer;
    } cases[] = {
        {"no answer at all", {"", true}},
        {"body stops half way", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst half", true}},
        {"unannounced body stops", {"HTTP/1.1 200 OK\r\n\r\nsome", true}},
    };
    // In the last two cases a good status and some bytes have already arrived. They must not be
    // returned when time runs out; without an announced length, only the closing of the connection
    // would mark the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server({{"/doc", c.answer}});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(platform::HttpGet(server.Url("/doc").c_str(), "tester", ShortLimits()).has_value());
        // Far below the default total time: the given limit was applied.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

TEST(PlatformHttp, UnusableAddressesAnswerNothing)
{
    // A well-formed address on which nobody listens, so here it is the connection that fails and
    // not the reading of the address.
    const std::string closed = "http://127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()) + "/doc";
    // The cast gives the null the type of the other entries, which a braced list in a loop needs.
    for (const char* url : {static_cast<const char*>(nullptr), "", "no address", "http://", "file:///etc/hostname",
                            "ftp://127.0.0.1/doc", "gopher://127.0.0.1/doc", closed.c_str()}) {
        SCOPED_TRACE(url ? url : "(null)");
        EXPECT_FALSE(platform::HttpGet(url, "tester", ShortLimits()).has_value());
    }
}

TEST(PlatformHttpConcurrency, TimeoutsThatBoundNothingAreRefused)
{
    LoopbackHttpServer server({{"/doc", OkAnswer("document")}});
    // Each timeout is tried at 0 and at -1 while the other stays at 1000, so both have to be
    // checked on their own.
    for (long timeout : {0L, -1L}) {
        platform::HttpLimits limits = ShortLimits();
        limits.totalTimeoutMs = timeout;
        EXPECT_FALSE(platform::HttpGet(server.Url("/doc").c_str(), "tester", limits).has_value());
        limits = ShortLimits();
        limits.connectTimeoutMs = timeout;
        EXPECT_FALSE(platform::HttpGet(server.Url("/doc").c_str(), "tester", limits).has_value());
    }
    // The refusal comes before any request is sent.
    EXPECT_TRUE(server.Requests().empty());
}
