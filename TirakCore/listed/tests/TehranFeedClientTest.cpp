#include "TirakCore/listed/TehranFeedClient.h"

#include "ListedTestSupport.h"
#include "TirakCore/platform/HttpTransport.h"

#include <gtest/gtest.h>

namespace tirak::IranListedMarkets {
namespace {

using namespace std::chrono_literals;
using testing::AnswerGate;
using testing::TestHttpAnswer;
using testing::TestHttpServer;

constexpr const char* rawPath = "/raw/owner/tse-data/main/data/";
constexpr const char* cdnPath = "/cdn/gh/owner/tse-data@main/data/";

// Reads "good" as one quote; anything else decodes to nothing.
ListedQuotes decodeGood(std::string_view data, Date now)
{
    if (data != "good") return {};
    return {{"IR-TEDPIX", ListedQuote{Decimal(1), now}}};
}

// The gate is declared after the server and so destroyed before it, while the server can still be
// reached.
class TehranFeedClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::useServices({{"tehranExchange", server.url("/tse")},
                              {"tehranArchive", server.url("/raw")},
                              {"tehranArchiveMirror", server.url("/cdn")},
                              {"tehranArchiveOwner", "owner"}});
    }

    // The deadline is a fixed moment, counted from this call and not from the first read, so a
    // client kept for later has less time left.
    FeedClient client(std::chrono::milliseconds budget = 13s, std::chrono::milliseconds mirrorDelay = 1s,
                      std::stop_token stop = {})
    {
        return FeedClient(transport, clock->uptime() + budget, std::move(stop), clock, mirrorDelay);
    }

    HttpTransport transport;
    std::shared_ptr<Clock> clock = Clock::system();
    TestHttpServer server;
    AnswerGate gate;
};

// The order of the mirrors matters, because archive() asks the first one before the second.
TEST_F(TehranFeedClientTest, AddressesComeFromTheConfiguration)
{
    const auto c = client();
    EXPECT_EQ(c.mirrors(), (std::vector<std::string>{server.url(rawPath), server.url(cdnPath)}));
    EXPECT_EQ(c.liveURL("Index/GetIndexB1LastAll/All/1"), server.url("/tse/api/Index/GetIndexB1LastAll/All/1"));

    // This configuration replaces the earlier one as a whole. Without an entry for the live
    // service there is no live address either, and the caller gets nothing instead of a partial
    // one.
    testing::useServices({{"tehranArchive", server.url("/raw")}, {"tehranArchiveMirror", server.url("/cdn")}});
    const auto unconfigured = client();
    EXPECT_TRUE(unconfigured.mirrors().empty()); // no owner account, no archive
    EXPECT_EQ(unconfigured.liveURL("x"), std::nullopt);
}

// Only status 200 counts: a 201 is refused although it carries the same body.
TEST_F(TehranFeedClientTest, ReadGivesTheBodyOfA200Only)
{
    server.on("GET", "/ok", TestHttpAnswer::text("body"));
    server.on("GET", "/created", TestHttpAnswer::text("body", 201));
    server.on("GET", "/missing", TestHttpAnswer::text("gone", 404));
    const auto c = client();
    EXPECT_EQ(c.read(server.url("/ok"), 12s), "body");
    EXPECT_EQ(c.read(server.url("/created"), 12s), std::nullopt);
    EXPECT_EQ(c.read(server.url("/missing"), 12s), std::nullopt);
    EXPECT_EQ(server.requests("/ok").at(0).headers.value("Accept"), "application/json, text/csv, text/plain");
}

// A request needs more than 150 ms before the deadline. The manual clock stands still, so 100 ms
// and exactly 150 ms are tested without any drift.
TEST_F(TehranFeedClientTest, ReadSendsNothingWithoutTimeOrWhenStopped)
{
    server.on("GET", "/ok", TestHttpAnswer::text("body"));
    auto manual = std::make_shared<ManualClock>();
    const FeedClient nearlySpent(transport, manual->uptime() + 100ms, {}, manual);
    EXPECT_EQ(nearlySpent.read(server.url("/ok"), 12s), std::nullopt);
    const FeedClient atTheLimit(transport, manual->uptime() + 150ms, {}, manual);
    EXPECT_EQ(atTheLimit.read(server.url("/ok"), 12s), std::nullopt);

    std::stop_source stopped;
    stopped.request_stop();
    // Either token is enough to hold a request back: the one given to the client or the one given
    // to a single read.
    EXPECT_EQ(client(13s, 1s, stopped.get_token()).read(server.url("/ok"), 12s), std::nullopt);
    EXPECT_EQ(client().read(server.url("/ok"), 12s, stopped.get_token()), std::nullopt);
    // Covers all four reads above. A missing body alone would not tell a request that was never
    // sent from one that failed.
    EXPECT_EQ(server.requestCount(), 0u);
}

