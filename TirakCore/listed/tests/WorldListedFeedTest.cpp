/*
 * These tests check how quotes for world indices, shares and silver are read, merged and fetched.
 * The first three call the text helpers and the merge directly; the others use a fixture in which
 * one local HTTP server stands for the four services and a manual clock tells the time. A fixture
 * test adjusts the configured services or the server's answers, calls fetch or download, then
 * checks the result and often the requests the server recorded. The configuration is shared state
 * that fetch reads, so configure must run before the fetch it is meant for.
 */
#include "TirakCore/listed/WorldListedFeed.h"

#include "ListedTestSupport.h"
#include "TirakCore/listed/WorldListedMarkets.h"
#include "TirakCore/listed/WorldQuoteSources.h"
#include "TirakCore/platform/HttpTransport.h"

#include <gtest/gtest.h>

#include <thread>

namespace tirak::WorldListedMarkets {
namespace {

using namespace std::chrono_literals;
using testing::AnswerGate;
using testing::at;
using testing::fixture;
using testing::TestHttpAnswer;
using testing::TestHttpServer;

// The fixture's clock starts at this moment and the expected quotes are parsed with it too, so
// fetch and the tests judge times against the same now.
const Date receipt = at("2025-06-05T21:00:00Z");

TEST(WorldListedHelpers, DecimalReadsNumbersAndPlainTexts)
{
    struct Case {
        const char* json;
        std::optional<const char*> expected;
    };
    // A JSON number may have an exponent but a text may not: 1e3 gives 1000, "1e3" gives nothing.
    // A text loses its outer white space (the no-break space too), its grouping commas, a leading
    // plus and one percent sign at the end. So " 1,234.50 " gives 1234.5, while "5%%" still holds
    // a percent sign and is refused.
    const Case cases[] = {
        {"7.5", "7.5"},
        {"1e3", "1000"},
        {"-2", "-2"},
        {R"(" 1,234.50 ")", "1234.5"},
        {R"("\n\t42\u00a0")", "42"},
        {R"("-0.42%")", "-0.42"},
        {R"("+3")", "3"},
        {R"("1.5 %")", std::nullopt}, // the space before "%" stays
        {R"("5%%")", std::nullopt},
        {R"(".5")", std::nullopt},
        {R"("5.")", std::nullopt},
        {R"("1e3")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("$5")", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
        {R"({"v": 1})", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto json = parseJson(c.json);
        ASSERT_TRUE(json) << c.json;
        // The expected text goes through Decimal as well, so numbers are compared by value and not
        // by spelling: 1,234.50 equals 1234.5.
        const auto expected = c.expected ? Decimal::parse(*c.expected) : std::nullopt;
        EXPECT_EQ(decimal(&*json), expected) << c.json;
    }
    EXPECT_EQ(decimal(nullptr), std::nullopt);
}

TEST(WorldListedHelpers, TimestampFillsInDateAndZone)
{
    struct Case {
        const char* text;
        std::optional<Date> expected;
    };
    // A missing zone is read as UTC and a missing time of day as midnight. Offsets work with or
    // without a colon: 18:00 at +03:30 and 10:30 at -04:00 are both 14:30 UTC. The "T" is
    // required, so a space in its place gives nothing.
    const Case cases[] = {
        {"2025-06-05", at("2025-06-05T00:00:00Z")},
        {"2025-06-05T14:30:00", at("2025-06-05T14:30:00Z")},
        {"2025-06-05T14:30:00Z", at("2025-06-05T14:30:00Z")},
        {"2025-06-05T14:30:00.123Z", at("2025-06-05T14:30:00.123Z")},
        {"2025-06-05T14:30:00.123", at("2025-06-05T14:30:00.123Z")},
        {"2025-06-05T10:30:00-04:00", at("2025-06-05T14:30:00Z")},
        {"2025-06-05T16:00:00.000-0400", at("2025-06-05T20:00:00Z")},
        {"2025-06-05T18:00:00+03:30", at("2025-06-05T14:30:00Z")},
        {"June 5", std::nullopt},
        {"2025/06/05", std::nullopt},
        {"2025-06-05 14:30:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(timestamp(c.text), c.expected) << c.text;
}

TEST(WorldListedMerge, NewerQuoteWinsAndEqualTimesReplaceOnlyADelayedOne)
{
    const Date t = receipt;
    const auto quote = [](int value, Date asOf, bool delayed) {
        return ListedQuote{Decimal(value), asOf, std::nullopt, false, delayed, false};
    };
    struct Case {
        const char* name;
        ListedQuote existing;
        ListedQuote incoming;
        int expected;
    };
    // The held quote has value 1 and the incoming one 2, so the expected number tells which
    // survived. Time decides first: a delayed quote one second later still beats a live one. Only
    // at equal times does the delayed flag count, and then only the flag of the held quote.
    const Case cases[] = {
        {"later incoming", quote(1, t, false), quote(2, t + 1s, true), 2},
        {"earlier incoming", quote(1, t, true), quote(2, t - 1s, false), 1},
        {"equal, existing delayed", quote(1, t, true), quote(2, t, true), 2},
        {"equal, existing live", quote(1, t, false), quote(2, t, false), 1},
        {"equal, existing live, incoming delayed", quote(1, t, false), quote(2, t, true), 1},
    };
    for (const Case& c : cases) {
        ListedQuotes held = {{"SPX", c.existing}};
        // DJI is not held yet, so it has to be added whatever its time or flag, while SPX has to
        // go through the comparison.
        mergeNewerQuotes(held, {{"SPX", c.incoming}, {"DJI", c.incoming}});
        EXPECT_EQ(held.at("SPX").value, Decimal(c.expected)) << c.name;
        EXPECT_EQ(held.at("DJI"), c.incoming) << c.name;
    }
}

// The services' base addresses differ only in their first path segment, so a single server can
// answer for them all and count the requests together. Members are destroyed in reverse order,
// which means the gate goes before the server whose answers it may still be holding.
class WorldListedFeedTest : public ::testing::Test {
protected:
    // Each path starts with the segment that configure gives its service. Change the two together,
    // or the answers registered in SetUp will no longer match the requests.
    static constexpr const char* cnbcPath = "/cnbc/quote-html-webservice/restQuote/symbolType/symbol";
    static constexpr const char* runamaPath = "/runama/wp-json/runama-bazar-ui/v1/global-feed";
    static constexpr const char* spacexPath = "/nasdaq/api/quote/SPCX/info";
    static constexpr const char* nasdaq100Path = "/nasdaq/api/quote/NDX/info";
    static constexpr const char* silverPath = "/spot/price/XAG";

    void SetUp() override
    {
        // This is the case where all goes well; a test that needs another registers a new answer
        // for the same path, which takes the place of this one, or calls configure again with
        // fewer names.
        configure({"cnbc", "runama", "nasdaq", "goldSpot"});
        server.on("GET", cnbcPath, TestHttpAnswer::json(fixture("cnbc-board.json")));
        server.on("GET", runamaPath, TestHttpAnswer::json(fixture("runama-feed.json")));
        server.on("GET", spacexPath, TestHttpAnswer::json(fixture("nasdaq-spcx.json")));
        server.on("GET", nasdaq100Path, TestHttpAnswer::json(fixture("nasdaq-ndx.json")));
        server.on("GET", silverPath, TestHttpAnswer::json(fixture("silver-spot.json")));
    }

    void configure(const std::vector<std::string>& names, const std::string& userAgent = {})
    {
        const std::map<std::string, std::string> bases = {{"cnbc", server.url("/cnbc")},
                                                          {"runama", server.url("/runama")},
                                                          {"nasdaq", server.url("/nasdaq")},
                                                          {"goldSpot", server.url("/spot")}};
        std::map<std::string, std::string> services;
        // A name outside the four bases makes at throw, so a misspelt service fails the test
        // instead of being silently left out.
        for (const std::string& name : names) services.emplace(name, bases.at(name));
        testing::useServices(services, userAgent);
    }

    // A default stop token can never be stopped, so without an argument the fetch ends only by its
    // own rules.
    ListedQuotes fetchNow(std::stop_token stop = {}) { return fetch(transport, {.clock = clock}, std::move(stop)); }

    HttpTransport transport;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(receipt);
    TestHttpServer server;
    AnswerGate gate;
};

TEST_F(WorldListedFeedTest, SourcesMergedPerInstrument)
{
    // Without the silver spot no answer can complete the set, so every source is merged.
    configure({"cnbc", "runama", "nasdaq"});
    const ListedQuotes quotes = fetchNow();
    // Eight indices and twelve shares; silver would be the 21st.
    EXPECT_EQ(quotes.size(), 20u);
    // The delayed feed's later time wins over the board's live quote.
    EXPECT_EQ(quotes.at("SPX"), parseSecondaryBoard(fixture("runama-feed.json"), receipt).at("SPX"));
    // The board's timed quote wins over the Nasdaq-100's bare date.
    EXPECT_EQ(quotes.at("NDX"), parseBoard(fixture("cnbc-board.json"), receipt).at("NDX"));
    EXPECT_EQ(quotes.at("AAPL"), parseSecondaryBoard(fixture("runama-feed.json"), receipt).at("AAPL"));
    // The second feed has no TSLA row, so the board's quote stands unopposed.
    EXPECT_EQ(quotes.at("TSLA"), parseBoard(fixture("cnbc-board.json"), receipt).at("TSLA"));
    // The nasdaq service is asked twice, once for SPCX and once for NDX.
    EXPECT_EQ(server.requestCount(), 4u);
}

TEST_F(WorldListedFeedTest, RequestsCarryTheirHeadersAndQuery)
{
    // Without the silver spot no answer completes the set, so no request is
    // cancelled before it is sent and every one is answered before the fetch returns.
    configure({"cnbc", "runama", "nasdaq"});
    fetchNow();
    ASSERT_EQ(server.requestCount(), 4u);
    const auto board = server.requests(cnbcPath).at(0);
    // The server hands out the decoded value; in the URL itself the bars are written %7C.
    EXPECT_EQ(board.queryValue("symbols"), ".DJI|.FTSE|.GDAXI|.HSI|.IXIC|.N225|.NDX|.SPX|AAPL|AMZN|ASML|BRK.B|GOOGL|JPM|META|MSFT|NVDA|SPCX|TSLA|TSM");
    EXPECT_EQ(board.queryValue("output"), "json");
    EXPECT_EQ(board.headers.value("Accept"), "application/json");
    EXPECT_EQ(board.headers.value("User-Agent"), "Lomarin/1.0");
    EXPECT_EQ(server.requests(nasdaq100Path).at(0).queryValue("assetclass"), "index");

    // The records are cleared but the registered answers stay, so the silver answer from SetUp
    // still serves and the count below starts at zero.
    server.clearRecords();
    configure({"goldSpot"}, "Tirak-Test/2");
    const ListedQuotes silver = fetchNow();
    EXPECT_EQ(silver, (ListedQuotes{{"XAG", *parseSilverSpot(fixture("silver-spot.json"), receipt)}}));
    // Only the configured source is asked.
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests().at(0).headers.value("User-Agent"), "Tirak-Test/2");
}

TEST_F(WorldListedFeedTest, EveryIDInCancelsTheSlowerSources)
{
    server.on("GET", runamaPath, gate.holding(TestHttpAnswer::json(fixture("runama-feed.json"))));
    server.on("GET", spacexPath, gate.holding(TestHttpAnswer::json(fixture("nasdaq-spcx.json"))));
    server.on("GET", nasdaq100Path, gate.holding(TestHttpAnswer::json(fixture("nasdaq-ndx.json"))));
    // Returns while the three answers are still held.
    const ListedQuotes quotes = fetchNow();
    // The board brings 20 quotes and the spot service brings XAG, which completes the set without
    // the held answers.
    EXPECT_EQ(quotes.size(), 21u);
    for (const ListedInstrument& item : instruments()) EXPECT_TRUE(quotes.contains(item.id)) << item.id;
    EXPECT_TRUE(quotes.contains("XAG"));
}

TEST_F(WorldListedFeedTest, FailingSourcesGiveNothing)
{
    server.on("GET", cnbcPath, TestHttpAnswer::text("", 304));
    // The body is a good feed, so only the status 404 can be the reason it is dropped.
    server.on("GET", runamaPath, TestHttpAnswer::json(fixture("runama-feed.json"), 404));
    server.on("GET", spacexPath, TestHttpAnswer::serverError(503));
    server.on("GET", nasdaq100Path, TestHttpAnswer::malformedJson());
    server.on("GET", silverPath, TestHttpAnswer::truncated(fixture("silver-spot.json"), 4096));
    EXPECT_TRUE(fetchNow().empty());
    // One failing source does not end the others: with no complete set there is nothing to cancel
    // for, and all five are asked.
    EXPECT_EQ(server.requestCount(), 5u);
}

TEST_F(WorldListedFeedTest, DownloadAcceptsEverySuccessStatus)
{
    server.on("GET", "/ok", TestHttpAnswer::json("{}"));
    server.on("GET", "/partial", TestHttpAnswer::json("{}", 203));
    server.on("GET", "/unchanged", TestHttpAnswer::text("", 304));
    // The body is the same as in the accepted answers, which leaves the status alone to decide.
    server.on("GET", "/missing", TestHttpAnswer::json("{}", 404));
    EXPECT_EQ(download(server.url("/ok"), transport), "{}");
    EXPECT_EQ(download(server.url("/partial"), transport), "{}");
    EXPECT_EQ(download(server.url("/unchanged"), transport), std::nullopt);
    EXPECT_EQ(download(server.url("/missing"), transport), std::nullopt);
}

TEST_F(WorldListedFeedTest, NeverWaitsPastItsTimeOutOrAStop)
{
    for (const char* path : {cnbcPath, runamaPath, spacexPath, nasdaq100Path, silverPath})
        server.on("GET", path, gate.holding(TestHttpAnswer::json("{}")));
    // Nothing here moves the manual clock on, so the 300 ms have to pass in real time for this
    // call to return.
    EXPECT_TRUE(fetch(transport, {.clock = clock, .timeout = 300ms}).empty());

    // Without this the five requests of the first fetch would satisfy waitForRequests at once, and
    // the stop could come before the second fetch had sent anything.
    server.clearRecords();
    std::stop_source caller;
    // The fetch blocks the test's own thread, so the stop must come from another. The thread is
    // declared after the stop source and is therefore joined before that source is destroyed.
    std::jthread canceller([&] {
        server.waitForRequests(5);
        caller.request_stop();
    });
    EXPECT_TRUE(fetchNow(caller.get_token()).empty());
}

TEST_F(WorldListedFeedTest, TransportFaultGivesNothingAndNeverEscapes)
{
    testing::ThrowingHttpClient broken;
    // The services from SetUp are still configured, so the empty result comes from the failing
    // client and not from a lack of addresses to ask.
    EXPECT_TRUE(fetch(broken, {.clock = clock}).empty());
}

} // namespace
} // namespace tirak::WorldListedMarkets
