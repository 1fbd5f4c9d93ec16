/*
 * Drives HttpTransport end to end over loopback sockets and checks what the caller gets back and,
 * where it matters, what the server saw. The fixture pairs a TestHttpServer with a transport; a
 * test registers routes, performs a request built by hand or through get(), then reads the
 * HttpResult and the server's records. A result is either a response of whatever status or an
 * error with a kind, and much of the suite pins down which kind goes with which failure. Tests
 * with several callers synchronise on waitForRequests() and held answers, while the URL policy
 * functions are also tested directly.
 */
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/platform/HttpUrlPolicy.h"
#include "TirakCore/platform/NetworkExecutor.h"
#include "TirakCore/testing/TestHttpServer.h"
#include "TirakCore/testing/stucklookup/StuckLookup.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include <barrier>
#include <cstdlib>
#include <thread>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

// GoogleTest builds a new fixture for each TEST_F, so routes, request records and connection
// counts start empty. That is what lets a test expect a request count of 0 without clearing
// anything first.
class HttpTransportTest : public ::testing::Test {
protected:
    // Leaves the method at its default, which the tests see arrive as GET. Tests that need a body,
    // headers, a cancellation token or a size cap build the HttpRequest themselves.
    HttpResult get(const std::string& path, std::chrono::milliseconds timeout = 10s)
    {
        HttpRequest request;
        request.url = server.url(path);
        request.timeout = timeout;
        return transport.perform(request);
    }

    TestHttpServer server;
    HttpTransport transport;
};

TEST(HttpHeadersTest, NamesMatchWithoutCaseAndEveryValueIsKept)
{
    // Two entries differ only in the case of their name. A lookup under a third spelling must find
    // both, in the order they were added.
    HttpHeaders headers{{"Content-Type", "application/json"}, {"X-Tag", "a"}, {"x-tag", "b"}};
    EXPECT_EQ(headers.value("content-type"), "application/json");
    EXPECT_EQ(headers.values("X-TAG"), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(headers.value("Age").has_value());

    // set() replaces the whole group, not just the first match: a and b go and c is left. With
    // Content-Type removed afterwards, the three starting entries have become one, which is the
    // size checked at the end.
    headers.set("X-Tag", "c");
    EXPECT_EQ(headers.values("x-tag"), std::vector<std::string>{"c"});
    headers.remove("CONTENT-TYPE");
    EXPECT_FALSE(headers.contains("Content-Type"));
    EXPECT_EQ(headers.size(), 1u);
}

TEST_F(HttpTransportTest, GoodAnswerCarriesStatusHeadersAndBody)
{
    server.on("GET", "/v1/markets",
              TestHttpAnswer::json(R"({"success":true})")
                  .withHeader("Date", "Tue, 14 Nov 2023 22:13:20 GMT")
                  .withHeader("Age", "30")
                  .withHeader("X-Tag", "one")
                  .withHeader("X-Tag", "two"));

    HttpRequest request;
    request.url = server.url("/v1/markets?symbol=BTCUSDT");
    request.headers.add("Accept", "application/json");
    const HttpResult result = transport.perform(request);

    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->status, 200);
    EXPECT_TRUE(result->isSuccess());
    EXPECT_EQ(result->body, R"({"success":true})");
    EXPECT_EQ(result->headers.value("date"), "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(result->headers.value("AGE"), "30");
    EXPECT_EQ(result->headers.values("x-tag"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(result->effectiveUrl, request.url);

    const auto seen = server.requests("/v1/markets");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].queryValue("symbol"), "BTCUSDT");
    EXPECT_EQ(seen[0].headers.value("Accept"), "application/json");
    EXPECT_EQ(seen[0].headers.value("User-Agent"), HttpTransport::defaultUserAgent());
}

TEST_F(HttpTransportTest, CallerUserAgentReplacesTheDefault)
{
    server.on("GET", "/ua", TestHttpAnswer::text("ok"));
    HttpRequest request;
    request.url = server.url("/ua");
    request.headers.add("User-Agent", "probe/2");
    ASSERT_TRUE(transport.perform(request).ok());
    // Compares the full list of values rather than the first one, so a default User-Agent sent
    // alongside the caller's would fail here.
    EXPECT_EQ(server.requests("/ua").at(0).headers.values("user-agent"), std::vector<std::string>{"probe/2"});
}

TEST_F(HttpTransportTest, PostSendsBodyByteForByte)
{
    server.on("POST", "/submit", [](const TestHttpRequest& request) {
        return TestHttpAnswer::text("got " + std::to_string(request.body.size()), 201);
    });
    // The explicit length is needed because the text holds a NUL: without it the string would end
    // after the 7 bytes of {"a":1}. The count is 7, plus the NUL, plus 0xff, plus 5 for " tail",
    // which makes 14; the handler echoes it back as "got 14".
    const std::string body("{\"a\":1}\0\xff tail", 14);

    HttpRequest request;
    request.method = HttpMethod::post;
    request.url = server.url("/submit");
    request.headers.add("Content-Type", "application/json");
    request.body = body;
    const HttpResult result = transport.perform(request);

    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->status, 201);
    EXPECT_EQ(result->body, "got 14");
    const auto seen = server.requests("/submit");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[0].headers.value("content-type"), "application/json");
}

