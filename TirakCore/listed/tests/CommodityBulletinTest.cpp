/*
 * Checks how a rates file becomes commodity quotes, first with a recorded file compared field by
 * field and then with small files built in place, each bending one rule. All of them are read
 * against one fixed receipt time, so the results don't depend on the real clock.
 */
#include "TirakCore/listed/CommodityBulletin.h"

#include "ListedTestSupport.h"

#include <gtest/gtest.h>

namespace tirak::WorldListedMarkets {
namespace {

using testing::at;
using testing::fixture;

// Two minutes after the files' generation time of 20:58, and the point from which the 30-second
// limit is measured.
const Date receipt = at("2025-06-05T21:00:00Z");

Decimal number(std::string_view text)
{
    return Decimal::parse(text).value();
}

TEST(CommodityBulletin, DecodesTheRecordedRatesFile)
{
    // The whole map is compared, so an unexpected extra quote fails the test as surely as a
    // missing one.
    const ListedQuotes expected = {
        {"SILVER999", {number("112500"), at("2025-06-05T20:50:00Z"), number("0.8"), false, false, false}},
        // No time of its own: the file's generation time, flagged as such.
        {"XAG", {number("36.05"), at("2025-06-05T20:58:00Z"), number("0.61"), true, false, false}},
        {"BRENT", {number("64.58"), at("2025-06-05T20:55:00Z"), number("-0.35"), false, true, false}},
    };
    // The silver row quoted in dollars and the gold row are not read.
    EXPECT_EQ(commodityBulletin(fixture("rates.json"), receipt), expected);
}

TEST(CommodityBulletin, FileAndRowRules)
{
    // `head` is the inside of an object without braces or a trailing comma; the rows go into the
    // arrays as they are, and an empty string gives an empty array.
    const auto file = [](const std::string& head, const std::string& gold, const std::string& energy = "") {
        return "{" + head + R"(, "gold": [)" + gold + R"(], "energy": [)" + energy + "]}";
    };
    const std::string head = R"("generated_utc": "2025-06-05T20:58:00Z", "stale": false)";
    const std::string brent = R"({"symbol": "OIL_BRENT", "vs": "USD", "price": 64, "timestamp_utc": "2025-06-05T20:55:00Z"})";
    const auto row = [](const std::string& fields) {
        return R"({"symbol": "XAG_OZ", "vs": "USD", )" + fields + "}";
    };
    // An empty map means that the text must yield no quote at all.
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, bool> delayedByID; // the ids expected, with their delay flag
    };
    // The first case shows that a stale file outweighs a row marked fresh: both quotes come out
    // delayed. A row without its own time is dated by the file, which is why most rows here can
    // omit it.
    const Case cases[] = {
        {"whole file stale", file(R"("generated_utc": "2025-06-05T20:58:00Z", "stale": true)", row(R"("price": 36, "stale": false)"), brent),
         {{"XAG", true}, {"BRENT", true}}},
        {"stale row", file(head, row(R"("price": 36, "stale": true)")), {{"XAG", true}}},
        {"stale as text", file(R"("generated_utc": "2025-06-05T20:58:00Z", "stale": "false")", row(R"("price": 36)")), {}},
        {"no generation time", file(R"("stale": false)", row(R"("price": 36)")), {}},
        {"31 s ahead", file(head, row(R"("price": 36, "timestamp_utc": "2025-06-05T21:00:31Z")")), {}},
        {"30 s ahead", file(head, row(R"("price": 36, "timestamp_utc": "2025-06-05T21:00:30Z")")), {{"XAG", false}}},
        {"zero price", file(head, row(R"("price": 0)")), {}},
        {"negative price", file(head, row(R"("price": "-1")")), {}},
        {"grouped text price", file(head, R"({"symbol": "SILVER999_G", "vs": "IRT", "price": "112,500"})"), {{"SILVER999", false}}},
        {"silver per gram in dollars", file(head, R"({"symbol": "SILVER999_G", "vs": "USD", "price": 1})"), {}},
        {"sections of another type", R"({"generated_utc": "2025-06-05T20:58:00Z", "stale": false, "gold": {}, "energy": "x"})", {}},
        {"not an object", "[]", {}},
        {"not JSON", "<html>", {}},
    };
    for (const Case& c : cases) {
        std::map<std::string, bool> delayed;
        // Only ids and delay flags are compared here; prices are checked by the recorded file
        // above.
        for (const auto& [id, quote] : commodityBulletin(c.text, receipt)) delayed.emplace(id, quote.sourceDelayed);
        EXPECT_EQ(delayed, c.delayedByID) << c.name;
    }

    // An energy row stands over a gold row of the same commodity.
    const auto both = commodityBulletin(file(head, row(R"("price": 36)"), row(R"("price": 37)")), receipt);
    // Gold gives 36 and energy 37 for the same id, so 37 must remain.
    EXPECT_EQ(both.at("XAG").value, Decimal(37));
}

} // namespace
} // namespace tirak::WorldListedMarkets
