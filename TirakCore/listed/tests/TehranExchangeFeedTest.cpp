/*
 * Runs the whole feed against a local HTTP server and checks which requests it sends as well as
 * which quotes it returns. fetch() first reads the two archive files, lays the index quotes over
 * the board quotes, then asks the live endpoints for what neededListings() finds missing or too
 * old, and merges those answers by time. The fixture answers with fresh archives and working live
 * endpoints; a test then overrides single paths to force one branch. A manual clock set to receipt
 * fixes the age of the recorded quotes, so freshness does not depend on the day the tests run. The
 * last two tests call the decision functions directly, without a server.
 */
#include "TirakCore/listed/TehranExchangeFeed.h"

#include "ListedTestSupport.h"
#include "TirakCore/listed/TehranArchive.h"
#include "TirakCore/platform/HttpTransport.h"

#include <gtest/gtest.h>

#include <thread>

namespace tirak::IranListedMarkets {
namespace {

using namespace std::chrono_literals;
using testing::AnswerGate;
using testing::at;
using testing::fixture;
using testing::TestHttpAnswer;
using testing::TestHttpServer;

const Date receipt = at("2025-06-05T09:00:00Z"); // 12:30 in Tehran

// These paths must agree with the service addresses and the owner set in SetUp(): the feed adds
// the rest of the path itself, and the two mirrors lay out the same files differently. If they
// drift apart, the answers are registered where the feed never asks.
const std::string rawPath = "/raw/owner/tse-data/main/data/";
const std::string cdnPath = "/cdn/gh/owner/tse-data@main/data/";
const std::string api = "/tse/api/";

// Changes the first occurrence only. If the text is not there, the test is marked as failed but
// goes on with the text unchanged.
std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Assumes the code is the first thing on its line, since erasing starts at the code and runs
// through the line break.
std::string withoutLineOf(std::string text, std::string_view code)
{
    const auto start = text.find(code);
    EXPECT_NE(start, std::string::npos) << code;
    // Without a line break after the code, npos + 1 wraps to 0 and the count 0 - start is larger
    // than what is left, so erase() simply stops at the end of the text.
    return text.erase(start, text.find('\n', start) + 1 - start);
}

// An unknown id marks the test as failed and gives an empty code, so a request path built from it
// matches no listing.
std::string codeOf(std::string_view id)
{
    for (const Listing& listing : listings())
        if (listing.item.id == id) return listing.code;
    ADD_FAILURE() << id;
    return {};
}

// Members are destroyed in reverse order, so the gate goes first while the server that holds its
// answers still exists, and the transport goes last.
class TehranExchangeFeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::useServices({{"tehranExchange", server.url("/tse")},
                              {"tehranArchive", server.url("/raw")},
                              {"tehranArchiveMirror", server.url("/cdn")},
                              {"tehranArchiveOwner", "owner"}});
        // Only the first mirror gets the files. The second has no answer registered, so a test
        // that breaks the first one leaves the feed without that file.
        serveArchive(fixture("latest.csv"), fixture("indices.json"));
        server.on("GET", api + "Index/GetIndexB1LastAll/All/1", TestHttpAnswer::json(fixture("board-indices-1.json")));
        server.on("GET", api + "Index/GetIndexB1LastAll/All/2", TestHttpAnswer::json(fixture("board-indices-2.json")));
        server.on("GET", api + "MarketData/GetMarketOverview/1", TestHttpAnswer::json(fixture("market-overview-1.json")));
        server.on("GET", api + "MarketData/GetMarketOverview/2", TestHttpAnswer::json(fixture("market-overview-1.json")));
        // Both the price and the history path are registered for every listing, indices and shares
        // alike. Which of them gets asked is then the feed's own choice, visible in the request
        // counts.
        for (const Listing& listing : listings()) {
            server.on("GET", api + "ClosingPrice/GetClosingPriceInfo/" + listing.code,
                      TestHttpAnswer::json(fixture("closing-price.json")));
            server.on("GET", api + "Index/GetIndexB2History/" + listing.code,
                      TestHttpAnswer::json(fixture("index-history.json")));
        }
    }