// ok() means that an HTTP exchange was completed; judging the status or the body is left to the
// caller. Hence malformed JSON and a 500 both count as responses here.
TEST_F(HttpTransportTest, StatusOutsideSuccessIsAResponseNotAnError)
{
    struct Case {
        const char* path;
        TestHttpAnswer answer;
    };
    const Case cases[] = {
        {"/missing", TestHttpAnswer::text("nope", 404)},
        {"/busy", TestHttpAnswer::tooManyRequests("2.5")},
        {"/broken", TestHttpAnswer::serverError(500)},
        {"/down", TestHttpAnswer::serverError(503)},
        {"/empty", TestHttpAnswer::text("", 204)},
        {"/bad-json", TestHttpAnswer::malformedJson()},
    };
    for (const auto& c : cases)
        server.on("GET", c.path, c.answer);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResult result = get(c.path);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(result->status, c.answer.status);
        EXPECT_EQ(result->body, c.answer.status == 204 ? "" : c.answer.body);
        EXPECT_EQ(result->headers.value("Retry-After"), c.answer.headers.value("Retry-After"));
    }
}

TEST_F(HttpTransportTest, ServerRecordsDecodedQueryInOrderAndAnswersUnroutedWith404)
{
    server.on("GET", "/r/api/v1/exchangeInfo", TestHttpAnswer::json("[]"));
    const HttpResult routed = get("/r/api/v1/exchangeInfo?symbols=%5B%22BTCUSDT%22%2C%22USDTIRT%22%5D&a=1+2&a=3&flag");
    ASSERT_TRUE(routed.ok()) << routed.error();
    EXPECT_EQ(routed->status, 200);

    const auto seen = server.requests("/r/api/v1/exchangeInfo");
    ASSERT_EQ(seen.size(), 1u);
    // target keeps the request line as sent, still percent-encoded, while query holds the decoded
    // pairs: %5B%22 becomes [", the + in a=1+2 becomes a space, the repeated a stays as two
    // entries, and flag without = gets an empty value.
    EXPECT_EQ(seen[0].target, "/r/api/v1/exchangeInfo?symbols=%5B%22BTCUSDT%22%2C%22USDTIRT%22%5D&a=1+2&a=3&flag");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"symbols", R"(["BTCUSDT","USDTIRT"])"}, {"a", "1 2"}, {"a", "3"}, {"flag", ""}};
    EXPECT_EQ(seen[0].query, expected);

    // Routes are exact in method and path.
    for (const char* path : {"/r/api/v1/exchangeInfo/", "/r/api/v1"}) {
        const HttpResult unrouted = get(path);
        ASSERT_TRUE(unrouted.ok());
        EXPECT_EQ(unrouted->status, 404) << path;
    }
    HttpRequest post;
    post.method = HttpMethod::post;
    post.url = server.url("/r/api/v1/exchangeInfo");
    EXPECT_EQ(transport.perform(post)->status, 404);
}

TEST_F(HttpTransportTest, SlowAnswerTimesOut)
{
    server.on("GET", "/slow", TestHttpAnswer::json("{}").withDelay(30s));
    const HttpResult result = get("/slow", 200ms);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpErrorKind::timedOut) << result.error();
}

