/*
 * Runs the lookup of market prices for a calendar day against a local HTTP server, with a fixed
 * clock and a rate cache in a temporary folder. The fixture points all three hosts at that server,
 * so requests are told apart by path, and the tests assert the requests sent as well as the prices
 * returned. They cover the year archive, the history files used when it gives nothing, and the
 * separate sources of the world ounce. The tests after those call the archive, unit, id, display
 * and noon rules directly, without a server.
 */
#include "TirakCore/history/CalendarMarketPrices.h"
#include "TirakCore/history/TehranMarketDay.h"

#include "HistoryTestSupport.h"
#include "TirakCore/rates/FiatSnapshot.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/testing/TestHttpServer.h"
#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;
using testing::dec;
using Value = CalendarMarketPrices::Value;
using Method = Value::Method;
using Prices = CalendarMarketPrices::Prices;

// Dereferences without a check, so the id must be one that fromID knows.
MarketInstrument item(std::string_view id) { return *MarketInstrument::fromID(id); }
const MarketInstrument xau = MarketInstrument::metal(MetalAsset::worldOunce);

// 15:30 in Tehran on 20 Dey 1404 (2026-01-10); 18 Dey is 2026-01-08.
const Date now = testing::at("2026-01-10T12:00:00Z");
const CivilDay today = *CivilDay::validated(1404, 10, 20);
const CivilDay pastDay = *CivilDay::validated(1404, 10, 18);

constexpr const char* archivePath = "/data/days-1404.json";
constexpr const char* spotPath = "/price/XAU";
constexpr const char* goldPath = "/api/v1/history";

std::string historyPath(std::string_view id) { return "/api/v1/history/" + std::string(id) + ".json"; }

// The points are pasted in as raw JSON, so a test can pass entries of a wrong shape on purpose.
std::string historyFile(std::string_view id, std::string_view unit, std::string_view points)
{
    return R"({"id": ")" + std::string(id) + R"(", "unit": ")" + std::string(unit) + R"(", "points": [)"
           + std::string(points) + "]}";
}

// Drops the fraction of a second and writes UTC.
std::string isoText(Date date)
{
    const std::time_t seconds = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string spotAnswer(std::string_view price, std::string_view updatedAt)
{
    return R"({"symbol": "XAU", "price": )" + std::string(price) + R"(, "currency": "USD", "updatedAt": ")"
           + std::string(updatedAt) + R"("})";
}

// The zero close for 8 January shows that an unusable entry is passed over and a later one of the
// same day is used; 10 January supplies the close of today.
const std::string goldAnswer = R"({"symbol": "XAUUSD", "interval": "daily", "currency": "USD", "unit": "troy_oz",
    "points": [{"d": "2026-01-08", "c": 0}, {"d": "2026-01-08", "c": 2655.5}, {"d": "2026-01-10", "c": 2670}]})";

class CalendarMarketPricesTest : public ::testing::Test {
protected:
    CalendarMarketPrices::Options options(Date at = now) const
    {
        CalendarMarketPrices::Options options;
        options.clock = std::make_shared<ManualClock>(at);
        const std::string base = server.baseUrl();
        options.hosts = CalendarMarketPrices::Hosts{base, base, base};
        options.rateCache = cache;
        return options;
    }

    Prices fetch(const CivilDay& day, const std::vector<MarketInstrument>& items, Date at = now) const
    {
        return CalendarMarketPrices::fetch(day, items, options(at));
    }

    // Stores one world-ounce row marked as coming from the spot feed, encoded as a FiatSnapshot,
    // the form in which the lookup reads the cache file.
    void cacheOunce(const char* dollars, Date asOf) const
    {
        MetalRate ounce{MetalAsset::worldOunce, dec(dollars), asOf, true};
        ounce.spotFeed = true;
        FiatSnapshot snapshot;
        snapshot.storedMetals = MetalSnapshot{{ounce}};
        testing::writeFile(cache, snapshot.encode());
    }

