// The exchange client against a loopback server, on a clock that moves only when told.

#include "TirakCore/market/MarketHTTP.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/testing/TestHttpServer.h"
#include "MarketTestSupport.h"

#include <gtest/gtest.h>

#include <future>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using markettest::httpDateText;
using testing::TestHttpAnswer;
using testing::TestHttpServer;

// Gives each test its own loopback server, manual clock and client, so cooldowns and remembered
// answers don't carry over from one test to another.
class MarketHTTPTest : public ::testing::Test {
protected:
    // The 5 s is the request timeout. The lifetime says how old a remembered answer may be, and
    // its default of 0 bypasses remembered answers.
    FeedResult get(MarketHTTP& client, const std::string& path, std::chrono::milliseconds lifetime = 0ms)
    {
        return client.get(server.url(path), 5s, lifetime);
    }
    FeedResult get(const std::string& path, std::chrono::milliseconds lifetime = 0ms)
    {
        return get(http, path, lifetime);
    }
    // True both for a 429 from the server and for a request refused locally during a cooldown.
    // Tests that must tell them apart also look at the server's request count.
    static bool throttled(const FeedResult& result)
    {
        return !result.ok() && result.error().kind == FeedError::Kind::throttled;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<HttpClient> transport = std::make_shared<HttpTransport>();
    TestHttpServer server;
    // Declared after the transport and the clock because members are initialised in declaration
    // order and this one is built from both.
    MarketHTTP http{transport, clock};
};

TEST_F(MarketHTTPTest, RetryAfterSetsTheCooldownOfItsHost)
{
    struct Case {
        const char* name;
        // A function of the current time, since the date cases must be computed from the clock as
        // it stands when the case runs.
        std::function<std::optional<std::string>(Date now)> retryAfter;
        std::chrono::microseconds cooldown;
    };
    // Numbers are held between 1 second and 1 hour, and a missing or unreadable value means 120
    // seconds. "1e400" is too large for a double, yet it must end at the upper limit and not count
    // as unreadable.
    const Case cases[] = {
        {"zero", [](Date) { return "0"; }, 1s},
        {"negative", [](Date) { return "-5"; }, 1s},
        {"fraction", [](Date) { return "2.5"; }, 2500ms},
        {"absent", [](Date) { return std::nullopt; }, 120s},
        {"neither number nor date", [](Date) { return "soon"; }, 120s},
        {"date 30 s ahead", [](Date now) { return httpDateText(now + 30s); }, 30s},
        // Outside input must not silence an exchange for the life of the process.
        {"huge number", [](Date) { return "86400000"; }, 1h},
        {"number beyond any date", [](Date) { return "1e400"; }, 1h},
        {"date ten days ahead", [](Date now) { return httpDateText(now + 240h); }, 1h},
    };
    server.on("GET", "/next", TestHttpAnswer::json("{}"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // HTTP dates hold whole seconds.
        clock->setNow(std::chrono::ceil<std::chrono::seconds>(clock->now()));
        // A new client starts without the cooldown left by the previous case.
        MarketHTTP client(transport, clock);
        server.on("GET", "/throttle", TestHttpAnswer::tooManyRequests(c.retryAfter(clock->now())));
        server.clearRecords();

        EXPECT_TRUE(throttled(get(client, "/throttle")));
        // Brackets the end of the cooldown to the microsecond: for "2.5", a request after 2.499999
        // s is still refused and one after exactly 2.5 s goes out.
        clock->advance(c.cooldown - 1us);
        EXPECT_TRUE(throttled(get(client, "/next")));
        EXPECT_EQ(server.requestCount("/next"), 0u) << "nothing is sent while the host cools down";
        clock->advance(1us);
        EXPECT_TRUE(get(client, "/next").ok());
        EXPECT_EQ(server.requestCount("/next"), 1u);
    }
}

TEST_F(MarketHTTPTest, RetryAfterDateInThePastLeavesNoCooldown)
{
    // A past date differs from the numbers "0" and "-5", which still lead to a 1 second cooldown.
    server.on("GET", "/throttle", TestHttpAnswer::tooManyRequests(httpDateText(clock->now() - 60s)));
    server.on("GET", "/next", TestHttpAnswer::json("{}"));
    EXPECT_TRUE(throttled(get("/throttle")));
    EXPECT_TRUE(get("/next").ok());
}

TEST_F(MarketHTTPTest, ALaterShorterThrottleNeverShortensTheRunningCooldown)
{
    // "/held" is sent before the cooldown starts and answers 429 "5" after "/first" set 100 s.
    std::promise<void> release;
    // A shared future can be copied along with the handler that captures it.
    std::shared_future<void> released = release.get_future().share();
    server.on("GET", "/held", [released](const testing::TestHttpRequest&) {
        released.wait();
        return TestHttpAnswer::tooManyRequests("5");
    });
    server.on("GET", "/first", TestHttpAnswer::tooManyRequests("100"));
    server.on("GET", "/next", TestHttpAnswer::json("{}"));

    // Needs its own thread, because the call blocks until the handler is released further down.
    auto held = std::async(std::launch::async, [&] { return get("/held"); });
    // The held request must have reached the server before "/first" is asked; otherwise the new
    // cooldown would stop it from being sent and its late 429 would not occur.
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_TRUE(throttled(get("/first")));
    release.set_value();
    EXPECT_TRUE(throttled(held.get()));

    // The clock has stood still so far, so the cooldown still runs for 100 s. Had the late "5"
    // replaced it, this request at 99 s would go through.
    clock->advance(99s);
    EXPECT_TRUE(throttled(get("/next")));
    clock->advance(1s);
    EXPECT_TRUE(get("/next").ok());
}

TEST_F(MarketHTTPTest, OtherHostsAreAskedDuringACooldown)
{
    server.on("GET", "/throttle", TestHttpAnswer::tooManyRequests("600"));
    server.on("GET", "/next", TestHttpAnswer::json("{}"));
    EXPECT_TRUE(throttled(get("/throttle")));
    EXPECT_TRUE(throttled(get("/next")));
    // Reaches the same server and port under another host name, which shows that the cooldown is
    // tied to the name in the URL.
    const auto other = http.get("http://localhost:" + std::to_string(server.port()) + "/next", 5s);
    // The error is read only on failure; a successful result prints an empty one.
    EXPECT_TRUE(other.ok()) << (other.ok() ? FeedError{} : other.error());
}

TEST_F(MarketHTTPTest, RememberedAnswerIsServedWithinItsLifetimeOnly)
{
    server.on("GET", "/status", TestHttpAnswer::json("first"));
    const auto first = get("/status", 60s);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->checked, clock->now());
    server.on("GET", "/status", TestHttpAnswer::json("second"));

    clock->advance(59s);
    const auto reused = get("/status", 60s);
    ASSERT_TRUE(reused.ok());
    // The time must stay that of the original fetch, or reused data would look 59 seconds fresher
    // than it is.
    EXPECT_EQ(reused.value(), first.value()) << "same body and same checked time";
    EXPECT_EQ(server.requestCount("/status"), 1u);

    // Lifetime 0 neither reads nor replaces the remembered answer.
    const auto uncached = get("/status");
    ASSERT_TRUE(uncached.ok());
    EXPECT_EQ(uncached->data, "second");
    // The uncached request just fetched "second", but the remembered "first" is 59 s old and still
    // valid.
    EXPECT_EQ(get("/status", 60s)->data, "first");

    // The answer is now exactly 60 s old, which already counts as expired. The three requests are
    // the first fetch, the uncached one and this renewal.
    clock->advance(1s);
    EXPECT_EQ(get("/status", 60s)->data, "second");
    EXPECT_EQ(server.requestCount("/status"), 3u);
}

TEST_F(MarketHTTPTest, RememberedAnswerFromTheFutureIsNotUsed)
{
    server.on("GET", "/status", TestHttpAnswer::json("first"));
    ASSERT_TRUE(get("/status", 60s).ok());
    // The remembered answer now has an age of -10 s. Comparing that with the lifetime alone would
    // accept it, and would go on doing so until the clock caught up.
    clock->setNow(clock->now() - 10s); // the clock was set back
    ASSERT_TRUE(get("/status", 60s).ok());
    EXPECT_EQ(server.requestCount("/status"), 2u);
}

TEST_F(MarketHTTPTest, RememberedAnswerIsServedWhileItsHostCoolsDown)
{
    server.on("GET", "/status", TestHttpAnswer::json("kept"));
    server.on("GET", "/throttle", TestHttpAnswer::tooManyRequests());
    ASSERT_TRUE(get("/status", 60s).ok());
    EXPECT_TRUE(throttled(get("/throttle")));
    // The remembered answer has to be looked up before the cooldown is checked. The same path with
    // lifetime 0 is refused on the next line, and neither call reaches the server.
    EXPECT_EQ(get("/status", 60s)->data, "kept");
    EXPECT_TRUE(throttled(get("/status")));
    EXPECT_EQ(server.requestCount("/status"), 1u);
}

TEST_F(MarketHTTPTest, CheckedTimeFollowsTheServerDateAndAge)
{
    struct Case {
        const char* name;
        std::optional<std::chrono::seconds> dateOffset; // the "Date" header against the local clock
        std::optional<std::string> age;
        std::chrono::microseconds checkedOffset;
    };
    // The result is the earliest of the local clock, the Date header and the local clock minus
    // Age. With Date 300 s behind and Age 30 it is -300 s, not the sum of -330 s, and a server
    // clock 10 s ahead can't push it into the future.
    const Case cases[] = {
        {"age of a cached copy", 0s, "30", -30s},
        {"fractional age", std::nullopt, "12.5", -12500ms},
        {"server clock ahead", 10s, std::nullopt, 0s},
        {"server clock behind", -300s, std::nullopt, -300s},
        {"behind and aged: the earlier wins", -300s, "30", -300s},
        {"negative age counts as none", std::nullopt, "-5", 0s},
        {"unreadable age counts as none", std::nullopt, "old", 0s},
        {"neither header", std::nullopt, std::nullopt, 0s},
    };
    for (const Case& c : cases) {
        TestHttpAnswer answer = TestHttpAnswer::json("{}");
        if (c.dateOffset)
            answer = answer.withHeader("Date", httpDateText(clock->now() + *c.dateOffset));
        if (c.age)
            answer = answer.withHeader("Age", *c.age);
        server.on("GET", "/dated", answer);
        const auto result = get("/dated");
        ASSERT_TRUE(result.ok()) << c.name;
        EXPECT_EQ(result->checked, clock->now() + c.checkedOffset) << c.name;
    }
    // An unreadable date is ignored like a missing one, and the request still succeeds.
    server.on("GET", "/dated", TestHttpAnswer::json("{}").withHeader("Date", "yesterday"));
    EXPECT_EQ(get("/dated")->checked, clock->now());
}

TEST_F(MarketHTTPTest, OnlySuccessStatusesCarryABody)
{
    server.on("GET", "/empty", TestHttpAnswer::text("", 204));
    const auto empty = get("/empty");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->data, "");