TEST_F(HttpTransportTest, NonPositiveTimeOutSendsNothing)
{
    server.on("GET", "/now", TestHttpAnswer::json("{}"));
    // A limit of zero has already run out when the call begins. It is reported as an ordinary
    // time-out and no request reaches the server; it does not mean "no limit".
    const HttpResult result = get("/now", 0ms);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpErrorKind::timedOut);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpTransportTest, CancellationAbortsARequestInFlight)
{
    server.on("GET", "/hang", TestHttpAnswer::json("{}").withDelay(30s));
    std::stop_source source;
    HttpRequest request;
    request.url = server.url("/hang");
    request.timeout = 60s;
    request.cancellation = source.get_token();

    std::optional<HttpResult> result;
    std::thread caller([&] { result = transport.perform(request); });
    // The stop must come after the request has reached the server; otherwise the call could end as
    // in CancelledBeforeStartSendsNothing, with nothing in flight to abort.
    ASSERT_TRUE(server.waitForRequests(1));
    source.request_stop();
    caller.join();

    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error().kind, HttpErrorKind::cancelled) << result->error();
}

// All transfers of the process run in one multi handle that one caller at a
// time drives: the others must neither wait for the driver's transfer nor be
// left without a driver when it ends first, and a cancellation must reach them.
TEST_F(HttpTransportTest, CallersSharingTheTransfersNeitherWaitForNorLoseEachOther)
{
    std::promise<void> releaseFirst;
    std::promise<void> releaseSecond;
    // Builds a handler that holds back the server's answer until the test fulfils the matching
    // promise, so the test, not timing, decides which transfer ends first. A shared_future is used
    // because it can be copied along with the handler; a plain future could not.
    const auto heldUntil = [](std::shared_future<void> release, std::string body) {
        return [release, body](const TestHttpRequest&) {
            release.wait();
            return TestHttpAnswer::text(body);
        };
    };
    server.on("GET", "/first", heldUntil(releaseFirst.get_future().share(), "first"));
    server.on("GET", "/second", heldUntil(releaseSecond.get_future().share(), "second"));
    server.on("GET", "/quick", TestHttpAnswer::text("quick"));
    server.on("GET", "/hang", TestHttpAnswer::text("late").withDelay(30s));
    const auto inThread = [this](std::string path, std::stop_token stop = {}) {
        return std::async(std::launch::async, [this, path, stop] {
            HttpRequest request;
            request.url = server.url(path);
            request.timeout = 60s;
            request.cancellation = stop;
            return transport.perform(request);
        });
    };

    // Start order matters: the first request has reached the server before the second begins, so
    // the second joins transfers that the first caller is already driving.
    auto first = inThread("/first");
    ASSERT_TRUE(server.waitForRequests(1));
    auto second = inThread("/second");
    ASSERT_TRUE(server.waitForRequests(2));

    const HttpResult quick = get("/quick");
    ASSERT_TRUE(quick.ok()) << quick.error();
    EXPECT_EQ(quick->body, "quick");

    std::stop_source stop;
    auto hanging = inThread("/hang", stop.get_token());
    // The count covers the requests since the server started: first, second, quick and hang make
    // 4.
    ASSERT_TRUE(server.waitForRequests(4));
    stop.request_stop();
    const HttpResult cancelled = hanging.get();
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error().kind, HttpErrorKind::cancelled);

    // The first caller's transfer ends before the second's, and its caller goes.
    releaseFirst.set_value();
    const HttpResult firstAnswer = first.get();
    ASSERT_TRUE(firstAnswer.ok()) << firstAnswer.error();
    EXPECT_EQ(firstAnswer->body, "first");
    releaseSecond.set_value();
    const HttpResult secondAnswer = second.get();
    ASSERT_TRUE(secondAnswer.ok()) << secondAnswer.error();
    EXPECT_EQ(secondAnswer->body, "second");
}

using SteadyClock = std::chrono::steady_clock;

// Far below the hang of a stuck lookup, far above what a loaded sanitizer run adds.
constexpr auto farBelowTheHang = testing::stuckLookupHang / 4;

