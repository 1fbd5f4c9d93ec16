/*
 * Checks how documents from the rate sources turn into currency rows, metal rows, a dollar
 * reference, per-dollar units and gold quotes. The feeds work in two stages: decode() refuses a
 * document whose required keys are missing or mistyped, and the accessors of the decoded feed then
 * drop what they can't use, so a feed may decode well and still give no row or quote. Fixture
 * tests compare whole documents with an expected list, while the others run small inline documents
 * through tables of cases and print the case's text or name when it fails. Instants are mostly
 * written as seconds since 2001, close to the shared `noon`.
 */
#include "TirakCore/rates/GlobalCurrencyRates.h"
#include "TirakCore/rates/GoldSpotFeed.h"
#include "TirakCore/rates/MarketTime.h"
#include "TirakCore/rates/NerkhAraFeed.h"
#include "TirakCore/rates/TehranMarketFeed.h"
#include "TirakCore/rates/tests/RateTestSupport.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace ratetest;

// Reads the array under `key` with the type's own fromJson, so the expected files use the same
// JSON form as the rows themselves. The key has to be present, because the result of member() is
// dereferenced at once.
template <class T, class Read>
std::vector<T> expectedList(const Json& expected, std::string_view key, Read read)
{
    std::vector<T> list;
    for (const Json& element : *member(expected, key)) {
        auto value = read(element);
        // An unreadable element is reported with its text and left out. EXPECT is needed here,
        // since a fatal ASSERT returns void and can't stand in a function that returns a list.
        EXPECT_TRUE(value) << dumpJson(element);
        if (value) list.push_back(std::move(*value));
    }
    return list;
}

TEST(NerkhAraFeed, FixtureGivesItsRowsMetalsAndDollarReference)
{
    const auto feed = NerkhAraFeed::decode(fixture("nerkhara-rates.json"));
    ASSERT_TRUE(feed);
    const Json expected = *parseJson(fixture("nerkhara-rates-expected.json"));
    // Vectors compare element by element, so the order of the rows counts as well as their
    // content.
    EXPECT_EQ(feed->rows(), expectedList<FiatRate>(expected, "rows", FiatRate::fromJson));
    EXPECT_EQ(feed->metals(), expectedList<MetalRate>(expected, "metals", MetalRate::fromJson));
    EXPECT_EQ(feed->dollarReference(), decimalValue(member(expected, "dollarReference")));
}

TEST(NerkhAraFeed, DocumentFailsOnlyOnItsRequiredKeys)
{
    // In turn: no generated_utc, no stale, stale as text, no fiat, fiat as an object, a numeric
    // generated_utc, an array at the root, and a text cut off before its last brace.
    const char* const failing[] = {
        R"({"stale":false,"fiat":[],"gold":[]})",
        R"({"generated_utc":"2026-01-10T11:58:00","fiat":[],"gold":[]})",
        R"({"generated_utc":"2026-01-10T11:58:00","stale":"no","fiat":[],"gold":[]})",
        R"({"generated_utc":"2026-01-10T11:58:00","stale":false,"gold":[]})",
        R"({"generated_utc":"2026-01-10T11:58:00","stale":false,"fiat":{},"gold":[]})",
        R"({"generated_utc":1,"stale":false,"fiat":[],"gold":[]})",
        R"([])",
        R"({"generated_utc":"2026-01-10T11:58:00","stale":false,"fiat":[],"gold":[])",
    };
    for (const char* text : failing) EXPECT_EQ(NerkhAraFeed::decode(text), std::nullopt) << text;

    // Faults below the required keys cost only the part they sit in. The euro row is dropped for
    // the number in its sources; a euro row with just a code and a price is kept in
    // DelayedDocumentMarksEveryRow.
    const auto lenient = NerkhAraFeed::decode(
        R"({"generated_utc":"2026-01-10T11:58:00","stale":false,"usd":"n/a","fiat":[{"code":"EUR","price":1,"sources":[1]}],"gold":[null]})");
    ASSERT_TRUE(lenient);
    EXPECT_TRUE(lenient->rows().empty());
    EXPECT_TRUE(lenient->metals().empty());
    EXPECT_EQ(lenient->dollarReference(), std::nullopt);
}

