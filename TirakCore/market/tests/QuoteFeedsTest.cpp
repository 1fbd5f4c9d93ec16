// The three exchanges asked through a loopback server with recorded answers.

#include "TirakCore/market/QuoteFeeds.h"
#include "TirakCore/platform/HttpTransport.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/testing/TestHttpServer.h"
#include "MarketTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using markettest::at1970;
using markettest::fixture;
using markettest::quote;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;

// Selects the one host that only() points at the loopback server.
enum class Exchange { nobitex, wallex, tabdeal };

// Routes answered by SetUp: the first two belong to Nobitex, the third to Wallex and the last two
// to Tabdeal. The tracking tests register their own routes for single books.
constexpr const char* statusPath = "/market/stats";
constexpr const char* booksPath = "/v3/orderbook/all";
constexpr const char* marketsPath = "/v1/markets";
constexpr const char* infoPath = "/r/api/v1/exchangeInfo";
constexpr const char* depthPath = "/r/api/v1/depth";

// One loopback server plays all three exchanges, which works because their paths differ. A test
// replaces a route or a depth answer, fetches, then compares the quotes and the requests the
// server recorded. Quotes without an exchange time are expected to carry exactly the manual
// clock's reading.
class QuoteFeedsTest : public ::testing::Test {
protected:
    // The case loops also call this by hand to undo what an earlier case replaced. It registers
    // every route again and overwrites the depth answers by symbol, but it neither clears the
    // recorded requests nor resets the clock.
    void SetUp() override
    {
        server.on("GET", statusPath, TestHttpAnswer::json(fixture("nobitex-market-stats.json")));
        server.on("GET", booksPath, TestHttpAnswer::json(fixture("nobitex-orderbook-all.json")));
        server.on("GET", marketsPath, TestHttpAnswer::json(fixture("wallex-markets.json")));
        server.on("GET", infoPath, TestHttpAnswer::json(fixture("tabdeal-exchange-info.json")));
        // Each symbol gets a book with a single ask level of quantity 3, so USDTIRT answers with
        // "asks":[["60300","3"]]. Tether is the only coin quoted in IRT; the others are quoted in
        // USDT.
        for (const auto& [symbol, ask] : std::map<std::string, std::string>{{"USDTIRT", "60300"},
                                                                              {"BTCUSDT", "37030.1"},
                                                                              {"ETHUSDT", "2052"},
                                                                              {"TRXUSDT", "0.105"},
                                                                              {"BNBUSDT", "240.5"},
                                                                              {"XRPUSDT", "0.614"},
                                                                              {"SOLUSDT", "55.7"},
                                                                              {"DOGEUSDT", "0.0785"}})
            depthAnswers[symbol] = TestHttpAnswer::json(R"({"lastUpdateId":1,"bids":[],"asks":[[")" + ask + R"(","3"]]})");
        // One handler serves every symbol, as they share the path and differ only in the query. It
        // looks the answer up when the request arrives, so setDepth takes effect without
        // registering the route again.
        server.on("GET", depthPath, [this](const TestHttpRequest& request) {
            // Held until the answer has been copied out, because setDepth may assign to the same
            // map entry.
            std::lock_guard lock(depthMutex);
            const auto it = depthAnswers.find(request.queryValue("symbol").value_or(""));
            return it == depthAnswers.end() ? TestHttpAnswer::text("unknown symbol", 400) : it->second;
        });
    }

    QuoteFeeds::Hosts only(Exchange exchange) const
    {
        // The chained conditional yields the chosen member itself, so the assignment lands in that
        // host. The other two keep their defaults, and the tests expect no quotes from them.
        QuoteFeeds::Hosts hosts;
        (exchange == Exchange::nobitex ? hosts.nobitex : exchange == Exchange::wallex ? hosts.wallex : hosts.tabdeal) =
            server.baseUrl();
        return hosts;
    }
    QuoteFeeds::Hosts all() const { return {server.baseUrl(), server.baseUrl(), server.baseUrl()}; }

    void setDepth(const std::string& symbol, TestHttpAnswer answer)
    {
        std::lock_guard lock(depthMutex);
        depthAnswers[symbol] = std::move(answer);
    }