// count is an absolute total, not an increment, so callers add to a reading taken beforehand.
// Polls every 5 ms and returns false after 10 s, which lets the caller's ASSERT fail instead of
// looping for ever.
bool waitForStuckLookups(int count)
{
    const auto deadline = SteadyClock::now() + 10s;
    while (testing::tirakStuckLookupsStarted() < count) {
        if (SteadyClock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Runs perform() on its own thread and pairs the result with the time it returned. That time is
// taken on the worker because the test may call get() on the future much later, and the gap must
// not count as transfer time. The request is copied into the task, but the transport is held by
// reference and must outlive it.
std::future<std::pair<HttpResult, SteadyClock::time_point>> performAsync(HttpTransport& transport, HttpRequest request)
{
    return std::async(std::launch::async, [&transport, request] {
        HttpResult result = transport.perform(request);
        return std::pair(std::move(result), SteadyClock::now());
    });
}

// A name lookup that hangs for seconds (libcurl's resolver thread in
// getaddrinfo) is ordinary on a bad network: it must hold up no other
// transfer, a transfer whose lookup hangs must end at its own time-out, and
// cancelling one must end it at once. Each ends long before the lookup would.
TEST_F(HttpTransportTest, StuckLookupHoldsUpNoOtherTransferAndEndsWhenCancelled)
{
    // libcurl honours these variables. With a proxy set it would look up the proxy's name instead
    // of the stuck.test host, the hanging lookup would not start and the waits below would fail.
    for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(proxy);
    server.on("GET", "/quick", TestHttpAnswer::text("quick"));
    const int before = testing::tirakStuckLookupsStarted();

    std::stop_source cancel;
    HttpRequest hanging;
    hanging.url = "https://cancelled.stuck.test/quote";
    hanging.timeout = 60s;
    hanging.cancellation = cancel.get_token();
    auto cancelled = performAsync(transport, hanging);
    ASSERT_TRUE(waitForStuckLookups(before + 1));

    HttpRequest timing;
    timing.url = "https://timing.stuck.test/quote";
    timing.timeout = 1s;
    const auto timingStarted = SteadyClock::now();
    auto timed = performAsync(transport, timing);
    ASSERT_TRUE(waitForStuckLookups(before + 2));

    const auto quickStarted = SteadyClock::now();
    const HttpResult quick = get("/quick");
    const auto quickTook = SteadyClock::now() - quickStarted;
    ASSERT_TRUE(quick.ok()) << quick.error();
    EXPECT_EQ(quick->body, "quick");
    EXPECT_LT(quickTook, farBelowTheHang) << "a loopback request waited for another request's lookup";

    const auto [timedResult, timedEnded] = timed.get();
    ASSERT_FALSE(timedResult.ok());
    EXPECT_EQ(timedResult.error().kind, HttpErrorKind::timedOut) << timedResult.error();
    EXPECT_LT(timedEnded - timingStarted, timing.timeout + farBelowTheHang) << "the time-out waited for the lookup";

    const auto stopped = SteadyClock::now();
    cancel.request_stop();
    const auto [cancelledResult, cancelledEnded] = cancelled.get();
    ASSERT_FALSE(cancelledResult.ok());
    EXPECT_EQ(cancelledResult.error().kind, HttpErrorKind::cancelled) << cancelledResult.error();
    EXPECT_LT(cancelledEnded - stopped, farBelowTheHang) << "the cancel waited for the lookup";
}

// A header line of 10 MiB passes libcurl's own cap, which it reports as out
// of memory: the caller hears that the answer was too large. Sending and
// reading the line takes seconds in a loaded sanitizer run; a time-out there
// would hide the kind of the failure.
TEST_F(HttpTransportTest, HugeHeaderLineIsAnAnswerTooLargeNotOutOfMemory)
{
    server.on("GET", "/huge", TestHttpAnswer::text("{}").withHeader("X-Padding", std::string(10 * 1024 * 1024, 'a')));
    const HttpResult result = get("/huge", 120s);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpErrorKind::tooLarge) << result.error();
    EXPECT_NE(result.error().message.find("too large"), std::string::npos) << result.error();
}

TEST_F(HttpTransportTest, CancelledBeforeStartSendsNothing)
{
    server.on("GET", "/quote", TestHttpAnswer::json("{}"));
    std::stop_source source;
    source.request_stop();
    HttpRequest request;
    request.url = server.url("/quote");
    request.cancellation = source.get_token();

    const HttpResult result = transport.perform(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpErrorKind::cancelled);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpTransportTest, BodyCapHoldsWhetherAnnouncedOrStreamed)
{
    const std::string kilobyte(1024, 'x');
    struct Case {
        const char* name;
        TestHttpAnswer answer;
        std::size_t cap;
        bool tooLarge;
    };
    // The cap is inclusive: 1024 bytes pass and 1025 do not. The same 1025 bytes are sent once
    // with an announced length and once chunked, where no total is known beforehand and the excess
    // shows only as the bytes arrive.
    const Case cases[] = {
        {"exactly the cap", TestHttpAnswer::text(kilobyte), 1024, false},
        {"announced over the cap", TestHttpAnswer::text(kilobyte + "y"), 1024, true},
        {"streamed over the cap", TestHttpAnswer::text(kilobyte + "y").asChunked(), 1024, true},
        // Refused on the announcement alone: the few bytes sent never reach the cap.
        {"announcement far past the cap", TestHttpAnswer::truncated("{}", 64 * 1024 * 1024), defaultMaxBodySize, true},
        {"default cap, streamed", TestHttpAnswer::text(std::string(defaultMaxBodySize + 1, 'z')).asChunked(),
         defaultMaxBodySize, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on("GET", "/big", c.answer);
        HttpRequest request;
        request.url = server.url("/big");
        request.maxBodySize = c.cap;
        const HttpResult result = transport.perform(request);
        if (c.tooLarge) {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error().kind, HttpErrorKind::tooLarge) << result.error();
        } else {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(result->body, c.answer.body);
        }
    }
}

TEST_F(HttpTransportTest, TruncatedBodyIsANetworkFailure)
{
    // Announces 400 bytes and sends 16. The status and headers are in order, yet the caller gets
    // an error and not a shortened body that might pass for a whole one.
    server.on("GET", "/cut", TestHttpAnswer::truncated(R"({"result": [1, 2)", 400));
    const HttpResult result = get("/cut");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpErrorKind::network) << result.error();
}

TEST_F(HttpTransportTest, RefusedConnectionIsANetworkFailure)
{
    int closedPort = 0;
    {
        // The server exists just long enough to obtain a port number. Leaving the block destroys
        // it, so nothing listens on that port when the request is made.
        TestHttpServer gone;
        closedPort = gone.port();
    }
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    const HttpResult result = transport.perform(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpErrorKind::network) << result.error();
}

TEST_F(HttpTransportTest, PlainHttpOnlyToLoopbackHosts)
{
    server.on("GET", "/x", TestHttpAnswer::json("{}"));
    const std::string port = std::to_string(server.port());
    struct Case {
        std::string url;
        HttpErrorKind kind;
    };
    // A text that parses but has a refused scheme or host is notAllowed; one that is not a URL at
    // all is invalidURL. Hence javascript:alert(1), which has a scheme, differs from "not a url".
    const Case cases[] = {
        // 0.0.0.0 reaches this machine's server, yet is not a loopback address: refused before connecting.
        {"http://0.0.0.0:" + port + "/x", HttpErrorKind::notAllowed},
        {"http://example.com/x", HttpErrorKind::notAllowed},
        {"http://10.1.2.3/x", HttpErrorKind::notAllowed},
        {"ftp://127.0.0.1:" + port + "/x", HttpErrorKind::notAllowed},
        {"file:///etc/passwd", HttpErrorKind::notAllowed},
        {"javascript:alert(1)", HttpErrorKind::notAllowed},
        {"not a url", HttpErrorKind::invalidURL},
        {"", HttpErrorKind::invalidURL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request;
        request.url = c.url;
        const HttpResult result = transport.perform(request);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, c.kind) << result.error();
    }
    EXPECT_EQ(server.requestCount(), 0u);

    for (const std::string host : {"127.0.0.1", "localhost"}) {
        HttpRequest request;
        request.url = "http://" + host + ":" + port + "/x";
        EXPECT_TRUE(transport.perform(request).ok()) << host;
    }
}

TEST(HttpUrlPolicyTest, LoopbackHosts)
{
    struct Case {
        const char* host;
        bool loopback;
    };
    const Case cases[] = {
        {"localhost", true}, {"LocalHost", true}, {"127.0.0.1", true}, {"127.255.3.4", true}, {"[::1]", true},
        {"0.0.0.0", false}, {"128.0.0.1", false}, {"localhost.example.com", false}, {"[::ffff:10.0.0.1]", false},
        {"127.0.0.1.example.com", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLoopbackHost(c.host), c.loopback) << c.host;
}

TEST(HttpUrlPolicyTest, UrlsAndRedirects)
{
    // checkHttpUrl returns the reason for a refusal, so an empty result means allowed and
    // EXPECT_FALSE reads as "may be fetched".
    EXPECT_FALSE(checkHttpUrl("https://api.example.com/v1/markets"));
    EXPECT_FALSE(checkHttpUrl("http://[::1]:8080/"));
    EXPECT_FALSE(checkHttpUrl("http://127.0.0.2/"));
    EXPECT_EQ(checkHttpUrl("http://api.example.com/")->kind, HttpErrorKind::notAllowed);

    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"https://a.example/x", "https://b.example/y", true},
        {"http://127.0.0.1:1/x", "http://localhost:2/y", true},
        {"http://127.0.0.1:1/x", "https://b.example/y", true},
        {"https://a.example/x", "http://a.example/y", false},
        {"https://a.example/x", "http://127.0.0.1/y", false}, // never down to http, even to loopback
        {"http://127.0.0.1:1/x", "http://b.example/y", false},
        {"https://a.example/x", "ftp://a.example/y", false},
    };
    for (const auto& c : cases) {
        const auto refused = checkHttpRedirect(c.from, c.to);
        EXPECT_EQ(!refused, c.allowed) << c.from << " -> " << c.to;
        if (refused) {
            EXPECT_EQ(refused->kind, HttpErrorKind::notAllowed);
        }
    }
}