    // Declared before cache, whose initializer uses it; members are initialized in declaration
    // order.
    testing::TempDir folder;
    TestHttpServer server;
    const std::filesystem::path cache = folder / "fiat-rates.json";
};

TEST_F(CalendarMarketPricesTest, NothingSupportedOrAFutureDaySendsNothing)
{
    EXPECT_TRUE(fetch(today, {}).empty());
    EXPECT_TRUE(fetch(today, {item("IR-FOOLAD"), item("IR-TEDPIX"), item("AAPL"), item("SPX")}).empty());
    // At the fixed time it is 20 Dey in Tehran, so 21 Dey is still ahead, even for supported
    // instruments.
    EXPECT_TRUE(fetch(*CivilDay::validated(1404, 10, 21), {item("USD"), xau}).empty());
    EXPECT_EQ(server.requestCount(), 0u);
    // Tomorrow in UTC is already today in Tehran after 20:30 UTC.
    fetch(*CivilDay::validated(1404, 10, 21), {item("USD")}, testing::at("2026-01-10T20:30:00Z"));
    EXPECT_EQ(server.requestCount(), 2u); // the archive and the dollar's history file
}

// Columns are tied to instruments by slug, and a row's list holds one value per column in the same
// order. The row is found by the date inside it. Two rows carry 8 January and the values expected
// are those of the first; a price of 1 or 2 would show that a wrong row was taken.
TEST_F(CalendarMarketPricesTest, DayFoundInTheArchiveNeedsNoOtherRequest)
{
    server.on("GET", archivePath, TestHttpAnswer::json(R"({"year": 1404,
        "instruments": [{"slug": "dollar", "unit": "IRT"}, {"slug": "tether", "unit": "IRT"},
                        {"slug": "bitcoin", "unit": "USDT"}, {"slug": "sekke-emami", "unit": "toman"},
                        {"slug": "ons-tala", "unit": "US dollar"}, {"slug": "euro", "unit": "IRT"}],
        "days": {"a": ["2026-01-07", [1, 1, 1, 1, 1, 1]],
                 "b": ["2026-01-08", [82000, 100000, 92000.5, 96000000, 2655.25, 95000]],
                 "c": ["2026-01-08", [2, 2, 2, 2, 2, 2]]}})"));
    const Prices prices = fetch(pastDay, {item("USD"), item("USDT"), item("BTC"), item("EMAMI"), xau});
    // Units come back in their short form: the archive's toman turns into IRT and its US dollar
    // into USD.
    EXPECT_EQ(prices, (Prices{{item("USD"), {dec("82000"), "IRT", Method::average}},
                              {item("USDT"), {dec("100000"), "IRT", Method::average}},
                              {item("BTC"), {dec("92000.5"), "USDT", Method::average}},
                              {item("EMAMI"), {dec("96000000"), "IRT", Method::average}},
                              {xau, {dec("2655.25"), "USD", Method::average}}}));
    // The total equals the archive's own count below, so no history or spot request went out, not
    // even for the ounce.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requestCount(archivePath), 1u);
}