// The dollar gives two separate things: rows for the list, which need the quote's own time, and a
// reference price, which needs neither a time nor a venue but must not be delayed.
TEST(NerkhAraFeed, DollarRules)
{
    struct Case {
        const char* name;
        const char* document;
        std::size_t dollarRows;
        std::optional<const char*> venue;
        std::optional<const char*> reference;
    };
    // Each case that expects a row has "x" as its generated_utc, so the row's time can only come
    // from the dollar's own timestamp_utc. In the venue case just "tehran" has both a name and a
    // price: it gives one row under the upper-case TEHRAN, while the reference stays the quote's
    // 105000 and not the venue's 1.
    const Case cases[] = {
        {"no own time: no dollar row, still a reference",
         R"({"generated_utc":"2026-01-10T11:58:00","stale":false,"usd":{"price":105000},"fiat":[],"gold":[]})", 0,
         std::nullopt, "105000"},
        {"venues of the example: only the named one with a price",
         R"({"generated_utc":"x","stale":false,"usd":{"price":105000,"change_pct":1,"timestamp_utc":"2026-01-10T11:57:30","sources":[{"source":"tehran","price":1},{"source":"","price":2},{"price":3}]},"fiat":[],"gold":[]})",
         1, "TEHRAN", "105000"},
        {"no usable venue: the quote itself",
         R"({"generated_utc":"x","stale":false,"usd":{"price":105000,"timestamp_utc":"2026-01-10T11:57:30Z","sources":[]},"fiat":[],"gold":[]})",
         1, std::nullopt, "105000"},
        {"a delayed document has no reference",
         R"({"generated_utc":"x","stale":true,"usd":{"price":105000,"timestamp_utc":"2026-01-10T11:57:30Z"},"fiat":[],"gold":[]})",
         1, std::nullopt, std::nullopt},
        {"a delayed dollar quote has no reference",
         R"({"generated_utc":"x","stale":false,"usd":{"price":105000,"stale":true,"timestamp_utc":"2026-01-10T11:57:30Z"},"fiat":[],"gold":[]})",
         1, std::nullopt, std::nullopt},
        {"a dollar in another currency is nothing",
         R"({"generated_utc":"x","stale":false,"usd":{"price":1.1,"vs":"EUR","timestamp_utc":"2026-01-10T11:57:30Z"},"fiat":[],"gold":[]})",
         0, std::nullopt, std::nullopt},
        {"a null dollar", R"({"generated_utc":"x","stale":false,"usd":null,"fiat":[],"gold":[]})", 0, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto feed = NerkhAraFeed::decode(c.document);
        ASSERT_TRUE(feed) << c.name;
        const auto rows = feed->rows();
        // Fatal, so that rows[0] below is read only when the count is the expected one.
        ASSERT_EQ(rows.size(), c.dollarRows) << c.name;
        if (!rows.empty()) {
            EXPECT_EQ(rows[0].currency, FiatCurrency::usd) << c.name;
            EXPECT_EQ(rows[0].venue, c.venue ? std::optional<std::string>(*c.venue) : std::nullopt) << c.name;
            EXPECT_EQ(rows[0].publicationTime, std::nullopt) << c.name;
            // 150 seconds before noon: 789739200 - 150 = 789739050, which is 11:57:30 UTC.
            EXPECT_EQ(rows[0].asOf, at2001(789739050)) << c.name;
            // The change_pct of 1 belongs to the quote as a whole and must not be passed on to a
            // venue's row.
            if (c.venue) {
                EXPECT_EQ(rows[0].changePercent, std::nullopt) << c.name;
            }
        }
        EXPECT_EQ(feed->dollarReference(), c.reference ? std::optional<Decimal>(dec(*c.reference)) : std::nullopt)
            << c.name;
    }
}

TEST(NerkhAraFeed, DelayedDocumentMarksEveryRow)
{
    // The document's flag wins over the row's own: the euro says "stale":false and still comes out
    // delayed, and the gold row, which says nothing, does too. Neither row has a time of its own,
    // yet both are kept.
    const auto feed = NerkhAraFeed::decode(
        R"({"generated_utc":"2026-01-10T11:58:00","stale":true,"fiat":[{"code":"EUR","price":1,"stale":false}],"gold":[{"symbol":"GOLD18K_G","price":2,"vs":"IRT"}]})");
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->rows().size(), 1u);
    EXPECT_EQ(feed->rows()[0].sourceDelayed, true);
    ASSERT_EQ(feed->metals().size(), 1u);
    EXPECT_EQ(feed->metals()[0].sourceDelayed, true);
}