// A shipped program (no test has allowed it) fetches https only, loopback included.
TEST(HttpUrlPolicyTest, PlainHttpOnlyOnceTestsAllowIt)
{
    ASSERT_TRUE(loopbackPlainHttpAllowed()) << "the test main allows it";
    // The switch is global to the process, so it is turned back on below; left off, later tests
    // that use the http loopback server would be refused.
    allowLoopbackPlainHttp(false);
    for (const char* url : {"http://127.0.0.1:8080/x", "http://localhost/", "http://[::1]/"}) {
        const auto refused = checkHttpUrl(url);
        ASSERT_TRUE(refused) << url;
        EXPECT_EQ(refused->kind, HttpErrorKind::notAllowed) << url;
    }
    EXPECT_FALSE(checkHttpUrl("https://127.0.0.1:8443/x"));
    EXPECT_FALSE(checkHttpUrl("https://api.example.com/v1"));
    HttpRequest request;
    request.url = "http://127.0.0.1:9/never";
    const auto result = HttpTransport().perform(request);
    // Restored before the result is examined, because a failing ASSERT leaves the test body at
    // once and would skip this line.
    allowLoopbackPlainHttp(true);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpErrorKind::notAllowed);
}

TEST_F(HttpTransportTest, RedirectsAreFollowedWithinTheRules)
{
    const std::string port = std::to_string(server.port());
    server.on("GET", "/new", TestHttpAnswer::json(R"({"moved":true})"));
    server.on("GET", "/old", TestHttpAnswer::redirect("/new", 301));
    // Points at this same server under an address that is not loopback. If the redirect were
    // followed, /new would be requested and the count below would show it.
    server.on("GET", "/outside", TestHttpAnswer::redirect("http://0.0.0.0:" + port + "/new"));
    server.on("GET", "/loop", TestHttpAnswer::redirect("/loop", 302));

    const HttpResult moved = get("/old");
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_EQ(moved->status, 200);
    EXPECT_EQ(moved->body, R"({"moved":true})");
    EXPECT_EQ(moved->effectiveUrl, server.url("/new"));

    // /old has just led to a request for /new; without clearing, the zero expected below would be
    // one.
    server.clearRecords();
    const HttpResult outside = get("/outside");
    ASSERT_FALSE(outside.ok());
    EXPECT_EQ(outside.error().kind, HttpErrorKind::notAllowed) << outside.error();
    EXPECT_EQ(server.requestCount("/new"), 0u);

    const HttpResult loop = get("/loop");
    ASSERT_FALSE(loop.ok());
    EXPECT_EQ(loop.error().kind, HttpErrorKind::network) << loop.error();
    // The original request plus one for each redirect followed: with a limit of 3, for example,
    // that gives 4 requests, and the redirect in the fourth answer is the one that ends the call.
    EXPECT_EQ(server.requestCount("/loop"), static_cast<std::size_t>(transport.options().maxRedirects + 1));
}

