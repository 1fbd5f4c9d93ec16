/*
 * Checks when a listed quote counts as stale, how it is written to and read from JSON, and what
 * its unit is called. The staleness and round-trip tests start from one helper-built quote and
 * vary its age, a flag or its change, so a failure points at a single cause. Reading is tested
 * against hand-written JSON as well as the quote's own output, since a round trip alone would miss
 * a key renamed on both sides.
 */
#include "TirakCore/market/ListedInstrument.h"
#include "TirakCore/market/ListedQuote.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tirak {
namespace {

using std::chrono::milliseconds;

// Counted from 2001-01-01: 789739200 / 86400 is 9140.5 days. The same number stands as "asOf" in
// the JSON below.
const Date noon = dateFromSecondsSinceReferenceDate(789739200); // 2026-01-10 12:00 UTC

ListedQuote quote(bool delayed = false, bool dateOnly = false)
{
    return ListedQuote{*Decimal::parse("2345678.9"), noon, Decimal::parse("0.42"), false, delayed, dateOnly};
}

// A quote may be up to 1200 s old or 30 s ahead of the clock. The cases half a second beyond each
// bound show that the bounds themselves still count as fresh.
TEST(ListedQuote, StalenessBoundsCountAsFresh)
{
    struct Case {
        const char* name;
        Date::duration age;
        bool stale;
    };
    const Case cases[] = {
        {"age 0", seconds(0), false},
        {"age 1200 s", seconds(1200), false},
        {"age 1200.5 s", milliseconds(1'200'500), true},
        {"30 s ahead", -seconds(30), false},
        {"30.5 s ahead", -milliseconds(30'500), true},
    };
    // The age is added to the quote's own time to make the current time, so a negative age puts
    // the quote in the future.
    for (const Case& c : cases) EXPECT_EQ(quote().isStale(noon + c.age), c.stale) << c.name;

    // A delayed source makes the quote stale even at age 0.
    EXPECT_TRUE(quote(true).isStale(noon));
    EXPECT_FALSE(quote(false, true).isStale(noon + seconds(10))) << "date-only plays no part";
}

TEST(ListedQuote, CodingMatchesTheCacheFile)
{
    const auto json = parseJson(R"({"value":2345678.9,"asOf":789739200,"changePercent":0.42,)"
                                R"("publicationTime":false,"sourceDelayed":false,"dateOnly":false})");
    ASSERT_TRUE(json);
    EXPECT_EQ(ListedQuote::fromJson(*json), quote());
    EXPECT_EQ(ListedQuote::fromJson(quote().toJson()), quote());

    ListedQuote withoutChange = quote();
    withoutChange.changePercent.reset();
    const Json written = withoutChange.toJson();
    // A quote without a change leaves the key out and does not write null, though both can be read
    // back.
    EXPECT_FALSE(written.contains("changePercent"));
    // The amount must be written digit for digit, with no rounding tail from binary floating
    // point.
    EXPECT_EQ(dumpJson(written["value"]), "2345678.9");
    EXPECT_EQ(ListedQuote::fromJson(written), withoutChange);
}

// Only the change may be missing or null, and once present it must be a number. The other keys
// have to be there with the right type: 0 does not pass for false, nor "1" for 1.
TEST(ListedQuote, DecodingFailsOnMissingOrMistypedKeys)
{
    struct Case {
        const char* name;
        const char* json;
        bool decodes;
    };
    const Case cases[] = {
        {"no change", R"({"value":1,"asOf":0,"publicationTime":false,"sourceDelayed":false,"dateOnly":true})", true},
        {"null change", R"({"value":1,"asOf":0,"changePercent":null,"publicationTime":false,"sourceDelayed":false,"dateOnly":true})", true},
        {"no dateOnly", R"({"value":1,"asOf":0,"publicationTime":false,"sourceDelayed":false})", false},
        {"value as text", R"({"value":"1","asOf":0,"publicationTime":false,"sourceDelayed":false,"dateOnly":true})", false},
        {"flag as number", R"({"value":1,"asOf":0,"publicationTime":0,"sourceDelayed":false,"dateOnly":true})", false},
        {"change as text", R"({"value":1,"asOf":0,"changePercent":"1","publicationTime":false,"sourceDelayed":false,"dateOnly":true})", false},
        {"not an object", R"([1])", false},
    };
    for (const Case& c : cases) {
        const auto json = parseJson(c.json);
        // Every case is valid JSON, so a refusal below comes from fromJson and not from the
        // parser.
        ASSERT_TRUE(json) << c.name;
        EXPECT_EQ(ListedQuote::fromJson(*json).has_value(), c.decodes) << c.name;
    }
}

TEST(ListedUnit, RawValuesAndTexts)
{
    // Raw values are matched with their case: "Points" and "Commodity" are unknown.
    EXPECT_EQ(ListedUnit::fromRawValue("Points"), std::nullopt);
    EXPECT_EQ(ListedUnit::fromRawValue("tomanPerGram"), ListedUnit::tomanPerGram);
    EXPECT_EQ(ListedGroup::fromRawValue("commodity"), ListedGroup::commodity);
    EXPECT_EQ(ListedGroup::fromRawValue("Commodity"), std::nullopt);

    // The label names currency and quantity, the quantity name only what is counted, so both share
    // units have "shares".
    struct Case {
        ListedUnit unit;
        bool usesUSD;
        const char* label;
        const char* quantity;
    };
    const Case cases[] = {
        {ListedUnit::points, false, "points", "points"},
        {ListedUnit::tomanPerShare, false, "Toman per share", "shares"},
        {ListedUnit::tomanPerUnit, false, "Toman per fund unit", "fund units"},
        {ListedUnit::usdPerShare, true, "USD per share", "shares"},
        {ListedUnit::usdPerOunce, true, "USD per troy ounce", "troy oz"},
        {ListedUnit::tomanPerGram, false, "Toman per gram", "g"},
        {ListedUnit::usdPerBarrel, true, "USD per barrel", "barrels"},
    };
    // The argument false asks for the English texts; true, as in the last check, gives the Persian
    // ones.
    for (const Case& c : cases) {
        EXPECT_EQ(c.unit.usesUSD(), c.usesUSD) << c.unit;
        EXPECT_EQ(c.unit.label(false), c.label) << c.unit;
        EXPECT_EQ(c.unit.quantityName(false), c.quantity) << c.unit;
        EXPECT_EQ(ListedUnit::fromRawValue(c.unit.rawValue()), c.unit);
    }
    EXPECT_EQ(ListedUnit(ListedUnit::usdPerShare).quantityName(true), "سهم");
}

} // namespace
} // namespace tirak