TEST_F(CalendarMarketPricesTest, DayMissingFromTheArchiveAsksFourHistoriesAtATime)
{
    server.on("GET", archivePath, TestHttpAnswer::serverError(404));
    // Answers go out in batches of four: a fifth request at once would show in `most`.
    std::mutex mutex;
    std::condition_variable changed;
    int arrivals = 0;
    int current = 0;
    int most = 0;
    const std::vector<std::pair<const char*, const char*>> files{
        {"usd", "IRT"}, {"eur", "IRT"}, {"gbp", "IRT"}, {"aed", "toman"},
        {"usdt", "IRT"}, {"btc", "Tether (USDT)"}, {"gold-18k", "IRT"}, {"xag", "USD"}};
    for (const auto& [id, unit] : files) {
        const std::string body = historyFile(id, unit, R"(["2026-01-07", 10], ["2026-01-08", 20.5], ["2026-01-08", 30])");
        // body is copied because it lives for one turn of the loop; the counters are shared by
        // reference and guarded by the mutex.
        server.on("GET", historyPath(id), [&, body](const TestHttpRequest&) {
            std::unique_lock lock(mutex);
            // Taken before the arrival is counted: 0 to 3 earlier arrivals give 4, and 4 to 7 give
            // 8, so a request waits for the rest of its own group.
            const int batchEnd = (arrivals / 4 + 1) * 4;
            ++arrivals;
            most = std::max(most, ++current);
            changed.notify_all();
            // The predicate guards against early wake-ups; the ten-second limit lets the test fail
            // instead of hanging when fewer than four requests come together.
            changed.wait_for(lock, 10s, [&] { return arrivals >= batchEnd; });
            --current;
            return TestHttpAnswer::json(body);
        });
    }
    const std::vector<MarketInstrument> items{item("USD"), item("EUR"), item("GBP"), item("AED"),
                                              item("USDT"), item("BTC"), item("GOLD18K"), item("XAG")};
    const Prices prices = fetch(pastDay, items);
    EXPECT_EQ(most, 4);
    // One request for the archive and eight for the history files.
    EXPECT_EQ(server.requestCount(), 9u);
    ASSERT_EQ(prices.size(), items.size());
    // The first point of the day counts; the value takes the expected unit, not the file's label.
    EXPECT_EQ(prices.at(item("AED")), (Value{dec("20.5"), "IRT", Method::average}));
    EXPECT_EQ(prices.at(item("BTC")), (Value{dec("20.5"), "USDT", Method::average}));
    EXPECT_EQ(prices.at(item("XAG")), (Value{dec("20.5"), "USD", Method::average}));
}

TEST_F(CalendarMarketPricesTest, HistoryFilesMustMatchTheirIdUnitAndDay)
{
    // An archive of another year and without days, so that the price has to come from the history
    // file.
    server.on("GET", archivePath, TestHttpAnswer::json(R"({"year": 1403, "instruments": [], "days": {}})"));
    struct Case {
        const char* name;
        TestHttpAnswer answer;
        std::optional<const char*> expected;
    };
    // Valid JSON followed by 5 MiB of spaces: the content matches, so the size is what gets it
    // refused.
    const std::string oversized = historyFile("xag", "USD", R"(["2026-01-08", 31])") + std::string(5 * 1024 * 1024, ' ');
    // From the third case on, no price may result. A zero at the head of the day is not skipped in
    // favour of the 31 after it, a malformed point voids the file even though the wanted day came
    // before it, and the not-found case has a matching body, so its status decides.
    const Case cases[] = {
        {"matching", TestHttpAnswer::json(historyFile("xag", "USD", R"(["2026-01-08", 31])")), "31"},
        {"the site's label of the unit", TestHttpAnswer::json(historyFile("xag", "US dollar", R"(["2026-01-08", 31])")), "31"},
        {"id in another case", TestHttpAnswer::json(historyFile("XAG", "USD", R"(["2026-01-08", 31])")), std::nullopt},
        {"another unit", TestHttpAnswer::json(historyFile("xag", "IRT", R"(["2026-01-08", 31])")), std::nullopt},
        {"first point of the day is zero", TestHttpAnswer::json(historyFile("xag", "USD", R"(["2026-01-08", 0], ["2026-01-08", 31])")),
         std::nullopt},
        {"no point of the day", TestHttpAnswer::json(historyFile("xag", "USD", R"(["2026-01-09", 31])")), std::nullopt},
        {"a point of another shape", TestHttpAnswer::json(historyFile("xag", "USD", R"(["2026-01-08", 31], ["2026-01-09"])")),
         std::nullopt},
        {"missing points", TestHttpAnswer::json(R"({"id": "xag", "unit": "USD"})"), std::nullopt},
        {"not JSON", TestHttpAnswer::malformedJson(), std::nullopt},
        {"cut short", TestHttpAnswer::truncated(historyFile("xag", "USD", R"(["2026-01-08", 31])"), 400), std::nullopt},
        {"oversized", TestHttpAnswer::json(oversized), std::nullopt},
        {"not found", TestHttpAnswer::json(historyFile("xag", "USD", R"(["2026-01-08", 31])"), 404), std::nullopt},
    };
    for (const Case& c : cases) {
        server.on("GET", historyPath("xag"), c.answer);
        const Prices prices = fetch(pastDay, {item("XAG")});
        if (c.expected)
            EXPECT_EQ(prices, (Prices{{item("XAG"), {dec(*c.expected), "USD", Method::average}}})) << c.name;
        else
            EXPECT_TRUE(prices.empty()) << c.name;
    }
}