TEST_F(HttpTransportTest, RedirectNotFollowedWhenTheRequestSaysSo)
{
    server.on("GET", "/new", TestHttpAnswer::json(R"({"moved":true})"));
    server.on("GET", "/old", TestHttpAnswer::redirect("/new", 302));
    HttpRequest request;
    request.url = server.url("/old");
    request.followRedirects = false;
    const HttpResult result = transport.perform(request);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->status, 302);
    EXPECT_EQ(result->headers.value("Location"), "/new");
    EXPECT_EQ(server.requestCount("/new"), 0u);
}

TEST_F(HttpTransportTest, StalledAnswerEndsAtTheIdleLimit)
{
    server.on("GET", "/stall", TestHttpAnswer::json("{}").withDelay(30s));
    HttpRequest request;
    request.url = server.url("/stall");
    request.timeout = 60s;
    // Of the three times in play, 1 s idle, 30 s delay and 60 s in total, the idle limit runs out
    // first. Its error has the same kind as an overall time-out.
    request.idleTimeout = 1s;
    // Without the idle limit the answer would arrive whole after 30 s.
    const HttpResult result = transport.perform(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpErrorKind::timedOut) << result.error();
}

TEST_F(HttpTransportTest, RedirectedPostKeepsOrDropsItsBodyByStatus)
{
    server.on("GET", "/done", TestHttpAnswer::text("get"));
    server.on("POST", "/done", TestHttpAnswer::text("post"));
    server.on("POST", "/see-other", TestHttpAnswer::redirect("/done", 303));
    server.on("POST", "/temporary", TestHttpAnswer::redirect("/done", 307));

    // 303 turns the POST into a GET without a body; 307 repeats it with method and body unchanged.
    for (const auto& [path, method] : {std::pair{"/see-other", "GET"}, std::pair{"/temporary", "POST"}}) {
        SCOPED_TRACE(path);
        server.clearRecords();
        HttpRequest request;
        request.method = HttpMethod::post;
        request.url = server.url(path);
        request.body = "payload";
        const HttpResult result = transport.perform(request);
        ASSERT_TRUE(result.ok()) << result.error();
        const auto seen = server.requests("/done");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, method);
        // method is a const char*, so it is wrapped in a string: a bare == would compare
        // addresses, not text.
        EXPECT_EQ(seen[0].body, std::string(method) == "POST" ? "payload" : "");
    }
}