    // 304 fails along with the error statuses: without a body it offers no data to return.
    for (const int status : {304, 404, 500, 503}) {
        server.on("GET", "/status", TestHttpAnswer::text("no", status));
        const auto result = get("/status");
        ASSERT_FALSE(result.ok()) << status;
        EXPECT_EQ(result.error().kind, FeedError::Kind::badResponse) << status;
    }
}

TEST_F(MarketHTTPTest, AsksForJson)
{
    server.on("GET", "/v1/markets", TestHttpAnswer::json("{}"));
    ASSERT_TRUE(get("/v1/markets").ok());
    EXPECT_EQ(server.requests("/v1/markets").at(0).headers.value("Accept"), "application/json");
}

TEST_F(MarketHTTPTest, BodyOverTheCapIsAFailedRequestAndNotRemembered)
{
    // Both bodies are 4098 bytes against a limit of 1024. A chunked answer does not announce its
    // length, so there the limit has to act while the body is being read.
    MarketHTTP capped(transport, clock, MarketHTTP::Options{1024});
    server.on("GET", "/big", TestHttpAnswer::json(std::string(4096, ' ') + "{}"));
    server.on("GET", "/big-chunked", TestHttpAnswer::json(std::string(4096, ' ') + "{}").asChunked());
    for (const char* path : {"/big", "/big-chunked"}) {
        // The second attempt would be served from memory if the failure had been remembered for
        // the 60 s lifetime; two requests at the server show that it was not.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto result = get(capped, path, 60s);
            ASSERT_FALSE(result.ok()) << path;
            EXPECT_EQ(result.error().kind, FeedError::Kind::transport);
            EXPECT_EQ(result.error().cause.kind, HttpErrorKind::tooLarge);
        }
        EXPECT_EQ(server.requestCount(path), 2u);
    }
}