TEST_F(CalendarMarketPricesTest, MalformedOrOversizedArchiveFallsBackToHistoryFiles)
{
    server.on("GET", historyPath("usd"), TestHttpAnswer::json(historyFile("usd", "IRT", R"(["2026-01-08", 82000])")));
    // A year given as a string is enough to void an otherwise well-formed archive; the price then
    // comes from the history file.
    const TestHttpAnswer answers[] = {
        TestHttpAnswer::malformedJson(),
        TestHttpAnswer::json(R"({"year": "1404", "instruments": [], "days": {}})"),
        TestHttpAnswer::json(std::string(5 * 1024 * 1024, '[')),
        TestHttpAnswer::truncated(R"({"year": 1404, "instruments": [], "days": {}})", 300),
    };
    for (const TestHttpAnswer& answer : answers) {
        server.on("GET", archivePath, answer);
        EXPECT_EQ(fetch(pastDay, {item("USD")}), (Prices{{item("USD"), {dec("82000"), "IRT", Method::average}}}))
            << answer.body.substr(0, 60);
    }
}

// For today the ounce is taken from the rate cache, then from the spot service, then as a close
// from the gold history; for a past day the first two are left out. The request counts prove the
// path taken, not just the price.
TEST_F(CalendarMarketPricesTest, WorldOunceHasItsOwnSources)
{
    struct Case {
        const char* name;
        Date at;
        CivilDay day;
        std::optional<Date> cached; // a spot-fed row in the rate cache, at 2700
        std::optional<Date> spot;   // the spot service's answer, at 2710
        std::optional<Value> expected;
        std::size_t spotRequests;
        std::size_t historyRequests;
    };
    const Date closeToMidnight = testing::at("2026-01-10T20:34:00Z"); // 00:04 on 21 Dey in Tehran
    // The age limit for a cached row lies between the 300 s accepted and the 400 s refused here.
    // In the midnight case the spot answer is stamped 20:29 UTC, 23:59 on 20 Dey in Tehran, so it
    // does not belong to 21 Dey, and the gold history has no close for 11 January either.
    const Case cases[] = {
        {"fresh cached row", now, today, now - 300s, now, Value{dec("2700"), "USD", Method::observation}, 0, 0},
        {"cached row too old, fresh spot answer", now, today, now - 400s, now - 10s,
         Value{dec("2710"), "USD", Method::observation}, 1, 0},
        {"no cache, spot answer of the day before in Tehran", closeToMidnight, *CivilDay::validated(1404, 10, 21),
         std::nullopt, closeToMidnight - 5min, std::nullopt, 1, 1},
        {"today's close from the history", now, today, std::nullopt, std::nullopt, Value{dec("2670"), "USD", Method::close}, 1, 1},
        {"a past day asks the history only", now, pastDay, now - 10s, now, Value{dec("2655.5"), "USD", Method::close}, 0, 1},
    };
    // With the archive and the ounce's history file failing, a price can come from the cache, the
    // spot service or the gold history alone.
    server.on("GET", archivePath, TestHttpAnswer::serverError(404));
    server.on("GET", historyPath("xau"), TestHttpAnswer::serverError(404));
    server.on("GET", goldPath, TestHttpAnswer::json(goldAnswer));
    for (const Case& c : cases) {
        // A row left by the case before would answer for cases that expect an empty cache.
        std::filesystem::remove(cache);
        if (c.cached) cacheOunce("2700", *c.cached);
        if (c.spot) server.on("GET", spotPath, TestHttpAnswer::json(spotAnswer("2710", isoText(*c.spot))));
        else server.on("GET", spotPath, TestHttpAnswer::serverError(503));
        server.clearRecords();
        const Prices prices = fetch(c.day, {xau}, c.at);
        if (c.expected)
            EXPECT_EQ(prices, (Prices{{xau, *c.expected}})) << c.name;
        else
            EXPECT_TRUE(prices.empty()) << c.name;
        EXPECT_EQ(server.requestCount(spotPath), c.spotRequests) << c.name;
        EXPECT_EQ(server.requestCount(goldPath), c.historyRequests) << c.name;
        // The ounce's history file is asked for once in all five cases, even when the cache has a
        // fresh row.
        EXPECT_EQ(server.requestCount(historyPath("xau")), 1u) << c.name;
    }
}