    // A test may call this again after SetUp() to replace the recorded files with altered ones.
    void serveArchive(const std::string& board, const std::string& indices)
    {
        server.on("GET", rawPath + "latest.csv", TestHttpAnswer::text(board));
        server.on("GET", rawPath + "indices.json", TestHttpAnswer::json(indices));
    }

    ListedQuotes fetchNow(FeedOptions options = {})
    {
        // Options that still carry the system clock get the manual one, or the recorded quotes
        // would be judged by today's date and count as old. A test that needs real time has to
        // call fetch() directly.
        if (options.clock == Clock::system()) options.clock = clock;
        return fetch(transport, options);
    }

    // Counts by path prefix: an empty endpoint covers all live requests, and "Index" covers both
    // the board requests and the histories.
    std::size_t liveRequests(std::string_view endpoint = "") const
    {
        std::size_t count = 0;
        for (const auto& request : server.requests())
            if (request.path.starts_with(api + std::string(endpoint))) ++count;
        return count;
    }

    // What the two files alone give, the index file over the board.
    static ListedQuotes archived(const std::string& board, const std::string& indices)
    {
        ListedQuotes quotes = decodeBoardArchive(board, receipt);
        for (const auto& [id, quote] : decodeIndexArchive(indices, receipt)) quotes.insert_or_assign(id, quote);
        return quotes;
    }

    HttpTransport transport;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(receipt);
    TestHttpServer server;
    AnswerGate gate;
};

// The board file gives 18 quotes and the index file 3. The all-share index is in both, so 18 + 3 -
// 1 = 20, one for each listing.
TEST_F(TehranExchangeFeedTest, FreshArchivesAnswerForEverythingWithoutALiveRequest)
{
    const ListedQuotes quotes = fetchNow();
    EXPECT_EQ(quotes.size(), 20u);
    EXPECT_EQ(quotes, archived(fixture("latest.csv"), fixture("indices.json")));
    // The index file wins over the board's newer row of the same index.
    EXPECT_EQ(quotes.at("IR-TEDPIX").value, Decimal::parse("2845000.5"));
    EXPECT_EQ(liveRequests(), 0u);
    EXPECT_EQ(server.requestCount(cdnPath + "latest.csv"), 0u);
}

TEST_F(TehranExchangeFeedTest, OneOldIndexCostsOneBoardRequest)
{
    // The Fara Bourse index 901 s old: only its board, board 2, is asked.
    serveArchive(fixture("latest.csv"), replaced(fixture("indices.json"), "2025-06-05T12:27:30+03:30",
                                                 "2025-06-05T12:14:59+03:30"));
    const ListedQuotes quotes = fetchNow();
    EXPECT_EQ(server.requestCount(api + "Index/GetIndexB1LastAll/All/2"), 1u);
    EXPECT_EQ(server.requestCount(api + "Index/GetIndexB1LastAll/All/1"), 0u);
    EXPECT_EQ(liveRequests("ClosingPrice"), 0u);
    EXPECT_EQ(liveRequests("Index/GetIndexB2History"), 0u);
    EXPECT_EQ(quotes.at("IR-IFX"),
              (ListedQuote{*Decimal::parse("27700.1"), at("2025-06-05T12:29:50+03:30"), Decimal::parse("0.16")}));
}

// One old index brings in the live answer for its whole board, and that answer also updates
// indices that did not need it.
TEST_F(TehranExchangeFeedTest, BoardRequestRefreshesTheOtherIndicesOfItsBoard)
{
    // The closing brace belongs to the search text: it picks a time that ends its object, here the
    // all-share index's own. 12:14:00 is 960 s before receipt and so past the 900 s limit, while
    // the board's time stays as it was and keeps the equal-weighted index fresh.
    serveArchive(fixture("latest.csv"), replaced(fixture("indices.json"), "\"زمان\": \"2025-06-05T12:29:00+03:30\"}",
                                                 "\"زمان\": \"2025-06-05T12:14:00+03:30\"}"));
    const ListedQuotes quotes = fetchNow();
    EXPECT_EQ(server.requestCount(api + "Index/GetIndexB1LastAll/All/1"), 1u);
    EXPECT_EQ(server.requestCount(api + "Index/GetIndexB1LastAll/All/2"), 0u);
    EXPECT_EQ(quotes.at("IR-TEDPIX").value, Decimal::parse("2845321.7"));
    // The equal-weighted index was fresh, and the live value is newer still.
    EXPECT_EQ(quotes.at("IR-EQUAL").value, Decimal::parse("912777.1"));
    // The archive had lent this index its board's publication time; the live reading brings a time
    // of its own, so the flag is gone.
    EXPECT_FALSE(quotes.at("IR-EQUAL").publicationTime);
}