    // USDT and BTC carry a time from the exchange, 1.5 seconds apart, while XRP has none and falls
    // back to the clock. The clock is read on each call, so it must not move between a fetch and
    // the call that builds its expectation.
    std::vector<MarketQuote> expectedNobitex() const
    {
        return {quote(CryptoAsset::usdt, MarketExchange::nobitex, "100000", at1970(1'700'000'000), true),
                quote(CryptoAsset::btc, MarketExchange::nobitex, "37011", at1970(1'700'000'001.5), true),
                quote(CryptoAsset::xrp, MarketExchange::nobitex, "0.6123", clock->now())};
    }
    // Quotes are listed in the order in which a regular pass names the coins (usdt, btc, eth, trx,
    // bnb, xrp, sol, doge), because the vectors are compared element by element.
    std::vector<MarketQuote> expectedWallex() const
    {
        return {quote(CryptoAsset::usdt, MarketExchange::wallex, "60250", clock->now()),
                quote(CryptoAsset::btc, MarketExchange::wallex, "37020.12", clock->now()),
                quote(CryptoAsset::doge, MarketExchange::wallex, "0.0783", clock->now())};
    }
    // ETH, TRX and SOL are not tradable in the recorded exchange information.
    std::vector<MarketQuote> expectedTabdeal() const
    {
        return {quote(CryptoAsset::usdt, MarketExchange::tabdeal, "60300", clock->now()),
                quote(CryptoAsset::btc, MarketExchange::tabdeal, "37030.1", clock->now()),
                quote(CryptoAsset::bnb, MarketExchange::tabdeal, "240.5", clock->now()),
                quote(CryptoAsset::xrp, MarketExchange::tabdeal, "0.614", clock->now()),
                quote(CryptoAsset::doge, MarketExchange::tabdeal, "0.0785", clock->now())};
    }

    // Changes the first occurrence only. A pattern that the recorded text no longer contains fails
    // the test; otherwise the text would pass through unchanged and the case would run on the
    // ordinary answer.
    static std::string replaced(std::string text, const std::string& from, const std::string& to)
    {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }

    // The remaining quotes keep their order, so the result can still be compared directly with a
    // fetch.
    static std::vector<MarketQuote> without(std::vector<MarketQuote> quotes, CryptoAsset asset)
    {
        std::erase_if(quotes, [&](const MarketQuote& quote) { return quote.asset == asset; });
        return quotes;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<HttpClient> transport = std::make_shared<HttpTransport>();
    TestHttpServer server;
    // Must stay below transport and clock: members are initialised in the order of declaration,
    // and this one takes both.
    MarketHTTP http{transport, clock};
    std::mutex depthMutex;
    std::map<std::string, TestHttpAnswer> depthAnswers;
};

TEST_F(QuoteFeedsTest, RegularPassGivesNobitexThenWallexThenTabdealQuotes)
{
    const auto quotes = QuoteFeeds(http, all()).fetch();

    std::vector<MarketQuote> expected = expectedNobitex();
    for (auto part : {expectedWallex(), expectedTabdeal()})
        expected.insert(expected.end(), part.begin(), part.end());
    // Order counts here: first by exchange, then by coin.
    EXPECT_EQ(quotes, expected);

    const auto status = server.requests(statusPath);
    // ASSERT ends the test here if nothing was recorded, before status[0] reads from an empty
    // vector.
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].queryValue("srcCurrency"), "usdt,btc,eth,trx,bnb,xrp,sol,doge");
    EXPECT_EQ(server.requestCount(booksPath), 1u);
    EXPECT_EQ(server.requestCount(marketsPath), 1u);
    const auto info = server.requests(infoPath);
    ASSERT_EQ(info.size(), 1u);
    // All eight coins are asked about in one request, and the answer decides which depth requests
    // follow.
    EXPECT_EQ(info[0].queryValue("symbols"),
              R"(["USDTIRT","BTCUSDT","ETHUSDT","TRXUSDT","BNBUSDT","XRPUSDT","SOLUSDT","DOGEUSDT"])");
    // A multiset ignores the order of arrival but still shows a symbol that was asked for twice.
    // ETH, TRX and SOL are absent although SetUp has depth answers for them, so it is the exchange
    // information that keeps them out.
    std::multiset<std::string> depthSymbols;
    for (const auto& request : server.requests(depthPath)) {
        depthSymbols.insert(request.queryValue("symbol").value_or(""));
        EXPECT_EQ(request.queryValue("limit"), "1");
    }
    EXPECT_EQ(depthSymbols, (std::multiset<std::string>{"USDTIRT", "BTCUSDT", "BNBUSDT", "XRPUSDT", "DOGEUSDT"}));
    for (const auto& request : server.requests())
        EXPECT_EQ(request.headers.value("Accept"), "application/json") << request.target;
}

TEST_F(QuoteFeedsTest, EachFailureLeavesOutOnlyWhatItConcerns)
{
    const std::string closedBtc =
        replaced(fixture("nobitex-market-stats.json"), R"("btc-usdt":{"isClosed":false)", R"("btc-usdt":{"isClosed":true)");
    // Renaming the key takes the BTC book away while the text stays valid JSON, so this tests a
    // missing book and not a malformed answer.
    const std::string booksWithoutBtc = replaced(fixture("nobitex-orderbook-all.json"), R"("BTCUSDT")", R"("BTCIRT")");
    const std::string unsuccessful = replaced(fixture("wallex-markets.json"), R"("success":true)", R"("success":false)");

    struct Case {
        const char* name;
        Exchange exchange;
        const char* path; // the route answered differently
        TestHttpAnswer answer;
        std::function<std::vector<MarketQuote>()> expected;
    };
    const auto none = [] { return std::vector<MarketQuote>{}; };
    // Nobitex needs both its status and its books, so losing either one leaves no quotes. A single
    // broken entry in the Nobitex status or the Tabdeal information also discards that exchange's
    // whole answer, whereas a closed BTC market or a missing BTC book costs BTC alone.
    const Case cases[] = {
        {"nobitex books throttled with Retry-After", Exchange::nobitex, booksPath,
         TestHttpAnswer::tooManyRequests("30"), none},
        {"nobitex books throttled without Retry-After", Exchange::nobitex, booksPath,
         TestHttpAnswer::tooManyRequests(), none},
        {"nobitex books not found", Exchange::nobitex, booksPath, TestHttpAnswer::text("gone", 404), none},
        {"nobitex books malformed", Exchange::nobitex, booksPath, TestHttpAnswer::malformedJson(), none},
        {"nobitex books truncated", Exchange::nobitex, booksPath,
         TestHttpAnswer::truncated(fixture("nobitex-orderbook-all.json").substr(0, 200), 4000), none},
        {"nobitex status server error: good books count for nothing", Exchange::nobitex, statusPath,
         TestHttpAnswer::serverError(503), none},
        {"nobitex status malformed", Exchange::nobitex, statusPath, TestHttpAnswer::malformedJson(), none},
        {"nobitex status with an entry lacking isClosed", Exchange::nobitex, statusPath,
         TestHttpAnswer::json(fixture("nobitex-market-stats-broken-entry.json")), none},
        {"nobitex market closed", Exchange::nobitex, statusPath, TestHttpAnswer::json(closedBtc),
         [&] { return without(expectedNobitex(), CryptoAsset::btc); }},
        {"nobitex book missing", Exchange::nobitex, booksPath, TestHttpAnswer::json(booksWithoutBtc),
         [&] { return without(expectedNobitex(), CryptoAsset::btc); }},

        {"wallex throttled with Retry-After", Exchange::wallex, marketsPath, TestHttpAnswer::tooManyRequests("30"), none},
        {"wallex throttled without Retry-After", Exchange::wallex, marketsPath, TestHttpAnswer::tooManyRequests(), none},
        {"wallex server error", Exchange::wallex, marketsPath, TestHttpAnswer::serverError(500), none},
        {"wallex malformed", Exchange::wallex, marketsPath, TestHttpAnswer::malformedJson(), none},
        {"wallex success false", Exchange::wallex, marketsPath, TestHttpAnswer::json(unsuccessful), none},

        {"tabdeal information throttled with Retry-After", Exchange::tabdeal, infoPath,
         TestHttpAnswer::tooManyRequests("30"), none},
        {"tabdeal information throttled without Retry-After", Exchange::tabdeal, infoPath,
         TestHttpAnswer::tooManyRequests(), none},
        {"tabdeal information server error", Exchange::tabdeal, infoPath, TestHttpAnswer::serverError(502), none},
        {"tabdeal information malformed", Exchange::tabdeal, infoPath, TestHttpAnswer::malformedJson(), none},
        {"tabdeal information with one malformed market", Exchange::tabdeal, infoPath,
         TestHttpAnswer::json(fixture("tabdeal-exchange-info-malformed-element.json")), none},
    };
    for (const Case& c : cases) {
        SetUp(); // the recorded answers again
        // Has to follow SetUp, which registers the same path with its ordinary answer; the later
        // registration counts.
        server.on("GET", c.path, c.answer);
        server.clearRecords();
        // A new client starts without the cooldown left by an earlier 429. The clock stands still
        // in this loop, so with a shared client that cooldown would never end and later cases
        // would come back empty for the wrong reason.
        MarketHTTP client(transport, clock);
        EXPECT_EQ(QuoteFeeds(client, only(c.exchange)).fetch(), c.expected()) << c.name;
        // Depth is requested only for markets that the exchange information lists as tradable, so
        // when that information fails no depth request may go out.
        if (c.exchange == Exchange::tabdeal) {
            EXPECT_EQ(server.requestCount(depthPath), 0u) << c.name;
        }
    }
}

TEST_F(QuoteFeedsTest, TabdealDepthFailuresLeaveOutTheirCoinOnly)
{
    struct Case {
        const char* name;
        TestHttpAnswer answer;
    };
    // The last two answers are valid JSON that still yields no price. Tabdeal amounts have to be
    // texts, and a level counts only if its quantity is positive as well, so ["37030.1","0"] is
    // passed over.
    const Case cases[] = {
        {"throttled", TestHttpAnswer::tooManyRequests()},
        {"server error", TestHttpAnswer::serverError()},
        {"malformed", TestHttpAnswer::malformedJson()},
        {"amounts as numbers", TestHttpAnswer::json(R"({"asks":[[37030.1,3]]})")},
        {"no positive level", TestHttpAnswer::json(R"({"asks":[["37030.1","0"]]})")},
    };
    for (const Case& c : cases) {
        SetUp();
        // Only BTC is changed; USDT, BNB, XRP and DOGE keep their good answers and should still be
        // quoted.
        setDepth("BTCUSDT", c.answer);
        MarketHTTP client(transport, clock);
        const auto quotes = QuoteFeeds(client, only(Exchange::tabdeal)).fetch();
        // A 429 cools the whole host down, so which other depth requests were
        // still sent depends on timing; BTC is missing in every case.
        if (std::string(c.name) == "throttled") {
            for (const auto& quote : quotes)
                EXPECT_NE(quote.asset, CryptoAsset::btc) << c.name;
        } else {
            EXPECT_EQ(quotes, without(expectedTabdeal(), CryptoAsset::btc)) << c.name;
        }
    }
}

TEST_F(QuoteFeedsTest, ThrottledExchangeIsNotAskedAgainUntilItsCooldownEnds)
{
    // The Retry-After of 60 seconds sets the length of the cooldown that the first fetch starts.
    server.on("GET", marketsPath, TestHttpAnswer::tooManyRequests("60"));
    QuoteFeeds feeds(http, only(Exchange::wallex));
    EXPECT_TRUE(feeds.fetch().empty());
    server.on("GET", marketsPath, TestHttpAnswer::json(fixture("wallex-markets.json")));

    // The server would give a good answer by now, so an empty result together with a count still
    // at one shows that the request was held back, not that it failed again.
    EXPECT_TRUE(feeds.fetch().empty());
    EXPECT_EQ(server.requestCount(marketsPath), 1u);

    // Advancing by exactly 60 seconds is enough, so the cooldown no longer applies at its end
    // point. The expected quotes are built after the advance and therefore carry the new time.
    clock->advance(60s);
    EXPECT_EQ(feeds.fetch(), expectedWallex());
    EXPECT_EQ(server.requestCount(marketsPath), 2u);
}

// Exchange information that lets all eight coins through. The recorded one passes only five, which
// would leave a single request waiting behind the limit of four. The suffix follows the market
// symbols: IRT for tether, USDT for the rest.
std::string everyCoinTradable()
{
    Json markets = Json::array();
    for (const CryptoAsset asset : CryptoAsset::catalog())
        markets.push_back({{"symbol", std::string(asset.rawValue()) + (asset == CryptoAsset::usdt ? "IRT" : "USDT")},
                           {"status", "TRADING"},
                           {"isSpotTradingAllowed", true}});
    return dumpJson(markets);
}

TEST_F(QuoteFeedsTest, TabdealKeepsAtMostFourDepthRequestsInFlight)
{
    // Replaces the recorded information so that twice as many depth requests are due as may run at
    // once.
    server.on("GET", infoPath, TestHttpAnswer::json(everyCoinTradable()));
    // The delay makes the requests overlap. With immediate answers few might be open together, and
    // a broken limit could go unnoticed.
    for (auto& [symbol, answer] : depthAnswers)
        answer = answer.withDelay(100ms);

    const auto quotes = QuoteFeeds(http, only(Exchange::tabdeal)).fetch();
    // All eight quotes arrive: the limit makes requests wait but drops none.
    EXPECT_EQ(quotes.size(), 8u);
    EXPECT_EQ(server.requestCount(depthPath), 8u);
    // An upper bound only, since how many requests really overlap depends on timing.
    EXPECT_LE(server.maxInFlight(depthPath), 4);
}

TEST_F(QuoteFeedsTest, TabdealStartsNoDepthRequestAfterItsDeadline)
{
    // Every depth answer is slower than the whole pass may take: the first four
    // requests run into the deadline, and the other four never start.
    server.on("GET", infoPath, TestHttpAnswer::json(everyCoinTradable()));
    for (auto& [symbol, answer] : depthAnswers)
        answer = answer.withDelay(30s);
    QuoteFeeds::Timing timing;
    // The manual clock is not advanced in this test, so the pass has to end by real time, long
    // before the 30-second answers.
    timing.regularDeadline = 3s; // ample time for the first four to start, even on a busy machine

    const auto quotes = QuoteFeeds(http, all(), timing).fetch();

    EXPECT_EQ(server.requestCount(depthPath), 4u);
    // Unlike in the test above, the peak can be exact: none of the four answers can arrive before
    // the deadline, so all four requests are open together.
    EXPECT_EQ(server.maxInFlight(depthPath), 4);
    // Tabdeal contributes nothing, because none of its depth answers came in time.
    std::vector<MarketQuote> expected = expectedNobitex();
    for (const auto& quote : expectedWallex())
        expected.push_back(quote);
    EXPECT_EQ(quotes, expected) << "the other exchanges are not held up";
}

TEST_F(QuoteFeedsTest, StoppedPassSendsNothing)
{
    std::stop_source stop;
    // Stopping before the fetch begins means that even the first requests, status and exchange
    // information, must not go out.
    stop.request_stop();
    EXPECT_TRUE(QuoteFeeds(http, all()).fetch(stop.get_token()).empty());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(QuoteFeedsTest, TrackingPassAsksForTheCoinAndTetherOnly)
{
    // lastUpdate is in milliseconds, so 1700000000000 becomes 1'700'000'000 seconds. The tether
    // book below has no such field, and its quote takes the clock's time instead.
    server.on("GET", "/v3/orderbook/BTCUSDT", TestHttpAnswer::json(R"({"status":"ok","lastUpdate":1700000000000,"asks":[["37015","1"]]})"));
    // The tether price on Nobitex is divided by ten, so 601000 is expected as 60100, while the BTC
    // price of 37015 is kept as it is.
    server.on("GET", "/v3/orderbook/USDTIRT", TestHttpAnswer::json(R"({"status":"ok","asks":[["601000","1"]]})"));
    // Both coins share this path and are told apart by the symbol. BTC gets the amounts as numbers
    // and tether gets them as texts, and both are expected to give 101.5.
    server.on("GET", "/v1/depth", [](const TestHttpRequest& request) {
        // Wallex sends amounts as texts or as numbers; both read alike.
        return request.queryValue("symbol") == "BTCUSDT" ? TestHttpAnswer::json(fixture("wallex-depth-number.json"))
                                                          : TestHttpAnswer::json(fixture("wallex-depth-text.json"));
    });

    auto quotes = QuoteFeeds(http, all()).fetch(CryptoAsset::btc);
    const auto checked = clock->now();
    // Sorting makes the comparison independent of the order in which the pass returns its quotes.
    // Within an exchange, btc comes before usdt here, the reverse of a regular pass.
    std::sort(quotes.begin(), quotes.end(), [](const MarketQuote& a, const MarketQuote& b) {
        return std::tie(a.exchange, a.asset) < std::tie(b.exchange, b.asset);
    });
    const std::vector<MarketQuote> expected{
        quote(CryptoAsset::btc, MarketExchange::nobitex, "37015", at1970(1'700'000'000), true),
        quote(CryptoAsset::usdt, MarketExchange::nobitex, "60100", checked),
        quote(CryptoAsset::btc, MarketExchange::wallex, "101.5", checked),
        quote(CryptoAsset::usdt, MarketExchange::wallex, "101.5", checked),
        quote(CryptoAsset::btc, MarketExchange::tabdeal, "37030.1", checked),
        quote(CryptoAsset::usdt, MarketExchange::tabdeal, "60300", checked),
    };
    EXPECT_EQ(quotes, expected);
    // The tracked coin is named first and tether second, here and in the Tabdeal symbols.
    EXPECT_EQ(server.requests(statusPath).at(0).queryValue("srcCurrency"), "btc,usdt");
    EXPECT_EQ(server.requests(infoPath).at(0).queryValue("symbols"), R"(["BTCUSDT","USDTIRT"])");

    // Status and exchange information are reused for a minute; books are always fetched.
    clock->advance(59s);
    // This is a new QuoteFeeds on the same http, so the reused answers must outlive the object
    // that first fetched them.
    QuoteFeeds(http, all()).fetch(CryptoAsset::btc);
    EXPECT_EQ(server.requestCount(statusPath), 1u);
    EXPECT_EQ(server.requestCount(infoPath), 1u);
    // Two coins in each of two passes make four requests on the shared Wallex path. The Nobitex
    // path below belongs to BTC alone and so counts two.
    EXPECT_EQ(server.requestCount("/v1/depth"), 4u);
    EXPECT_EQ(server.requestCount("/v3/orderbook/BTCUSDT"), 2u);
}

TEST_F(QuoteFeedsTest, TrackingPassDropsNobitexBooksOfClosedMarkets)
{
    server.on("GET", statusPath, TestHttpAnswer::json(R"({"stats":{"usdt-rls":{"isClosed":true}}})"));
    // The book itself has a usable ask, so the closed market in the status is the reason that no
    // quote comes out.
    server.on("GET", "/v3/orderbook/USDTIRT", TestHttpAnswer::json(R"({"asks":[["601000","1"]]})"));
    EXPECT_TRUE(QuoteFeeds(http, only(Exchange::nobitex)).fetch(CryptoAsset::usdt).empty());
    // When tether is itself the tracked coin it is named once, not twice.
    EXPECT_EQ(server.requests(statusPath).at(0).queryValue("srcCurrency"), "usdt");
    EXPECT_EQ(server.requestCount("/v3/orderbook/BTCUSDT"), 0u);

    // All three hosts are set here, so an empty result comes from the coin and not from a lack of
    // exchanges to ask.
    EXPECT_TRUE(QuoteFeeds(http, all()).fetch(CryptoAsset::usdc).empty());
    // The two requests are the status and the tether book of the first fetch; the usdc pass adds
    // none.
    EXPECT_EQ(server.requestCount(), 2u) << "a coin outside the catalogue is not asked for";
}

} // namespace
} // namespace tirak