// The first dollar column is in USD, not the IRT expected for the dollar, so it is passed over;
// the toman column comes next and gives 82000, and the 82500 of the third is not used. The euro's
// cell is a string, so the euro is missing, while XAG in the last column still gets its 31.
TEST(CalendarMarketPricesArchive, PairsColumnsByTheSiteUnitRule)
{
    const auto archive = MarketYearArchive::decode(R"({"year": 1404,
        "instruments": [{"slug": "dollar", "unit": "USD"}, {"slug": "dollar", "unit": "toman"},
                        {"slug": "dollar", "unit": "IRT"}, {"slug": "euro", "unit": "IRT"},
                        {"slug": "pound", "unit": "IRT"}, {"slug": "mesghal", "unit": "IRT"},
                        {"slug": "ons-noghre", "unit": "US dollar"}],
        "days": {"a": ["2026-01-08", [1, 82000, 82500, "95000", 110000, 5, 31]],
                 "b": ["2026-01-09", [1, 82000, 82500, 95000, 110000, 5]]}})");
    ASSERT_TRUE(archive);
    const std::vector<MarketInstrument> items{item("USD"), item("EUR"), item("XAG")};
    EXPECT_EQ(CalendarMarketPrices::archive(*archive, pastDay, items),
              (Prices{{item("USD"), {dec("82000"), "IRT", Method::average}},
                      {item("XAG"), {dec("31"), "USD", Method::average}}}));
    // A row one cell short gives nothing at all, and so does an archive of another year.
    EXPECT_TRUE(CalendarMarketPrices::archive(*archive, *CivilDay::validated(1404, 10, 19), items).empty());
    // The row for the day is still there in the copy, so the changed year alone makes the result
    // empty.
    auto otherYear = *archive;
    otherYear.year = 1403;
    EXPECT_TRUE(CalendarMarketPrices::archive(otherYear, pastDay, items).empty());
}

