/*
 * Tests the history value itself, without service or network: recording quotes under their local
 * day, building the rate table of a day, the JSON form, and the time zones that decide which day a
 * quote belongs to. Downloaded closes sit in `series` and recorded quotes in `observations`; rates
 * reads both and prefers the observation. Most tests are tables of cases around a fixed `now`,
 * noon UTC on Saturday 2026-01-10, and their limits are checked from both sides.
 */
#include "TirakCore/portfolio/MarketZones.h"
#include "TirakCore/portfolio/PortfolioHistory.h"

#include "PortfolioTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tirak {
namespace {

using namespace portfoliotest;
using namespace std::chrono_literals;
using Observations = std::map<std::string, PortfolioHistory::DailyObservations>;

// At this hour it is Saturday in Tehran, in New York and in UTC alike, so cases that test a zone
// need times of their own.
const Date now = at("2026-01-10T12:00:00Z");

// The day is given apart from the date, so a case can state which local day a quote's time should
// fall on.
struct Seen {
    std::string key;
    std::int64_t day;
    const char* value;
    Date date;
};

Observations observed(const std::vector<Seen>& entries)
{
    Observations result;
    for (const Seen& entry : entries) result[entry.key][entry.day] = {dec(entry.value), entry.date};
    return result;
}

// A quote whose time is that of its publication. Such quotes pass stricter tests than ordinary
// ones, as the bulletin cases below show.
ListedQuote published(std::string_view value, Date asOf)
{
    ListedQuote quote = listed(value, asOf);
    quote.publicationTime = true;
    return quote;
}

struct RecordCase {
    const char* name;
    std::vector<FiatRate> rows;
    ListedQuotes quotes;
    std::vector<Seen> expected; // the whole of `observations`; empty: nothing recorded
};

// Takes the row by value, so a case can alter one field of a helper's result in place and nothing
// is shared between cases.
FiatRate modified(FiatRate row, const std::function<void(FiatRate&)>& change)
{
    change(row);
    return row;
}

ListedQuote modified(ListedQuote quote, const std::function<void(ListedQuote&)>& change)
{
    change(quote);
    return quote;
}

// Each case records one snapshot into a fresh history and compares all observations, so a quote
// filed under an extra or a wrong day fails as well.
TEST(PortfolioHistoryRecord, FilesEachQuoteUnderItsLocalDay)
{
    const Date earlyMorning = at("2026-01-10T02:00:00Z"); // 21:00 on the 9th in New York
    // One instant serves two rules: it is already Saturday in Tehran but still Friday in UTC.
    // FOOLAD therefore lands on Saturday with a time, and on Friday when its quote is date-only.
    const Date tehranMidnight = at("2026-01-09T21:00:00Z"); // 00:30 on the 10th in Tehran
    // A quote may run up to 30 s ahead of the clock, and its day may lie at most 45 days back.
    // Cached or delayed dollars still count, but a dollar dated by publication does not, nor does
    // a Tehran share. XAG may be dated that way if it is no more than 1200 s old and not delayed.
    // A price of zero, an index or an unknown id is never filed.
    const RecordCase cases[] = {
        {"dollar on its Tehran date", {dollar("82000", tehranMidnight)}, {}, {{"USD", saturday, "82000", tehranMidnight}}},
        {"dollar dated by its publication", {modified(dollar("82000", now), [](FiatRate& r) { r.publicationTime = true; })}, {}, {}},
        {"dollar without a time of day", {modified(dollar("82000", now), [](FiatRate& r) { r.hasQuoteTime = false; })}, {}, {}},
        {"cached and delayed dollar still counts",
         {modified(dollar("82000", now), [](FiatRate& r) { r.cachedOnly = true; r.sourceDelayed = true; })}, {},
         {{"USD", saturday, "82000", now}}},
        {"dollar 30 s ahead", {dollar("82000", now + 30s)}, {}, {{"USD", saturday, "82000", now + 30s}}},
        {"dollar 40 s ahead", {dollar("82000", now + 40s)}, {}, {}},
        {"dollar of zero", {dollar("0", now)}, {}, {}},
        {"world share on its New York date", {}, {{"AAPL", listed("250.5", earlyMorning)}}, {{"AAPL", friday, "250.5", earlyMorning}}},
        {"dollar commodity on its UTC date", {}, {{"XAG", listed("31.2", earlyMorning)}}, {{"XAG", saturday, "31.2", earlyMorning}}},
        {"Tehran share on its Tehran date", {}, {{"IR-FOOLAD", listed("520", tehranMidnight)}},
         {{"IR-FOOLAD", saturday, "520", tehranMidnight}}},
        {"date-only quote on its UTC date", {},
         {{"IR-FOOLAD", modified(listed("520", tehranMidnight), [](ListedQuote& q) { q.dateOnly = true; })}},
         {{"IR-FOOLAD", friday, "520", tehranMidnight}}},
        {"index", {}, {{"IR-TEDPIX", listed("2500000", now)}}, {}},
        {"unknown id", {}, {{"NOPE", listed("1", now)}}, {}},
        {"quote of zero", {}, {{"IR-FOOLAD", listed("0", now)}}, {}},
        {"key kept as the snapshot writes it", {}, {{"aapl", listed("250", earlyMorning)}}, {{"aapl", friday, "250", earlyMorning}}},
        {"bulletin 1200 s old", {}, {{"XAG", published("31", now - 1200s)}}, {{"XAG", saturday, "31", now - 1200s}}},
        {"bulletin 1201 s old", {}, {{"XAG", published("31", now - 1201s)}}, {}},
        {"bulletin 31 s ahead", {}, {{"XAG", published("31", now + 31s)}}, {}},
        {"delayed bulletin", {},
         {{"XAG", modified(published("31", now), [](ListedQuote& q) { q.sourceDelayed = true; })}}, {}},
        {"Tehran share dated by publication", {}, {{"IR-FOOLAD", published("520", now - 10s)}}, {}},
        {"day older than 45 days", {dollar("82000", now - 46 * 24h)}, {}, {}},
        {"day 45 days back", {dollar("82000", now - 45 * 24h)}, {}, {{"USD", saturday - 45, "82000", now - 45 * 24h}}},
    };
    for (const RecordCase& c : cases) {
        PortfolioHistory history;
        const bool changed = history.record(snapshot(c.rows, c.quotes), now);
        // The return value tells the caller whether anything changed, so it must be false exactly
        // when the case expects nothing.
        EXPECT_EQ(changed, !c.expected.empty()) << c.name;
        // The optional must stay unset and not merely hold an empty map, because the two are
        // different values when histories are compared.
        if (c.expected.empty())
            EXPECT_FALSE(history.observations.has_value()) << c.name;
        else
            EXPECT_EQ(history.observations, observed(c.expected)) << c.name;
    }
}

// One observation is kept per key and local day, and the quote's own date decides which, not the
// order of arrival.
TEST(PortfolioHistoryRecord, LatestQuoteOfALocalDayWins)
{
    PortfolioHistory history;
    EXPECT_TRUE(history.record(snapshot({dollar("81000", now - 600s)}), now));
    EXPECT_TRUE(history.record(snapshot({dollar("81500", now - 300s)}), now));
    // A late-arriving older quote changes nothing.
    EXPECT_FALSE(history.record(snapshot({dollar("80000", now - 900s)}), now));
    EXPECT_EQ(history.observations, observed({{"USD", saturday, "81500", now - 300s}}));
    // An equal date overwrites.
    EXPECT_TRUE(history.record(snapshot({dollar("81600", now - 300s)}), now));
    EXPECT_EQ(history.observations, observed({{"USD", saturday, "81600", now - 300s}}));
    // A quote of the next Tehran day adds a day beside it.
    EXPECT_TRUE(history.record(snapshot({dollar("82000", at("2026-01-10T20:40:00Z"))}), now + 9h));
    EXPECT_EQ(history.observations->at("USD").size(), 2u);
}

// An empty snapshot still prunes, and pruning alone counts as a change. When the last day of a key
// goes, the key goes with it, so USD is absent afterwards and not left with an empty map.
TEST(PortfolioHistoryRecord, PrunesOldDaysEvenWhenNothingIsAdded)
{
    PortfolioHistory history;
    history.observations = observed({{"USD", saturday - 46, "70000", now - 46 * 24h},
                                     {"AAPL", saturday - 45, "240", now - 45 * 24h}});
    EXPECT_TRUE(history.record(FiatSnapshot::empty(), now));
    EXPECT_EQ(history.observations, observed({{"AAPL", saturday - 45, "240", now - 45 * 24h}}));

    // With nothing to prune either, the same call reports no change and does not create the
    // observations.
    PortfolioHistory emptyHistory;
    EXPECT_FALSE(emptyHistory.record(FiatSnapshot::empty(), now));
    EXPECT_FALSE(emptyHistory.observations.has_value());
}

// A history with something of everything on Saturday 2026-01-10 and gold on the Friday before.
PortfolioHistory sampleHistory()
{
    PortfolioHistory history;
    const auto put = [&](const char* key, std::int64_t day, const char* value) { history.series[key][day] = dec(value); };
    put("USD", saturday, "80000");
    put("EUR", saturday, "95000");
    put("USDT", saturday, "100000");
    put("BTC", saturday, "60000");
    put("wallex-BTC", saturday, "59000");
    put("wallex-SOL", saturday, "150");
    put("nobitex-DAI", saturday, "1.001");
    put("GOLD18K", saturday, "7000000");
    put("QUARTERCOIN", saturday, "25000000");
    put("XAU", saturday - 1, "2650");
    put("xaus", saturday - 1, "2660");
    put("XAG", saturday, "31");
    put("IR-FOOLAD", saturday, "500");
    put("IR-TEDPIX", saturday, "2500000");
    history.observations = observed({{"USD", saturday, "81000", now},
                                     {"AAPL", saturday, "250", now},
                                     {"IR-FOOLAD", saturday, "520", now}});
    return history;
}

TEST(PortfolioHistoryRates, BuildsTheTableOfOneDay)
{
    // Coins are stored in tether and turned into toman with the day's tether price of 100000: BTC
    // 60000 * 100000 = 6000000000, SOL 150 * 100000 = 15000000, DAI 1.001 * 100000 = 100100. The
    // index IR-TEDPIX has a close but is no price, so it is missing from the table.
    PortfolioRates expected;
    expected.toman = {
        {usd, dec("81000")}, // the observation wins over the archive
        {MarketInstrument::fiat(FiatCurrency::eur), dec("95000")},
        {MarketInstrument::crypto(CryptoAsset::usdt), dec("100000")},
        {MarketInstrument::crypto(CryptoAsset::btc), dec("6000000000")}, // the archive wins over the candles
        {MarketInstrument::crypto(CryptoAsset::sol), dec("15000000")},
        {MarketInstrument::crypto(CryptoAsset::dai), dec("100100")},
        {MarketInstrument::metal(MetalAsset::gold18k), dec("7000000")},
        {MarketInstrument::metal(MetalAsset::quarterCoin), dec("25000000")},
        {item("IR-FOOLAD"), dec("520")},
    };
    // Instruments quoted in dollars stay in dollars in a table of their own; world gold is kept
    // apart from them as a price per ounce.
    expected.listedUSD = {{item("AAPL"), dec("250")}, {item("XAG"), dec("31")}};
    expected.goldUSDPerOunce = dec("2660"); // Saturday takes Friday's close, "xaus" first
    EXPECT_EQ(sampleHistory().rates(PortfolioDay{saturday}), expected);
}

// Without a tether price no coin can be turned into toman, so all of them are left out instead of
// being valued through the dollar. Other instruments are unaffected.
TEST(PortfolioHistoryRates, CoinsNeedTether)
{
    PortfolioHistory history = sampleHistory();
    history.series.erase("USDT");
    const PortfolioRates rates = history.rates(PortfolioDay{saturday});
    for (const CryptoAsset asset : CryptoAsset::allCases())
        EXPECT_FALSE(rates.toman.contains(MarketInstrument::crypto(asset))) << asset;
    EXPECT_EQ(rates.toman.at(usd), dec("81000"));
}

// Only Saturday and Sunday may borrow Friday's close. Monday without a close has none, and a day
// never takes one from a later day, as the Thursday case shows.
TEST(PortfolioHistoryRates, WorldGoldFallsBackToFridayAtWeekends)
{
    struct Case {
        const char* name;
        std::map<std::int64_t, const char*> xaus;
        std::map<std::int64_t, const char*> archive;
        std::int64_t day;
        std::optional<const char*> expected;
    };
    // For each day "xaus" is tried before the archive, but the day itself comes first: on Sunday
    // the archive's own 2670 beats Friday's 2660 from "xaus".
    const Case cases[] = {
        {"its own close", {{friday, "2660"}}, {{friday, "2650"}}, friday, "2660"},
        {"the archive's when the history lacks it", {}, {{friday, "2650"}}, friday, "2650"},
        {"Saturday", {{friday, "2660"}}, {}, saturday, "2660"},
        {"Sunday from the archive", {}, {{friday, "2650"}}, sunday, "2650"},
        {"Sunday with a close of its own", {{friday, "2660"}}, {{sunday, "2670"}}, sunday, "2670"},
        {"Monday", {{friday, "2660"}}, {}, monday, std::nullopt},
        {"Thursday", {{friday, "2660"}}, {}, friday - 1, std::nullopt},
    };
    for (const Case& c : cases) {
        PortfolioHistory history;
        for (const auto& [day, value] : c.xaus) history.series["xaus"][day] = dec(value);
        for (const auto& [day, value] : c.archive) history.series["XAU"][day] = dec(value);
        const auto gold = history.rates(PortfolioDay{c.day}).goldUSDPerOunce;
        // Turned into an optional decimal first, so that a case without an expected close is
        // compared with an unset value.
        EXPECT_EQ(gold, c.expected ? std::optional<Decimal>(dec(*c.expected)) : std::nullopt) << c.name;
    }
}

TEST(PortfolioHistoryCoding, ReadsBackEqual)
{
    PortfolioHistory history = sampleHistory();
    // The quarter of a second makes sure that encoding does not cut times to whole seconds.
    history.checked = {{"xaus", now - 3600s}, {"nerkhara-catalog-4-1404", at("2026-01-10T09:15:30.25Z")}};
    const auto decoded = PortfolioHistory::decode(history.encode());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, history);