TEST(NerkhAraFeed, TimeTexts)
{
    // A text without a zone counts as UTC. The date and the time must be joined by "T"; a space is
    // refused.
    EXPECT_EQ(nerkhAraTime("2025-06-01T08:30:15"), nerkhAraTime("2025-06-01T08:30:15Z"));
    EXPECT_EQ(nerkhAraTime("2025-06-01T08:30:15Z"), marketISO8601Date("2025-06-01T08:30:15Z"));
    EXPECT_EQ(*nerkhAraTime("2025-06-01T08:30:15.250Z") - *nerkhAraTime("2025-06-01T08:30:15Z"),
              std::chrono::milliseconds(250));
    EXPECT_EQ(nerkhAraTime("2025-06-01 08:30:15"), std::nullopt);
    // A text with its own offset keeps it.
    EXPECT_EQ(nerkhAraTime("2025-06-01T08:30:15+03:30"), nerkhAraTime("2025-06-01T05:00:15Z"));
    // An offset west of Greenwich is added to reach UTC, 08:30:15.5 + 4:00 = 12:30:15.5, and the
    // fraction survives the shift.
    EXPECT_EQ(nerkhAraTime("2025-06-01T08:30:15.5-04:00"), nerkhAraTime("2025-06-01T12:30:15.5Z"));
    EXPECT_EQ(nerkhAraTime(""), std::nullopt);
}

TEST(NerkhAraFeed, QuoteTimeWithAnOffset)
{
    // 15:27:30 less 3:30 is 11:57:30 UTC. The key's name says UTC, but an offset in the text still
    // decides.
    const auto feed = NerkhAraFeed::decode(
        R"({"generated_utc":"2026-01-10T11:58:00","stale":false,"fiat":[{"code":"EUR","price":123000,"vs":"IRT","timestamp_utc":"2026-01-10T15:27:30+03:30"}],"gold":[]})");
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->rows().size(), 1u);
    EXPECT_EQ(feed->rows()[0].asOf, marketISO8601Date("2026-01-10T11:57:30Z"));
}

TEST(TehranMarketFeed, FixtureGivesItsRowsAndMetals)
{
    const auto feed = TehranMarketFeed::decode(fixture("nerkhsanj-live.json"));
    ASSERT_TRUE(feed);
    const Json expected = *parseJson(fixture("nerkhsanj-live-expected.json"));
    EXPECT_EQ(feed->rows(), expectedList<FiatRate>(expected, "rows", FiatRate::fromJson));
    EXPECT_EQ(feed->metals(), expectedList<MetalRate>(expected, "metals", MetalRate::fromJson));
}