// A share or fund missing from the board is asked for alone, even though the other rows are fresh.
TEST_F(TehranExchangeFeedTest, OneMissingFundCostsOneClosingPriceRequest)
{
    serveArchive(withoutLineOf(fixture("latest.csv"), codeOf("IR-KAHRUBA")), fixture("indices.json"));
    const ListedQuotes quotes = fetchNow();
    EXPECT_EQ(liveRequests(), 1u);
    EXPECT_EQ(server.requestCount(api + "ClosingPrice/GetClosingPriceInfo/" + codeOf("IR-KAHRUBA")), 1u);
    EXPECT_EQ(quotes.size(), 20u);
    // The price comes from the recorded closing price answer, which is the same for each code:
    // 54320 there is 5432 here.
    EXPECT_EQ(quotes.at("IR-KAHRUBA").value, Decimal(5432));
}

// With no board from either mirror, the 17 shares and funds are asked for one by one, and with the
// 3 archived indices that again makes 20 quotes.
TEST_F(TehranExchangeFeedTest, UnreachableBoardSendsEveryShareAndFundLive)
{
    server.on("GET", rawPath + "latest.csv", TestHttpAnswer::text("gone", 404));
    const ListedQuotes quotes = fetchNow({.mirrorDelay = 50ms});
    EXPECT_EQ(server.requestCount(cdnPath + "latest.csv"), 1u);
    EXPECT_EQ(liveRequests("ClosingPrice"), 17u);
    EXPECT_EQ(liveRequests("Index"), 0u); // the indices are fresh
    EXPECT_EQ(quotes.size(), 20u);
}

// Board 1 carries the all-share and the equal-weighted index. When its request fails, both are
// looked up in their own daily histories, and a history value replaces a held quote only if it is
// not older.
TEST_F(TehranExchangeFeedTest, FailedBoardFallsBackToEachIndexHistory)
{
    server.on("GET", api + "Index/GetIndexB1LastAll/All/1", TestHttpAnswer::serverError());
    server.on("GET", api + "MarketData/GetMarketOverview/1", TestHttpAnswer::serverError());
    // A well-formed index file with empty lists, so no index quote comes from it.
    serveArchive(fixture("latest.csv"), R"({"بازارها": [], "شاخص‌ها": []})");
    const ListedQuotes quotes = fetchNow({.mirrorDelay = 50ms});
    EXPECT_EQ(server.requestCount(api + "Index/GetIndexB2History/" + codeOf("IR-TEDPIX")), 1u);
    EXPECT_EQ(server.requestCount(api + "Index/GetIndexB2History/" + codeOf("IR-EQUAL")), 1u);
    // Board 2 answered, so its index needs no history.
    EXPECT_EQ(server.requestCount(api + "Index/GetIndexB2History/" + codeOf("IR-IFX")), 0u);
    // The board file's row of the all-share index is newer than yesterday's close and stays.
    EXPECT_EQ(quotes.at("IR-TEDPIX"), decodeBoardArchive(fixture("latest.csv"), receipt).at("IR-TEDPIX"));
    EXPECT_TRUE(quotes.at("IR-EQUAL").dateOnly);
    // Each history path serves the same recorded answer, which is why this index shows the value
    // 27654.9.
    EXPECT_EQ(quotes.at("IR-EQUAL").value, Decimal::parse("27654.9"));
    EXPECT_FALSE(quotes.at("IR-IFX").dateOnly);
}