// The first argument is a source's label and the second the expected unit, and the rule runs one
// way: toman stands for IRT, but IRT does not stand for toman. Letter case counts.
TEST(CalendarMarketPricesRules, UnitsAndHistoryIds)
{
    EXPECT_TRUE(CalendarMarketPrices::matchesUnit("IRT", "IRT"));
    EXPECT_TRUE(CalendarMarketPrices::matchesUnit("toman", "IRT"));
    EXPECT_TRUE(CalendarMarketPrices::matchesUnit("US dollar", "USD"));
    EXPECT_TRUE(CalendarMarketPrices::matchesUnit("Tether (USDT)", "USDT"));
    EXPECT_FALSE(CalendarMarketPrices::matchesUnit("IRT", "toman"));
    EXPECT_FALSE(CalendarMarketPrices::matchesUnit("Toman", "IRT"));
    EXPECT_FALSE(CalendarMarketPrices::matchesUnit("USD", "IRT"));

    using ID = CalendarMarketPrices::HistoryID;
    EXPECT_EQ(CalendarMarketPrices::history(item("USD")), (ID{"usd", "IRT"}));
    EXPECT_EQ(CalendarMarketPrices::history(item("TRY")), (ID{"try", "IRT"}));
    EXPECT_EQ(CalendarMarketPrices::history(item("USDT")), (ID{"usdt", "IRT"}));
    EXPECT_EQ(CalendarMarketPrices::history(item("DOGE")), (ID{"doge", "USDT"}));
    // The history id is not always the instrument id in lower case, so these names need a mapping
    // of their own.
    EXPECT_EQ(CalendarMarketPrices::history(item("QUARTERCOIN")), (ID{"coin-quarter", "IRT"}));
    EXPECT_EQ(CalendarMarketPrices::history(xau), (ID{"xau", "USD"}));
    EXPECT_EQ(CalendarMarketPrices::history(item("SILVER999")), (ID{"silver-999", "IRT"}));
    EXPECT_EQ(CalendarMarketPrices::history(item("BRENT")), (ID{"brent", "USD"}));
    EXPECT_FALSE(CalendarMarketPrices::history(item("IR-TALA")));
    EXPECT_FALSE(CalendarMarketPrices::history(item("MSFT")));
}

// The rounded amount picks the band. 2345678901 is 2.345678901 billion and shows as 2.346.
// 999999999 is 999.999999 million, which rounds to 1000 and so moves up to 1 billion, while
// 999994999 rounds to 999.99 and stays in millions.
TEST(CalendarMarketPricesValue, DisplayParts)
{
    struct Case {
        const char* amount;
        const char* unit;
        const char* number;
        const char* english;
        const char* persian;
    };
    const Case cases[] = {
        {"850000", "IRT", "850,000", "toman", "تومان"},
        {"4.567", "IRT", "4.57", "toman", "تومان"},
        {"1500000", "toman", "1.5", "million toman", "میلیون تومان"},
        {"2345678901", "IRT", "2.346", "billion toman", "میلیارد تومان"},
        // The band follows the rounded amount.
        {"999999.5", "IRT", "1", "million toman", "میلیون تومان"},
        {"999999999", "IRT", "1", "billion toman", "میلیارد تومان"},
        {"999994999", "IRT", "999.99", "million toman", "میلیون تومان"},
        {"1.23456", "USDT", "1.235", "USDT", "USDT"},
        {"64251.456", "USDT", "64,251.46", "USDT", "USDT"},
        {"2345.678", "USD", "$2,345.68", "", ""},
        {"9.87654", "USD", "$9.877", "", ""},
    };
    for (const Case& c : cases) {
        const Value value{dec(c.amount), c.unit, Method::average};
        // The number is the same in both languages and at most the unit word changes. A USD amount
        // carries its sign in the number and leaves the unit empty.
        EXPECT_EQ(value.parts(false), (Value::Parts{c.number, c.english})) << c.amount << ' ' << c.unit;
        EXPECT_EQ(value.parts(true), (Value::Parts{c.number, c.persian})) << c.amount << ' ' << c.unit;
    }
}

TEST(TehranMarketDay, NoonInTehran)
{
    EXPECT_EQ(TehranMarketDay::zone().id, "Asia/Tehran");
    // Tehran is 3:30 ahead of UTC on this date, so noon there is 08:30 UTC.
    EXPECT_EQ(TehranMarketDay::noon(today), testing::at("2026-01-10T08:30:00Z"));
}

} // namespace
} // namespace tirak