TEST_F(HttpTransportTest, CredentialsStayWithinTheirOrigin)
{
    const std::string port = std::to_string(server.port());
    server.on("GET", "/same", TestHttpAnswer::redirect("/target"));
    // Same server and same port under the name localhost. The differing host alone makes it
    // another origin, so Authorization must be dropped there, while Accept, which is no
    // credential, travels on in both cases.
    server.on("GET", "/other", TestHttpAnswer::redirect("http://localhost:" + port + "/target"));
    server.on("GET", "/target", TestHttpAnswer::json("{}"));

    for (const auto& [path, kept] : {std::pair{"/same", true}, std::pair{"/other", false}}) {
        SCOPED_TRACE(path);
        server.clearRecords();
        HttpRequest request;
        request.url = server.url(path);
        request.headers.add("Authorization", "Bearer secret");
        request.headers.add("Accept", "application/json");
        ASSERT_TRUE(transport.perform(request).ok());
        const auto seen = server.requests("/target");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].headers.contains("Authorization"), kept);
        EXPECT_EQ(seen[0].headers.value("Accept"), "application/json");
    }
}

TEST_F(HttpTransportTest, HeaderTextWithLineBreaksIsRefused)
{
    server.on("GET", "/x", TestHttpAnswer::json("{}"));
    HttpRequest request;
    request.url = server.url("/x");
    // Sent as it stands, the CR LF would end X-Note and make "Injected: yes" a header line of its
    // own. The request is refused as a whole; the value is not trimmed and sent.
    request.headers.add("X-Note", "a\r\nInjected: yes");
    const HttpResult result = transport.perform(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, HttpErrorKind::notAllowed);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpTransportTest, SixteenCallersAtOnceEachGetTheirOwnAnswer)
{
    constexpr int callers = 16;
    // Each answer waits until all sixteen requests have arrived, which only
    // happens when the calls really run side by side.
    server.on("GET", "/parallel", [this](const TestHttpRequest& request) {
        const bool together = server.waitForRequests(callers, 20s);
        return TestHttpAnswer::text(request.queryValue("i").value_or("?") + (together ? " together" : " alone"));
    });

    // Sized before the threads start, and each thread writes just its own element, so no lock is
    // needed and no reallocation moves an element.
    std::vector<std::optional<HttpResult>> results(callers);
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&, i] {
            HttpRequest request;
            request.url = server.url("/parallel?i=" + std::to_string(i));
            request.timeout = 60s;
            results[i] = transport.perform(request);
        });
    }
    for (auto& thread : threads)
        thread.join();

    for (int i = 0; i < callers; ++i) {
        ASSERT_TRUE(results[i] && results[i]->ok()) << i;
        EXPECT_EQ((*results[i])->body, std::to_string(i) + " together");
    }
    EXPECT_EQ(server.maxInFlight("/parallel"), callers);
}