    const std::string bare = PortfolioHistory::empty().encode();
    // The exact text matters here: absent observations are left out altogether, not written as
    // null or as an empty object.
    EXPECT_EQ(bare, R"({"series":{},"checked":{}})");
    EXPECT_EQ(PortfolioHistory::decode(bare), PortfolioHistory::empty());
}

TEST(PortfolioHistoryCoding, ReadsTheFileForm)
{
    // Fixes the format independently of encode: the order of keys is free, an unknown key is
    // ignored, days are integers written as text and may be negative, and dates are seconds that
    // may have a fraction.
    const auto decoded = PortfolioHistory::decode(
        R"({"checked":{"xaus":789739200.5},"extra":1,"series":{"USD":{"20463":82150.5,"-3":1}},)"
        R"("observations":{"AAPL":{"20462":{"date":789700000,"value":250.25}}}})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->series.at("USD").at(20463), dec("82150.5"));
    EXPECT_EQ(decoded->series.at("USD").at(-3), dec("1"));
    EXPECT_EQ(decoded->checked.at("xaus"), dateFromSecondsSinceReferenceDate(789739200.5));
    EXPECT_EQ(decoded->observations->at("AAPL").at(20462),
              (PortfolioHistory::Observation{dec("250.25"), dateFromSecondsSinceReferenceDate(789700000)}));
}

// A single bad entry refuses the whole file instead of being skipped, and the service then sets
// that file aside and starts empty. The rules are stricter than for downloads: a close written as
// text, such as "82000", is accepted from a candle source but not here.
TEST(PortfolioHistoryCoding, RefusesAnIncompleteFile)
{
    // In turn: a missing part, day keys that are no integers, a close and a time given as text, an
    // observation without its date or its value, a list in place of an object, and no JSON at all.
    const char* bodies[] = {
        R"({"checked":{}})",
        R"({"series":{}})",
        R"({"series":{"USD":{"day-1":1}},"checked":{}})",
        R"({"series":{"USD":{"1.5":1}},"checked":{}})",
        R"({"series":{"USD":{"1":"82000"}},"checked":{}})",
        R"({"series":{},"checked":{"xaus":"yesterday"}})",
        R"({"series":{},"checked":{},"observations":{"USD":{"1":{"value":1}}}})",
        R"({"series":{},"checked":{},"observations":{"USD":{"1":{"date":1}}}})",
        R"({"series":[],"checked":{}})",
        "not json",
    };
    for (const char* body : bodies) EXPECT_FALSE(PortfolioHistory::decode(body)) << body;
}

TEST(MarketZones, TehranAndNewYorkDays)
{
    EXPECT_EQ(MarketZones::tehran().id, "Asia/Tehran");
    EXPECT_EQ(MarketZones::newYork().id, "America/New_York");
    // Tehran is 3 h 30 min ahead of UTC, so 20:29:59 is the last second of Saturday there and
    // 20:30:00 the first of Sunday.
    EXPECT_EQ(MarketZones::localDayNumber(at("2026-01-10T20:29:59Z"), MarketZones::tehran()), saturday);
    EXPECT_EQ(MarketZones::localDayNumber(at("2026-01-10T20:30:00Z"), MarketZones::tehran()), sunday);
    // In winter New York is five hours behind, so this is 23:59:59 on Friday.
    EXPECT_EQ(MarketZones::localDayNumber(at("2026-01-10T04:59:59Z"), MarketZones::newYork()), friday);
    // Summer time in New York: four hours behind.
    EXPECT_EQ(MarketZones::secondsFromGMT(MarketZones::newYork(), at("2025-07-01T12:00:00Z")), -4 * 3600);
}

// A zone name the system does not know must still give usable days. The result carries the
// fallback's id, and its offset is 3.5 * 3600 = 12600 s, so the day changes at 20:30 UTC just as
// with the real Tehran zone.
TEST(MarketZones, UnknownZoneFallsBackToAFixedOffset)
{
    const TimeZoneID zone = MarketZones::resolved("Asia/Nowhere", "GMT+03:30");
    EXPECT_EQ(zone.id, "GMT+03:30");
    EXPECT_EQ(MarketZones::secondsFromGMT(zone, now), 12600);
    EXPECT_EQ(MarketZones::localDayNumber(at("2026-01-10T20:30:00Z"), zone), sunday);
}

} // namespace
} // namespace tirak