// A board gives a Persian calendar date and a Tehran wall time. With a null or blank time the row
// is dated at the start of the day and hasQuoteTime is false; "00:00" gives the same instant but
// counts as a quoted time.
TEST(TehranMarketFeed, BoardTimes)
{
    struct Case {
        const char* date;
        const char* time; // JSON value
        std::optional<double> expected; // seconds since 2001
        bool hasTime;
    };
    // 20 Dey 1404 starts at 20:30 UTC the day before.
    const double dayStart = 789683400;
    // Single digits and outer spaces are accepted, so " 9:5 " is 09:05, or 32700 seconds into the
    // day. A time that is present but malformed or out of range is refused outright and does not
    // fall back to the start of the day.
    const Case cases[] = {
        {"1404/10/20", R"("15:27")", 789739020, true},
        {"1404/10/20", R"(" 9:5 ")", dayStart + 9 * 3600 + 300, true},
        {"1404/10/20", "null", dayStart, false},
        {"1404/10/20", R"("   ")", dayStart, false},
        {"1404/10/20", R"("00:00")", dayStart, true},
        {"1404/10/20", R"("24:00")", std::nullopt, false},
        {"1404/10/20", R"("9:5:0")", std::nullopt, false},
        {"1404/10/20", R"("9")", std::nullopt, false},
        {"1404/10/20", R"("9:60")", std::nullopt, false},
        {"1404/10/20", R"("a:10")", std::nullopt, false},
        {"1404/12/30", R"("10:00")", std::nullopt, false}, // 1404 is not a leap year
        {"1404/10", R"("10:00")", std::nullopt, false},
        {"1404//20", R"("10:00")", std::nullopt, false},
        {"1404/10/20/1", R"("10:00")", std::nullopt, false},
        // Tehran kept summer time until 2022: 1 Farvardin 1400 was still at +03:30 …
        {"1400/01/01", R"("12:00")", 638008200, true},
        // … and its midnight into 2 Farvardin was skipped: the day starts at 01:00 +04:30,
        // and a skipped wall time becomes the first that exists.
        {"1400/01/02", "null", 638051400, false},
        {"1400/01/02", R"("00:30")", 638051400, true},
        {"1400/01/02", R"("01:30")", 638051400 + 1800, true},
    };
    for (const Case& c : cases) {
        // The time is spliced in as raw JSON, so a case brings its own quotes and null can be a
        // real null.
        const std::string document = std::string(R"({"date":")") + c.date + R"(","time":)" + c.time + R"(,"rates":{"dollar":1}})";
        const auto feed = TehranMarketFeed::decode(document);
        ASSERT_TRUE(feed) << document;
        const auto time = feed->timestamp();
        // Without a readable time the board still decodes, but its dollar gives no row: a price
        // that can't be dated is not shown as a rate.
        if (!c.expected) {
            EXPECT_EQ(time, std::nullopt) << document;
            EXPECT_TRUE(feed->rows().empty()) << document;
            continue;
        }
        ASSERT_TRUE(time) << document;
        EXPECT_EQ(secondsSinceReferenceDate(time->date), *c.expected) << document;
        EXPECT_EQ(time->hasTime, c.hasTime) << document;
        ASSERT_EQ(feed->rows().size(), 1u) << document;
        EXPECT_EQ(feed->rows()[0].hasQuoteTime, c.hasTime) << document;
    }
}

TEST(TehranMarketFeed, DocumentFailsOnlyOnItsRequiredKeys)
{
    // The time key must be there even though its value may be null, as the passing documents below
    // show. A change of the wrong type fails the document, while a null one does not.
    const char* const failing[] = {
        R"({"time":"10:00","rates":{}})",
        R"({"date":14041020,"time":"10:00","rates":{}})",
        R"({"date":"1404/10/20","rates":{}})",
        R"({"date":"1404/10/20","time":1000,"rates":{}})",
        R"({"date":"1404/10/20","time":"10:00"})",
        R"({"date":"1404/10/20","time":"10:00","rates":[]})",
        R"({"date":"1404/10/20","time":"10:00","rates":{},"change":[]})",
    };
    for (const char* text : failing) EXPECT_EQ(TehranMarketFeed::decode(text), std::nullopt) << text;

    // The optional usd and ounce may have any of these wrong types, and a date that can't be read
    // is no matter for decode(): it shows only when timestamp() is asked for.
    const char* const passing[] = {
        R"({"date":"1404/10/20","time":"10:00","rates":{},"change":null,"usd":[1],"ounce":"4100"})",
        R"({"date":"bad","time":null,"rates":{"dollar":"1"}})",
    };
    for (const char* text : passing) EXPECT_TRUE(TehranMarketFeed::decode(text)) << text;
}

TEST(TehranMarketFeed, OunceSources)
{
    struct Case {
        const char* extra;
        std::optional<const char*> ounce;
    };
    // The ounce inside usd comes first, but only as a number above zero; otherwise the top-level
    // ounce is tried under the same rule. So 0, the text "3310" and a usd that is no object all
    // lead to 3300, and -1 with 0 leads to nothing.
    const Case cases[] = {
        {R"("usd":{"ounce":0},"ounce":3300)", "3300"},
        {R"("usd":{"ounce":3310},"ounce":3300)", "3310"},
        {R"("usd":{"ounce":"3310"},"ounce":3300)", "3300"},
        {R"("usd":7,"ounce":3300)", "3300"},
        {R"("usd":{"ounce":-1},"ounce":0)", std::nullopt},
        {R"("usd":{})", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string document = std::string(R"({"date":"1404/10/20","time":"15:27","rates":{},)") + c.extra + "}";
        const auto feed = TehranMarketFeed::decode(document);
        ASSERT_TRUE(feed) << document;
        EXPECT_EQ(feed->ounce, c.ounce ? std::optional<Decimal>(dec(*c.ounce)) : std::nullopt) << document;
        // The rates are empty here, so the world ounce is the one metal that can appear.
        const auto metals = feed->metals();
        EXPECT_EQ(metals.size(), c.ounce ? 1u : 0u) << document;
    }
}

TEST(GlobalCurrencyRates, LookupByAgeAndCode)
{
    const auto table = GlobalCurrencyRates::decode(fixture("currency-table.json"));
    ASSERT_TRUE(table);
    const Date tableDay = at2001(789609600); // 2026-01-09 00:00 UTC
    struct Case {
        const char* name;
        FiatCurrency currency;
        Date at;
        std::optional<const char*> units;
    };
    // Age is counted in whole UTC days from the table's date: 7 days and 86399 seconds is still
    // day seven and accepted, one second more is day eight and refused. A moment before the
    // table's day gets nothing either.
    const Case cases[] = {
        {"same day", FiatCurrency::eur, tableDay, "0.8537"},
        {"TRY under its lower-case code", FiatCurrency::tryLira, noon, "42.85"},
        {"seven days later", FiatCurrency::eur, tableDay + seconds(7 * 86400 + 86399), "0.8537"},
        {"eight days later", FiatCurrency::eur, tableDay + seconds(8 * 86400), std::nullopt},
        {"the day before the table", FiatCurrency::eur, tableDay - seconds(1), std::nullopt},
        {"missing entry", FiatCurrency::kwd, noon, std::nullopt},
        {"negative entry", FiatCurrency::gbp, noon, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table->unitPerDollar(c.currency, c.at), c.units ? std::optional<Decimal>(dec(*c.units)) : std::nullopt)
            << c.name;

    // Noon is well inside the table's window and the euro entry is there, so only the month
    // without its leading zero can cause the refusal.
    GlobalCurrencyRates badDate = *table;
    badDate.date = "2026-1-09";
    EXPECT_EQ(badDate.unitPerDollar(FiatCurrency::eur, noon), std::nullopt);

    // Unlike a bad row in a NerkhAra document, one entry given as text makes the whole table fail.
    EXPECT_EQ(GlobalCurrencyRates::decode(R"({"date":"2026-01-09","usd":{"eur":"0.85"}})"), std::nullopt);
    EXPECT_EQ(GlobalCurrencyRates::decode(R"({"usd":{"eur":0.85}})"), std::nullopt);
    EXPECT_EQ(GlobalCurrencyRates::decode(R"({"date":"2026-01-09","usd":[]})"), std::nullopt);
}

TEST(GoldSpotFeed, AnswerWithoutACurrencyIsInDollars)
{
    // The real service leaves "currency" out, and may give its time with an offset.
    const auto feed = GoldSpotFeed::decode(fixture("gold-spot-without-currency.json"));
    ASSERT_TRUE(feed);
    // The missing currency is filled in as USD while decoding, so quote() can go on to demand
    // dollars.
    EXPECT_EQ(feed->currency, "USD");
    EXPECT_EQ(feed->quote(), spotOunce("4125.3", at2001(789739150.5)));
    const auto withNull =
        GoldSpotFeed::decode(R"({"symbol":"XAU","price":4000,"currency":null,"updatedAt":"2026-01-10T11:59:10Z"})");
    ASSERT_TRUE(withNull);
    EXPECT_TRUE(withNull->quote());
}

TEST(GoldSpotFeed, TimeWithAHugeFractionIsRefusedCheaply)
{
    // Once a stack overflow: the timestamp reader recursed once per digit.
    const std::string time = "2026-01-10T11:59:10." + std::string(30'000, '1') + "Z";
    // The feed keeps updatedAt as text, and it is read only by quote(). Decoding therefore
    // succeeds and the refusal appears one step later.
    const auto feed = GoldSpotFeed::decode(R"({"symbol":"XAU","price":4000,"currency":"USD","updatedAt":")" + time + R"("})");
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->quote(), std::nullopt);
    // The euro row has no time of its own and depends on generated_utc, so the unreadable document
    // time leaves it undated and it is dropped.
    const auto nerkhAra = NerkhAraFeed::decode(R"({"generated_utc":")" + time
                                               + R"(","stale":false,"fiat":[{"code":"EUR","price":1,"vs":"IRT"}],"gold":[]})");
    ASSERT_TRUE(nerkhAra);
    EXPECT_TRUE(nerkhAra->rows().empty());
}

// The cache stores the quote time as seconds since 2001 in a double; what it accepts must read back.
TEST(GoldSpotFeed, QuoteTimesBefore2001AreRefusedAndAcceptedOnesReadBackFromTheCache)
{
    const auto quoteAt = [](const std::string& time) {
        const auto feed = GoldSpotFeed::decode(R"({"symbol":"XAU","price":4000,"updatedAt":")" + time + R"("})");
        return feed ? feed->quote() : std::nullopt;
    };
    // At the first four dates, neighbouring doubles lie more than a microsecond apart, about 1.9
    // microseconds in 1600 and 1700 and 7.6 in 274, so the fraction could not read back exactly.
    // The last text sits one microsecond before the limit.
    for (const char* time : {"0274-03-01T10:00:00.123451Z", "1013-07-09T00:00:00.123451Z", "1600-01-01T00:00:00.123451Z",
                             "1700-12-31T23:59:59.123451Z", "2000-12-31T23:59:59.999999Z"})
        EXPECT_EQ(quoteAt(time), std::nullopt) << time;
    // The limit itself, 0 seconds, is accepted. In 2060 the count is near 1.9 billion and doubles
    // are about 0.24 microseconds apart, still fine enough for the last digit.
    for (const char* time : {"2001-01-01T00:00:00Z", "2026-01-10T11:59:10.123451Z", "2060-06-30T12:00:00.999999Z"}) {
        const auto quote = quoteAt(time);
        ASSERT_TRUE(quote) << time;
        EXPECT_EQ(MetalRate::fromJson(quote->toJson()), quote) << time;
    }
}

TEST(GoldSpotFeed, Quote)
{
    const auto feed = GoldSpotFeed::decode(fixture("gold-spot.json"));
    ASSERT_TRUE(feed);
    const auto quote = feed->quote();
    ASSERT_TRUE(quote);
    MetalRate expected = spotOunce("4125.3", at2001(789739150.5));
    EXPECT_EQ(*quote, expected);
    // The quote is from 11:59:10.5, so it is 49.5 seconds old at noon.
    EXPECT_FALSE(quote->isStale(noon));

    struct Case {
        const char* name;
        GoldSpotFeed feed;
    };
    // These feeds are built directly, without decode(), to show that quote() itself checks the
    // symbol, the currency, the price and the zone. A time without a zone is refused here, while
    // NerkhAra's reader takes it as UTC.
    const Case refused[] = {
        {"silver", {"XAG", dec("50"), "USD", "2026-01-10T11:59:10Z"}},
        {"another currency", {"XAU", dec("4000"), "EUR", "2026-01-10T11:59:10Z"}},
        {"price 0", {"XAU", dec("0"), "USD", "2026-01-10T11:59:10Z"}},
        {"time without a zone", {"XAU", dec("4000"), "USD", "2026-01-10T11:59:10"}},
    };
    for (const Case& c : refused) EXPECT_EQ(c.feed.quote(), std::nullopt) << c.name;
    // Here decode() itself refuses: no updatedAt, a currency that is a number where missing or
    // null would pass, and a price given as text.
    EXPECT_EQ(GoldSpotFeed::decode(R"({"symbol":"XAU","price":4000,"currency":"USD"})"), std::nullopt);
    EXPECT_EQ(GoldSpotFeed::decode(R"({"symbol":"XAU","price":4000,"currency":1,"updatedAt":"2026-01-10T11:59:10Z"})"),
              std::nullopt);
    EXPECT_EQ(GoldSpotFeed::decode(R"({"symbol":"XAU","price":"4000","currency":"USD","updatedAt":"x"})"), std::nullopt);
}

} // namespace
} // namespace tirak