// Holds both archive answers until both requests are in, then spends `spent`
// of the budget on the feed's clock before answering.
void spendInArchive(TestHttpServer& server, const std::shared_ptr<ManualClock>& clock, std::chrono::milliseconds spent,
                    const std::string& board, const std::string& indices)
{
    // Waiting for both requests before moving the clock matters: otherwise the second archive
    // request could find the budget already spent and never be sent. Only this handler advances
    // the clock, so the time is spent once. The texts and the clock are captured by value because
    // the handler runs after this function has returned.
    server.on("GET", rawPath + "latest.csv", [&server, clock, spent, board](const testing::TestHttpRequest&) {
        server.waitForRequests(2);
        clock->advance(spent);
        return TestHttpAnswer::text(board);
    });
    server.on("GET", rawPath + "indices.json", [&server, indices](const testing::TestHttpRequest&) {
        server.waitForRequests(2);
        return TestHttpAnswer::json(indices);
    });
}

TEST_F(TehranExchangeFeedTest, NearlySpentBudgetSendsNoLiveRequest)
{
    // Every archived quote is old, so everything would be asked for live.
    const std::string board = fixture("latest.csv");
    const std::string indices = fixture("indices.json");
    // Three hours after receipt the recorded quotes are all far beyond the 900 s limit.
    clock->setNow(receipt + 3h);
    // 12.9 s of the 13 s budget leaves 100 ms, which is too little for a request to be started.
    spendInArchive(server, clock, 12900ms, board, indices);
    const ListedQuotes quotes = fetchNow();
    EXPECT_EQ(liveRequests(), 0u);
    EXPECT_EQ(quotes.size(), 20u); // the old archive quotes are still returned
}

