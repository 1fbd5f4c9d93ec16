/*
 * Tests the parts below the service that need no server: which sources a set of instruments leads
 * to, the request each source builds, and how it turns an answer into closes by series key and
 * day. Requests and decoding take the same pair of day numbers, the first day wanted and today,
 * and today itself is left out. Decoding never reports an error here: an unusable body gives an
 * empty result, and a bad row is skipped. The literal bodies therefore mix good rows with bad
 * ones, and each test lists exactly what must survive.
 */
#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/portfolio/PortfolioHistoryService.h"
#include "TirakCore/portfolio/PortfolioHistorySource.h"
#include "TirakCore/testing/TestValues.h"

#include "PortfolioTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tirak {
namespace {

using namespace portfoliotest;
using Source = PortfolioHistorySource;
using Series = PortfolioHistorySource::Series;

// Builds the expected result from text, so closes are compared as exact decimals and not as
// rounded binary numbers.
Series series(std::initializer_list<std::pair<const char*, std::initializer_list<std::pair<std::int64_t, const char*>>>> entries)
{
    Series result;
    for (const auto& [key, days] : entries)
        for (const auto& [day, value] : days) result[key][day] = dec(value);
    return result;
}

Date noonOf(std::int64_t year, std::int64_t month, std::int64_t day)
{
    const auto civil = CivilDay::validated(year, month, day);
    EXPECT_TRUE(civil);
    // ASSERT macros work only in functions that return void, so an impossible date is reported
    // above and the test goes on with a default one.
    return civil ? civil->referenceNoon() : Date{};
}

// The expected lists are vectors, so order counts too: archives from the older year to the newer,
// then candles, then gold.
TEST(PortfolioHistorySources, FollowTheHeldInstruments)
{
    const auto coin = [](CryptoAsset asset) { return MarketInstrument::crypto(asset); };
    struct Case {
        const char* name;
        InstrumentSet held;
        Date at;
        std::vector<Source> expected;
    };
    // The range reaches back about a month, so on 1 Farvardin it starts in the previous Persian
    // year. DAI and SOL bring in the archive as well, since coin closes need its tether price to
    // become toman. AAPL adds no source.
    const Case cases[] = {
        {"dollars and coins on 1 Farvardin take last year's archive too", {usd, item("EMAMI")}, noonOf(1405, 1, 1),
         {Source::archive(1404), Source::archive(1405)}},
        {"15 Ordibehesht needs this year's only", {usd, item("EMAMI")}, noonOf(1405, 2, 15), {Source::archive(1405)}},
        {"the archive carries tether, Bitcoin and Ether",
         {coin(CryptoAsset::btc), coin(CryptoAsset::eth), coin(CryptoAsset::usdt)}, noonOf(1405, 2, 15),
         {Source::archive(1405)}},
        {"other coins have candles, the world ounce its history",
         {coin(CryptoAsset::sol), coin(CryptoAsset::dai), item("XAU"), item("AAPL")}, noonOf(1405, 2, 15),
         {Source::archive(1405), Source::candles(CryptoAsset::sol), Source::candles(CryptoAsset::dai),
          Source::worldGold()}},
    };
    for (const Case& c : cases) EXPECT_EQ(PortfolioHistoryService::sources(c.held, c.at), c.expected) << c.name;
}

// These strings are written into the history file as names of merge times, and for candles and
// gold as series names too. Changing one would cut the service off from what is already saved
// under it.
TEST(PortfolioHistorySources, Keys)
{
    EXPECT_EQ(Source::archive(1404).key(), "nerkhara-catalog-4-1404");
    EXPECT_EQ(Source::candles(CryptoAsset::sol).key(), "wallex-SOL");
    EXPECT_EQ(Source::candles(CryptoAsset::dai).key(), "nobitex-DAI");
    EXPECT_EQ(Source::worldGold().key(), "xaus");
}

TEST(PortfolioHistorySources, Requests)
{
    // Two hosts end in a slash and two do not; both forms must give a single slash before the
    // path.
    const Source::Hosts hosts{"https://site.test/", "https://wallex.test", "https://nobitex.test/", "https://xaus.test"};
    // Days 20242 and 20245 are 2025-06-03 and 2025-06-06: 20242 * 86400 = 1748908800, the `from`
    // of the SOL request.
    const std::int64_t earliest = 20242;
    const std::int64_t today = 20245;
    struct Case {
        Source source;
        std::string url;
    };
    const Case cases[] = {
        {Source::archive(1404), "https://site.test/data/days-1404.json"},
        {Source::candles(CryptoAsset::sol),
         "https://wallex.test/v1/udf/history?symbol=SOLUSDT&resolution=1D&from=1748908800&to=1749168000"},
        // DAI candles open at Tehran midnight, so they are asked for from a day earlier.
        {Source::candles(CryptoAsset::dai),
         "https://nobitex.test/market/udf/history?symbol=DAIUSDT&resolution=D&from=1748822400&to=1749168000"},
        {Source::worldGold(), "https://xaus.test/api/v1/history"},
    };
    for (const Case& c : cases) {
        const auto request = c.source.request(earliest, today, hosts);
        ASSERT_TRUE(request) << c.source;
        EXPECT_EQ(request->method, HttpMethod::get);
        EXPECT_EQ(request->url, c.url);
        EXPECT_EQ(request->headers.value("Accept"), "application/json");
        EXPECT_EQ(request->headers.size(), 1u);
        EXPECT_EQ(request->timeout, std::chrono::seconds(16));
        // Without its host a source is never asked.
        EXPECT_FALSE(c.source.request(earliest, today, Source::Hosts{})) << c.source;
    }
}

TEST(PortfolioHistorySources, ArchiveTakesExactUnitsOfItsYearInRange)
{
    const std::string body = testing::fixture("days-1404.json");
    // 2025-06-03 up to, not including, 2025-06-06. Of the two rows of 06-05 the
    // first in the file counts; "toman" is not "IRT" here; 06-03 lacks cells.
    EXPECT_EQ(Source::archive(1404).decode(body, 20242, 20245),
              series({{"USD", {{20244, "82100"}}}, {"BTC", {{20244, "103900"}}}, {"GOLD18K", {{20244, "7210000"}}},
                      {"XAU", {{20244, "3370.4"}}}}));
    // The file states its own year, and a mismatch with the year asked for discards all of it.
    EXPECT_TRUE(Source::archive(1403).decode(body, 20242, 20245).empty());
    EXPECT_TRUE(Source::archive(1404).decode("{", 20242, 20245).empty());

    // 2025-03-20 is the last day of 1403: an archive of 1404 that carries it is not believed for it.
    const char* straddling = R"({"year": 1404, "instruments": [{"slug": "dollar", "unit": "IRT"}],
        "days": {"a": ["2025-03-20", [90000]], "b": ["2025-03-21", [91000]]}})";
    EXPECT_EQ(Source::archive(1404).decode(straddling, 20160, 20170), series({{"USD", {{20168, "91000"}}}}));
}