TEST_F(MarketHTTPTest, TransportErrorsArePassedOnUnchanged)
{
    server.on("GET", "/slow", TestHttpAnswer::json("{}").withDelay(5s));
    // The answer is delayed by 5 s, far beyond this 50 ms timeout.
    const auto late = http.get(server.url("/slow"), 50ms);
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().kind, FeedError::Kind::transport);
    EXPECT_EQ(late.error().cause.kind, HttpErrorKind::timedOut);

    std::stop_source stop;
    // Stopped before the call starts, so the outcome does not depend on timing.
    stop.request_stop();
    const auto cancelled = http.get(server.url("/slow"), 5s, 0ms, stop.get_token());
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error().cause.kind, HttpErrorKind::cancelled);

    const auto truncated = [&] {
        // The connection ends partway through the body, which must surface as a network error and
        // not as a short but successful answer.
        server.on("GET", "/cut", TestHttpAnswer::truncated(R"({"asks":[)", 400));
        return get("/cut");
    }();
    ASSERT_FALSE(truncated.ok());
    EXPECT_EQ(truncated.error().cause.kind, HttpErrorKind::network);
}

TEST(MarketHTTPParsing, HttpDatesAndHosts)
{
    EXPECT_EQ(MarketHTTP::httpDate("Tue, 14 Nov 2023 22:13:20 GMT"), markettest::at1970(1'700'000'000));
    // The whole text has to be a date; a valid beginning followed by more is refused.
    EXPECT_FALSE(MarketHTTP::httpDate("Tue, 14 Nov 2023 22:13:20 GMT and more"));
    EXPECT_FALSE(MarketHTTP::httpDate("2023-11-14T22:13:20Z"));
    EXPECT_FALSE(MarketHTTP::httpDate(""));

    EXPECT_EQ(MarketHTTP::host("https://api.nobitex.ir/v3/orderbook/all"), "api.nobitex.ir");
    EXPECT_EQ(MarketHTTP::host("http://127.0.0.1:8080/x?y=1"), "127.0.0.1");
    // User name, brackets and port are all stripped, which leaves the bare IPv6 address. Its own
    // colons must not be taken for the start of a port.
    EXPECT_EQ(MarketHTTP::host("https://user@[::1]:443/"), "::1");
    EXPECT_EQ(MarketHTTP::host("no-scheme"), "");
}

} // namespace
} // namespace tirak