// With 12 s of 13 s spent, the live requests do start, but they may not run longer than the one
// second that remains.
TEST_F(TehranExchangeFeedTest, LiveRequestsGetOnlyWhatIsLeft)
{
    const std::string board = fixture("latest.csv");
    const std::string indices = fixture("indices.json");
    clock->setNow(receipt + 3h);
    spendInArchive(server, clock, 12s, board, indices);
    for (const Listing& listing : listings())
        server.on("GET", api + "ClosingPrice/GetClosingPriceInfo/" + listing.code,
                  gate.holding(TestHttpAnswer::json(fixture("closing-price.json"))));
    // Inside this loop board is the board's number and hides the file text of the same name, which
    // is needed again below.
    for (const char* board : {"1", "2"}) {
        server.on("GET", api + "Index/GetIndexB1LastAll/All/" + board,
                  gate.holding(TestHttpAnswer::json(fixture("board-indices-1.json"))));
        server.on("GET", api + "MarketData/GetMarketOverview/" + board,
                  gate.holding(TestHttpAnswer::json(fixture("market-overview-1.json"))));
    }
    // The held answers come only after the feed has returned: each request
    // gave up within the second that was left.
    const ListedQuotes quotes = fetchNow();
    EXPECT_EQ(quotes, archived(board, indices));
    // Every request went out in that second; a loaded server may read some only later.
    for (int i = 0; i < 500 && liveRequests("ClosingPrice") < 17; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(liveRequests("ClosingPrice"), 17u);
}

// Uses the system clock, since real waiting is what is being limited. The live endpoints from
// SetUp() would answer, so an empty result also shows that nothing live was taken once the budget
// was gone or the stop had come.
TEST_F(TehranExchangeFeedTest, NeverWaitsPastTheBudgetOrAStop)
{
    for (const std::string& path : {rawPath + "latest.csv", rawPath + "indices.json", cdnPath + "latest.csv",
                                   cdnPath + "indices.json"})
        server.on("GET", path, gate.holding(TestHttpAnswer::text("late")));
    EXPECT_TRUE(fetch(transport, {.clock = Clock::system(), .budget = 600ms, .mirrorDelay = 100ms}).empty());

    // The waiting thread below counts recorded requests. Without clearing, those of the first
    // fetch would satisfy it at once, and the stop could come before the second fetch had sent
    // anything.
    server.clearRecords();
    std::stop_source caller;
    // Declared after the stop source, so the thread is joined before the source it uses is
    // destroyed.
    std::jthread canceller([&] {
        server.waitForRequests(1);
        caller.request_stop();
    });
    EXPECT_TRUE(fetch(transport, {.clock = Clock::system()}, caller.get_token()).empty());
}

// An exception thrown by the HTTP client must end inside fetch(), which then returns an empty
// result like that of a failed download.
TEST_F(TehranExchangeFeedTest, TransportFaultGivesNothingAndNeverEscapes)
{
    testing::ThrowingHttpClient broken;
    EXPECT_TRUE(fetch(broken, {.clock = clock}).empty());
}

// The first argument is the board's rows, used to judge whether the board as a whole is recent;
// the second is the quotes held so far. An index is judged by its own age, shares and funds
// together by the board's youngest row.
TEST(TehranFeedDecision, NeededListings)
{
    const Date now = receipt;
    const auto quote = [](Date asOf) { return ListedQuote{Decimal(1), asOf}; };
    ListedQuotes fresh;
    for (const Listing& listing : listings()) fresh.emplace(listing.item.id, quote(now - 60s));
    // Keeps the order of the result, so the comparisons also check that listings come out in
    // catalogue order.
    const auto ids = [](const std::vector<const Listing*>& listings) {
        std::vector<std::string> result;
        for (const Listing* listing : listings) result.push_back(listing->item.id);
        return result;
    };
    std::vector<std::string> everything;
    for (const Listing& listing : listings()) everything.push_back(listing.item.id);
    // Relies on the catalogue starting with its three indices; an index added there has to change
    // this offset.
    std::vector<std::string> sharesAndFunds(everything.begin() + 3, everything.end());

    EXPECT_TRUE(neededListings(fresh, fresh, now).empty());
    EXPECT_EQ(ids(neededListings({}, {}, now)), everything);

    ListedQuotes oldIndex = fresh;
    oldIndex.at("IR-IFX").asOf = now - 901s;
    EXPECT_EQ(ids(neededListings(fresh, oldIndex, now)), std::vector<std::string>{"IR-IFX"});
    oldIndex.at("IR-IFX").asOf = now - 900s; // exactly at the cutoff is still fresh
    EXPECT_TRUE(neededListings(fresh, oldIndex, now).empty());

    // One young row keeps every old share and fund from being asked again.
    ListedQuotes oneYoungRow = {{"IR-FOOLAD", quote(now - 100s)}};
    ListedQuotes mostlyOld = fresh;
    for (auto& [id, q] : mostlyOld)
        if (id != "IR-FOOLAD") q.asOf = now - 2h;
    // The loop above aged the indices too. They are made fresh again so that only the shares and
    // funds can decide the outcome.
    for (const char* index : {"IR-TEDPIX", "IR-EQUAL", "IR-IFX"}) mostlyOld.at(index).asOf = now;
    EXPECT_TRUE(neededListings(oneYoungRow, mostlyOld, now).empty());
    // With no young row at all, every share and fund is asked.
    EXPECT_EQ(ids(neededListings({{"IR-FOOLAD", quote(now - 901s)}}, mostlyOld, now)), sharesAndFunds);
    EXPECT_EQ(ids(neededListings({}, mostlyOld, now)), sharesAndFunds);
}

TEST(TehranFeedDecision, LiveQuoteReplacesUnlessOlder)
{
    const Date t = receipt;
    ListedQuotes held = {{"IR-FOOLAD", ListedQuote{Decimal(1), t}}, {"IR-FARS", ListedQuote{Decimal(1), t}},
                         {"IR-ARYA", ListedQuote{Decimal(1), t}}};
    // Against a held time t, a live quote from t - 1 s loses, while one from t or t + 1 s wins. A
    // listing not yet held is added whatever its age, here one hour.
    mergeLiveQuotes(held, {{"IR-FOOLAD", ListedQuote{Decimal(2), t - 1s}},
                           {"IR-FARS", ListedQuote{Decimal(2), t}},
                           {"IR-ARYA", ListedQuote{Decimal(2), t + 1s}},
                           {"IR-TALA", ListedQuote{Decimal(2), t - 1h}}});
    EXPECT_EQ(held.at("IR-FOOLAD").value, Decimal(1));
    EXPECT_EQ(held.at("IR-FARS").value, Decimal(2));
    EXPECT_EQ(held.at("IR-ARYA").value, Decimal(2));
    EXPECT_EQ(held.at("IR-TALA").value, Decimal(2));
}

} // namespace
} // namespace tirak::IranListedMarkets