// Each request used to open a new connection, paying the TCP and TLS handshakes again.
TEST_F(HttpTransportTest, LaterRequestsToAHostReuseItsConnections)
{
    server.on("GET", "/a", TestHttpAnswer::json("{}"));
    server.on("GET", "/b", TestHttpAnswer::json("{}").withDelay(200ms));
    for (const char* path : {"/a", "/a", "/b"}) EXPECT_TRUE(get(path).ok()) << path;
    EXPECT_EQ(server.connectionCount(), 1u) << "one after another: one connection";

    // Another client object of the same process, as another service holds, shares them.
    HttpRequest request;
    request.url = server.url("/a");
    EXPECT_TRUE(HttpTransport().perform(request).ok());
    EXPECT_EQ(server.connectionCount(), 1u);

    // Each answer waits until all three of its round have arrived, so three are open at once.
    std::mutex mutex;
    std::condition_variable arrived;
    int arrivals = 0;
    server.on("GET", "/together", [&](const TestHttpRequest&) {
        std::unique_lock lock(mutex);
        // The end of the round is worked out before this arrival is counted. With 0, 1 or 2
        // earlier arrivals it is 3; with 3, 4 or 5 it is 6. After the increment, the third arrival
        // would compute 6 and wait for a round that has not started.
        const int roundEnd = (arrivals / 3 + 1) * 3;
        ++arrivals;
        arrived.notify_all();
        // The third arrival finds the condition met and does not wait. The 10 s limit keeps a
        // handler from blocking for good when fewer than three requests come.
        arrived.wait_for(lock, 10s, [&] { return arrivals >= roundEnd; });
        return TestHttpAnswer::json("{}");
    });
    const auto threeAtOnce = [&] {
        std::vector<std::future<bool>> answers;
        for (int i = 0; i < 3; ++i)
            answers.push_back(std::async(std::launch::async, [&] { return get("/together").ok(); }));
        for (auto& answer : answers) EXPECT_TRUE(answer.get());
    };
    threeAtOnce();
    EXPECT_EQ(server.connectionCount(), 3u) << "the idle one and two new";
    threeAtOnce();
    EXPECT_EQ(server.connectionCount(), 3u) << "the second round opens none";
}

TEST(HttpClientTest, SharedClientIsOneInstance)
{
    EXPECT_EQ(HttpClient::shared(), HttpClient::shared());
    // The cast shows that the shared client is an HttpTransport, so its users get the behaviour
    // tested above.
    EXPECT_NE(dynamic_cast<HttpTransport*>(HttpClient::shared().get()), nullptr);
}

} // namespace
} // namespace tirak