TEST(PortfolioHistorySources, CandlesCountOnlyAtTheStartOfTheirDay)
{
    // Days 20242 to 20244 in range; 20245 is today.
    const char* wallex = R"({"s": "ok",
        "t": [1748822400, 1748908800, 1748995200, 1749000000, 1749081600, 1749168000],
        "c": [140, "150.5", null, 155, 0, 160]})";
    EXPECT_EQ(Source::candles(CryptoAsset::sol).decode(wallex, 20242, 20245),
              series({{"wallex-SOL", {{20242, "150.5"}}}}));

    // Nobitex's DAI day opens at 00:00 in Tehran, 20:30 UTC the day before.
    const char* nobitex = R"({"s": "ok", "t": [1748896200, 1748995200, 1749069000],
        "c": ["1.001", 1.002, 0.999]})";
    EXPECT_EQ(Source::candles(CryptoAsset::dai).decode(nobitex, 20242, 20245),
              series({{"nobitex-DAI", {{20242, "1.001"}, {20244, "0.999"}}}}));

    // Both lists must be present and equally long, or closes could slip to the wrong day. Times
    // must be plain integers: text, a decimal point or an exponent is refused even when the value
    // is whole.
    const char* unusable[] = {
        R"({"s": "no_data", "t": [1748908800], "c": [150]})",
        R"({"s": "ok", "t": [1748908800, 1748995200], "c": [150]})",
        R"({"s": "ok", "t": ["1748908800"], "c": [150]})",
        R"({"s": "ok", "t": [1748908800.0], "c": [150]})",
        R"({"s": "ok", "t": [1.7489088e9], "c": [150]})",
        R"({"s": "ok", "c": [150]})",
        R"([1, 2])",
    };
    for (const char* body : unusable)
        EXPECT_TRUE(Source::candles(CryptoAsset::sol).decode(body, 20242, 20245).empty()) << body;

    // Times beyond any date are skipped, not wrapped into one.
    const char* huge = R"({"s": "ok", "t": [120245767904200, -9223372036854775808, 9223372036854775807, 1748908800],
        "c": [1, 2, 3, "150.5"]})";
    // The range is far wider than elsewhere, so a time that wrapped into an ordinary day would
    // show up in the result.
    EXPECT_EQ(Source::candles(CryptoAsset::sol).decode(huge, 0, 30000), series({{"wallex-SOL", {{20242, "150.5"}}}}));
}

TEST(PortfolioHistorySources, WorldGoldIsCheckedStrictly)
{
    // Of the five points the first lies before the range, the third has slashes in its date, the
    // fourth has a close of zero and the last is today, which leaves 2025-06-03.
    const std::string good = R"({"symbol": "XAUUSD", "interval": "daily", "currency": "USD", "unit": "troy_oz",
        "points": [{"d": "2025-06-02", "c": 3300}, {"d": "2025-06-03", "c": 3310.5}, {"d": "2025/06/04", "c": 3320},
                   {"d": "2025-06-05", "c": 0}, {"d": "2025-06-06", "c": 3330}]})";
    EXPECT_EQ(Source::worldGold().decode(good, 20242, 20245), series({{"xaus", {{20242, "3310.5"}}}}));

    // Symbol and unit are compared exactly: "xauusd" in small letters is refused, and so is a body
    // without a unit.
    const std::string unusable[] = {
        R"({"symbol": "XAUUSD", "interval": "daily", "currency": "USD", "unit": "gram", "points": []})",
        R"({"symbol": "xauusd", "interval": "daily", "currency": "USD", "unit": "troy_oz", "points": [{"d": "2025-06-03", "c": 1}]})",
        R"({"symbol": "XAUUSD", "interval": "daily", "currency": "USD", "unit": "troy_oz", "points": [{"d": "2025-06-03"}]})",
        R"({"symbol": "XAUUSD", "interval": "daily", "currency": "USD", "points": [{"d": "2025-06-03", "c": 1}]})",
    };
    for (const std::string& body : unusable) EXPECT_TRUE(Source::worldGold().decode(body, 20242, 20245).empty()) << body;
}

} // namespace
} // namespace tirak