// The read allows 12 s, but the client has only 400 ms, and the shorter limit counts. The recorded
// request shows that it was sent and then given up, not refused beforehand.
TEST_F(TehranFeedClientTest, ReadEndsAtTheDeadline)
{
    server.on("GET", "/held", gate.holding(TestHttpAnswer::text("late")));
    // Returns although the answer is held until after it.
    EXPECT_EQ(client(400ms).read(server.url("/held"), 12s), std::nullopt);
    EXPECT_EQ(server.requestCount("/held"), 1u);
}

TEST_F(TehranFeedClientTest, SecondMirrorWaitsEvenAfterAQuickFailure)
{
    const auto delay = 300ms;
    server.on("GET", std::string(rawPath) + "latest.csv", TestHttpAnswer::text("gone", 404));
    server.on("GET", std::string(cdnPath) + "latest.csv", TestHttpAnswer::text("good"));
    // Taken before the client exists, so start + delay can't lie later than the earliest moment at
    // which the second mirror may be asked.
    const Uptime start = std::chrono::steady_clock::now();
    const auto quotes = client(13s, delay).archive("latest.csv", decodeGood);
    EXPECT_EQ(quotes.size(), 1u);
    ASSERT_EQ(server.requestCount(std::string(cdnPath) + "latest.csv"), 1u);
    // Asked no earlier than the hedging delay, though the first mirror had failed long before.
    EXPECT_GE(server.requests(std::string(cdnPath) + "latest.csv").at(0).received, start + delay);
}

// Both mirrors hold a good file, so the quote alone would not show which one answered; the request
// count does. The default delay of 1 s leaves the first mirror ample time.
TEST_F(TehranFeedClientTest, QuickUsableFirstMirrorLeavesTheSecondUnasked)
{
    server.on("GET", std::string(rawPath) + "indices.json", TestHttpAnswer::text("good"));
    server.on("GET", std::string(cdnPath) + "indices.json", TestHttpAnswer::text("good"));
    EXPECT_EQ(client().archive("indices.json", decodeGood).size(), 1u);
    EXPECT_EQ(server.requestCount(std::string(cdnPath) + "indices.json"), 0u);
}

TEST_F(TehranFeedClientTest, SlowFirstMirrorIsCancelledWhenTheSecondWins)
{
    server.on("GET", std::string(rawPath) + "latest.csv", gate.holding(TestHttpAnswer::text("good")));
    server.on("GET", std::string(cdnPath) + "latest.csv", TestHttpAnswer::text("good"));
    // The first mirror's answer is held until after archive() returns.
    EXPECT_EQ(client(13s, 100ms).archive("latest.csv", decodeGood).size(), 1u);
}

TEST_F(TehranFeedClientTest, UndecodableFileCountsAsNoFile)
{
    // The status is 200, so read() accepts the body; it is the decoder's empty result that sends
    // archive() on to the second mirror.
    server.on("GET", std::string(rawPath) + "latest.csv", TestHttpAnswer::text("<html>rate limited</html>"));
    server.on("GET", std::string(cdnPath) + "latest.csv", TestHttpAnswer::text("good"));
    EXPECT_EQ(client(13s, 100ms).archive("latest.csv", decodeGood).size(), 1u);

    // The first mirror still serves the unusable page, so now neither gives a file and the result
    // is empty.
    server.on("GET", std::string(cdnPath) + "latest.csv", TestHttpAnswer::text("bad", 500));
    EXPECT_TRUE(client(13s, 100ms).archive("latest.csv", decodeGood).empty());
}

} // namespace
} // namespace tirak::IranListedMarkets
