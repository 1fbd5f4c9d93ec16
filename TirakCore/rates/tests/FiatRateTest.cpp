/*
 * Checks how a stored exchange rate ages, names its source, prints itself and survives JSON, then
 * applies the same venue and coding rules to an observation and the arrow format to an hourly
 * move. Most of the FiatRate tests start from one row built by freshRate and alter the fields
 * under test. Times are passed in explicitly, so the results do not depend on the clock. The one
 * piece of shared state is the current Configuration, which the URL test replaces and puts back.
 */
#include "TirakCore/market/MarketInk.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/rates/FiatObservation.h"
#include "TirakCore/rates/FiatRate.h"
#include "TirakCore/rates/HourlyFiatMove.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tirak {
namespace {

using std::chrono::milliseconds;

// 2026-01-10 12:00:00 UTC.
const Date quoted = dateFromSecondsSinceReferenceDate(789739200);

// Sets hasQuoteTime because a row without it is stale even at its own quote time, which would hide
// the age limits under test. An empty source is allowed and gives a row that names none.
FiatRate freshRate(std::optional<LocalRateSource> source)
{
    FiatRate rate{FiatCurrency::eur, Decimal(112500), quoted};
    rate.hasQuoteTime = true;
    rate.localSource = source;
    return rate;
}

TEST(FiatRate, StalenessAtTheBoundariesOfEachSource)
{
    struct Case {
        const char* name;
        std::optional<LocalRateSource> source;
        // Positive values look at the row after its quote, negative ones before it, as when the
        // quoting clock runs ahead.
        Date::duration sinceQuote; // `at` minus asOf
        bool stale;
    };
    // The limits are inclusive: 720 s for NerkhAra, 360 s for Nerkhsanj or no source, and 30 s
    // into the future. NerkhAra at 720 s is fresh and at 720.5 s stale, so the comparison must
    // keep fractions of a second.
    const Case cases[] = {
        {"NerkhAra at 720 s", LocalRateSource::nerkhAra, seconds(720), false},
        {"NerkhAra at 720.5 s", LocalRateSource::nerkhAra, milliseconds(720'500), true},
        {"Nerkhsanj at 360 s", LocalRateSource::nerkhsanj, seconds(360), false},
        {"Nerkhsanj at 360.5 s", LocalRateSource::nerkhsanj, milliseconds(360'500), true},
        {"no source at 360 s", std::nullopt, seconds(360), false},
        {"no source at 361 s", std::nullopt, seconds(361), true},
        {"quoted 30 s ahead", LocalRateSource::nerkhAra, -seconds(30), false},
        {"quoted 30.5 s ahead", LocalRateSource::nerkhAra, -milliseconds(30'500), true},
        {"at its quote time", std::nullopt, seconds(0), false},
    };
    for (const Case& c : cases) {
        const FiatRate rate = freshRate(c.source);
        EXPECT_EQ(rate.isStale(quoted + c.sinceQuote), c.stale) << c.name;
    }
}

TEST(FiatRate, DateOnlyCarriedOverOrDelayedRowsAreAlwaysStale)
{
    // This row is fresh at its own quote time, so each copy below turns stale through the one flag
    // it changes and not through age.
    FiatRate rate = freshRate(LocalRateSource::nerkhAra);
    EXPECT_FALSE(rate.isStale(quoted));

    FiatRate dateOnly = rate;
    dateOnly.hasQuoteTime = false;
    EXPECT_TRUE(dateOnly.isStale(quoted));

    FiatRate carried = rate;
    carried.cachedOnly = true;
    EXPECT_TRUE(carried.isStale(quoted));

    FiatRate delayed = rate;
    delayed.sourceDelayed = true;
    EXPECT_TRUE(delayed.isStale(quoted));
    // An explicit false counts the same as an unset flag.
    delayed.sourceDelayed = false;
    EXPECT_FALSE(delayed.isStale(quoted));
}

TEST(FiatRate, SourceAndVenueDefaultToNerkhsanj)
{
    // With no source set, the names, the venue key and the lifetime fall back to Nerkhsanj, so the
    // row expires 360 s after its quote.
    FiatRate rate = freshRate(std::nullopt);
    EXPECT_EQ(rate.source(), LocalRateSource::nerkhsanj);
    EXPECT_EQ(rate.venueKey(), "Nerkhsanj");
    EXPECT_EQ(rate.sourceName(), "Nerkhsanj");
    // The argument selects the Persian name. Its zero-width non-joiner is part of the expected
    // spelling.
    EXPECT_EQ(rate.sourceName(true), "نرخ\u200cسنج");
    EXPECT_EQ(rate.expiresAt(), quoted + seconds(360));

    rate.localSource = LocalRateSource::nerkhAra;
    EXPECT_EQ(rate.venueKey(), "NerkhAra");
    EXPECT_EQ(rate.expiresAt(), quoted + seconds(720));
    // An explicit venue takes precedence over the source name as the key, which keeps quotes of
    // one source at different venues apart.
    rate.venue = "TEHRAN";
    EXPECT_EQ(rate.venueKey(), "TEHRAN");
}

TEST(FiatRate, SourceURLIsTheConfiguredSitePage)
{
    // The configuration is process-wide, so it is saved here and put back at the end; otherwise
    // later tests would read these addresses. The checks in between use EXPECT, which lets the
    // test go on to the restore after a failure.
    const Configuration saved = Configuration::current();
    Configuration::setCurrentForTesting(Configuration::fromText(
        R"({"services": {"nerkhAraSite": "https://ara.example", "nerkhsanjSite": ""}})"));
    FiatRate rate = freshRate(LocalRateSource::nerkhAra);
    EXPECT_EQ(rate.sourceURL(), "https://ara.example");
    rate.localSource.reset();
    EXPECT_EQ(rate.sourceURL(), std::nullopt); // Nerkhsanj's site is not configured
    Configuration::setCurrentForTesting(saved);
}

TEST(FiatRate, MovementAndTextsFollowTheChange)
{
    // With no change given the movement is unknown and there is no text, which differs from a
    // change of 0, which is flat.
    FiatRate rate = freshRate(LocalRateSource::nerkhAra);
    EXPECT_EQ(rate.movement(), PriceMovement::unknown);
    EXPECT_EQ(rate.changeText(false), std::nullopt);

    rate.changePercent = Decimal(0);
    EXPECT_EQ(rate.movement(), PriceMovement::flat);
    rate.changePercent = *Decimal::parse("0.42");
    EXPECT_EQ(rate.movement(), PriceMovement::rise);
    EXPECT_EQ(rate.changeText(false), "↑ 0.42%");
    // For right-to-left text the arrow and number are wrapped in a left-to-right isolate, U+2066
    // to U+2069, so bidirectional layout cannot reorder them.
    EXPECT_EQ(rate.changeText(true), "\u2066↑ 0.42%\u2069");
    EXPECT_EQ(rate.movementColor(), MarketInk::green);
    rate.changePercent = *Decimal::parse("-0.46");
    EXPECT_EQ(rate.movement(), PriceMovement::fall);
    EXPECT_EQ(rate.movementColor(), MarketInk::red);

    // An amount in the millions is shortened to one decimal: 1,234,567 becomes 1.2M.
    rate.toman = Decimal(1'234'567);
    EXPECT_EQ(rate.tomanText(false), "1.2M toman");
    // The time is shown for Tehran, UTC+3:30, so 12:00 UTC reads 3:30 PM. The space before PM is
    // the narrow no-break U+202F and must match exactly.
    EXPECT_EQ(rate.asOfText(false), "Jan 10, 2026, 3:30\u202fPM");
}

TEST(FiatRate, DecodesTheStoredRowAndRoundTrips)
{
    const auto json = parseJson(
        R"({"currency":"EUR","toman":112500,"asOf":789739200,"changePercent":0.42,"hasQuoteTime":true,)"
        R"("cachedOnly":false,"localSource":"NerkhAra","sourceDelayed":false,"publicationTime":false})");
    ASSERT_TRUE(json);
    const auto rate = FiatRate::fromJson(*json);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->currency, FiatCurrency::eur);
    EXPECT_EQ(rate->toman, Decimal(112500));
    EXPECT_EQ(rate->asOf, quoted);
    EXPECT_EQ(rate->changePercent, Decimal::parse("0.42"));
    EXPECT_EQ(rate->localSource, LocalRateSource::nerkhAra);
    // Comparing the optional with false also proves that the key was read, since an empty optional
    // is not equal to false.
    EXPECT_EQ(rate->sourceDelayed, false);
    EXPECT_EQ(rate->venue, std::nullopt);

    EXPECT_EQ(FiatRate::fromJson(rate->toJson()), rate);

    // An absent optional leaves its key out.
    const Json minimal = freshRate(std::nullopt).toJson();
    for (const char* key : {"changePercent", "localSource", "sourceDelayed", "publicationTime", "venue"})
        EXPECT_FALSE(minimal.contains(key)) << key;
    // The amount is written as a bare JSON number, which the decoder requires: the next test
    // rejects it as text.
    EXPECT_EQ(dumpJson(minimal["toman"]), "112500");
}

TEST(FiatRate, RejectsRecordsOutsideTheFormat)
{
    // Holds the required keys apart from currency and leaves out the braces, so a case can put a
    // currency in front and add optional keys behind.
    const std::string base = R"("toman":1,"asOf":0,"hasQuoteTime":true,"cachedOnly":false)";
    struct Case {
        const char* name;
        std::string json;
        bool decodes;
    };
    // Null counts as absent for an optional key, but a value of the wrong type or an unknown name
    // rejects the whole record. Names match by case: usd and nerkhara fail where USD and NerkhAra
    // decode.
    const Case cases[] = {
        {"minimal", "{\"currency\":\"USD\"," + base + "}", true},
        {"null optionals", "{\"currency\":\"USD\"," + base + R"(,"changePercent":null,"venue":null})", true},
        {"unknown keys ignored", "{\"currency\":\"USD\"," + base + R"(,"extra":[1]})", true},
        {"lower-case currency", "{\"currency\":\"usd\"," + base + "}", false},
        {"unknown source", "{\"currency\":\"USD\"," + base + R"(,"localSource":"nerkhara"})", false},
        {"missing cachedOnly", R"({"currency":"USD","toman":1,"asOf":0,"hasQuoteTime":true})", false},
        {"toman as text", R"({"currency":"USD","toman":"1","asOf":0,"hasQuoteTime":true,"cachedOnly":false})", false},
        {"change as text", "{\"currency\":\"USD\"," + base + R"(,"changePercent":"0.4"})", false},
        {"delayed as number", "{\"currency\":\"USD\"," + base + R"(,"sourceDelayed":1})", false},
    };
    for (const Case& c : cases) {
        const auto json = parseJson(c.json);
        // Every text must be valid JSON, so that a rejection comes from fromJson and not from the
        // parser.
        ASSERT_TRUE(json) << c.name;
        EXPECT_EQ(FiatRate::fromJson(*json).has_value(), c.decodes) << c.name;
    }
}

TEST(FiatObservation, VenueKeyAndCoding)
{
    // The key is resolved as for a FiatRate: venue first, then source, then Nerkhsanj.
    FiatObservation observation{FiatCurrency::usd, quoted, Decimal(98000)};
    EXPECT_EQ(observation.venueKey(), "Nerkhsanj");
    observation.localSource = LocalRateSource::nerkhAra;
    EXPECT_EQ(observation.venueKey(), "NerkhAra");
    observation.venue = "FX-SANA";
    EXPECT_EQ(observation.venueKey(), "FX-SANA");

    EXPECT_EQ(FiatObservation::fromJson(observation.toJson()), observation);
    // The other fields are valid, so the unknown source name alone causes the rejection.
    const auto bad = parseJson(R"({"currency":"USD","at":0,"toman":1,"localSource":"Ara"})");
    ASSERT_TRUE(bad);
    EXPECT_EQ(FiatObservation::fromJson(*bad), std::nullopt);
}

TEST(HourlyFiatMove, LabelKeepsTheLatinCode)
{
    const HourlyFiatMove rise{FiatCurrency::eur, *Decimal::parse("1.25")};
    EXPECT_EQ(rise.direction(), PriceMovement::rise);
    EXPECT_EQ(rise.label(false), "EUR ↑ 1.25%");
    EXPECT_EQ(rise.label(true), "EUR \u2066↑ 1.25%\u2069");

    // The arrow carries the sign, so -2 is printed as 2.
    const HourlyFiatMove fall{FiatCurrency::usd, Decimal(-2)};
    EXPECT_EQ(fall.direction(), PriceMovement::fall);
    EXPECT_EQ(fall.label(false), "USD ↓ 2%");
}

} // namespace
} // namespace tirak
