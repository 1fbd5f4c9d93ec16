/*
 * Follows a year's file of daily prices from its JSON to the prices of one day. Decoding keeps the
 * columns and rows as the file has them, rowsByDay then picks one sound row per date, and prices
 * pairs that row's cells with the columns by position, taking the known slugs whose unit the
 * caller's rule accepts. Further tests check the table that ties slugs to instruments and units,
 * and the page address built for each instrument. The page test replaces the process-wide
 * configuration and has to put it back.
 */
#include "TirakCore/portfolio/MarketYearArchive.h"

#include "TirakCore/platform/Configuration.h"
#include "TirakCore/testing/TempDir.h"

#include "TirakCore/testing/TestValues.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tirak {
namespace {

using testing::fixture;

using Archive = MarketYearArchive;


// Optional, so that it compares directly with a cell's value. A literal that did not parse would
// equal an empty cell, so callers must pass well-formed numbers.
std::optional<Decimal> number(std::string_view text)
{
    return Decimal::parse(text);
}

// Strict rule: a column labelled "toman" does not pass where "IRT" is expected.
const Archive::UnitRule exactUnit = [](std::string_view column, std::string_view expected) { return column == expected; };

// The rule a reader may hold besides equality: the site's own labels for the three units.
const Archive::UnitRule unitOrLabel = [](std::string_view column, std::string_view expected) {
    static const std::map<std::string_view, std::string_view> labels = {
        {"IRT", "toman"}, {"USD", "US dollar"}, {"USDT", "Tether (USDT)"}};
    // The label is looked up from the expected unit only. With "IRT" expected, a column may say
    // "IRT" or "toman"; an expected unit without a label here matches by equality alone.
    const auto label = labels.find(expected);
    return column == expected || (label != labels.end() && column == label->second);
};

// Prices as id → value text, for comparisons that print well.
std::map<std::string, std::string> priceTexts(const std::vector<Archive::Price>& prices)
{
    std::map<std::string, std::string> result;
    // emplace keeps the first price of an item and drops a later one, so this map cannot reveal an
    // instrument that was returned twice. A test that cares must look at the vector itself.
    for (const Archive::Price& price : prices) result.emplace(price.symbol->item, price.value.toString());
    return result;
}

TEST(MarketYearArchive, DecodesTheRecordedFileInFileOrder)
{
    const auto archive = Archive::decode(fixture("days-1404.json"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->year, 1404);
    ASSERT_EQ(archive->instruments.size(), 7u);
    // The unit is kept as the file spells it. Whether "toman" will do for a toman price is left to
    // the unit rule given to prices.
    EXPECT_EQ(archive->instruments[1], (Archive::Column{"euro", "toman"}));
    EXPECT_EQ(archive->instruments[5], (Archive::Column{"mesghal", "IRT"}));

    std::vector<std::string> dates;
    for (const Archive::Row& row : archive->days) dates.push_back(row.date);
    // Decoding neither sorts nor filters: the repeated 2025-06-05 and the date written with
    // slashes are both still here, and rowsByDay deals with them.
    const std::vector<std::string> fileOrder = {"2025-06-06", "2025-06-05", "2025-06-04", "2025-06-05",
                                                "2025-06-03", "2025/06/02", "2025-06-02"};
    EXPECT_EQ(dates, fileOrder);

    const Archive::Row& first = archive->days[0];
    ASSERT_EQ(first.cells.size(), 7u);
    // Cells match columns by index, so cell 1 belongs to the "euro" column checked above.
    EXPECT_EQ(first.cells[1].value, number("96100.5"));
    EXPECT_EQ(first.cells[4].value, number("3352.1"));
    // A row with five cells for seven columns is kept at its own width, neither padded nor
    // refused.
    EXPECT_EQ(archive->days[4].cells.size(), 5u);
}

TEST(MarketYearArchive, CellsWithoutAPositiveNumberAreEmpty)
{
    // The cell text is pasted into the JSON as it stands, so a case with its own quotes is a JSON
    // string and one without them a number or a literal.
    struct Case {
        const char* cell;
        std::optional<Decimal> value;
    };
    const Case cases[] = {
        {"82150", number("82150")},
        {"0.000125", number("0.000125")},
        {"1.5e3", number("1500")},
        {"0", std::nullopt},
        {"-0", std::nullopt},
        {"0.0", std::nullopt},
        {"-250", std::nullopt},
        {"null", std::nullopt},
        {R"("82150")", std::nullopt},
        {R"("")", std::nullopt},
        {"true", std::nullopt},
        {"[82150]", std::nullopt},
        {R"({"value": 82150})", std::nullopt},
        // More digits than a price keeps exactly: no price rather than a rounded one.
        {"1.23456789012345678901234567890123456789", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string body = R"({"year": 1404, "instruments": [{"slug": "dollar", "unit": "IRT"}, )"
                                 R"({"slug": "euro", "unit": "IRT"}], "days": {"a": ["2025-06-05", [)"
                                 + std::string(c.cell) + ", 96000]]}}";
        const auto archive = Archive::decode(body);
        ASSERT_TRUE(archive) << c.cell;
        ASSERT_EQ(archive->days.size(), 1u) << c.cell;
        ASSERT_EQ(archive->days[0].cells.size(), 2u) << c.cell;
        EXPECT_EQ(archive->days[0].cells[0].value, c.value) << c.cell;
        // The second cell is the same in every case and must survive, which shows that an unusable
        // cell becomes empty in its place without shifting its neighbour or spoiling the row.
        EXPECT_EQ(archive->days[0].cells[1].value, number("96000")) << c.cell;
    }
}

TEST(MarketYearArchive, FileShape)
{
    // An argument without text leaves its key out of the object. The closing "note" member follows
    // the comma that the last written key leaves behind, and also shows that an unknown key does
    // no harm.
    const auto file = [](const std::string& year, const std::string& instruments, const std::string& days) {
        std::string body = "{";
        if (!year.empty()) body += R"("year": )" + year + ", ";
        if (!instruments.empty()) body += R"("instruments": )" + instruments + ", ";
        if (!days.empty()) body += R"("days": )" + days + ", ";
        return body + R"("note": 1})";
    };
    const std::string columns = R"([{"slug": "dollar", "unit": "IRT"}])";
    const std::string days = R"({"a": ["2025-06-05", [82000]]})";
    struct Case {
        const char* name;
        std::string body;
        bool decodes;
    };
    // A wrong structure refuses the whole file, even when only one row or column has it. Wrong
    // content does not: a row with an unreadable date or no cells still decodes. The year must be
    // written as a plain integer, so 1404.0 and 1.404e3 fail although their value is 1404.
    const Case cases[] = {
        {"complete", file("1404", columns, days), true},
        {"no rows, no columns", file("1404", "[]", "{}"), true},
        {"row with a third element", file("1404", columns, R"({"a": ["2025-06-05", [82000], {"x": 1}]})"), true},
        {"row with an empty cell list", file("1404", columns, R"({"a": ["2025-06-05", []]})"), true},
        {"row with an unreadable date", file("1404", columns, R"({"a": ["yesterday", [82000]]})"), true},
        {"no days", file("1404", columns, ""), false},
        {"no instruments", file("1404", "", days), false},
        {"no year", file("", columns, days), false},
        {"year as text", file(R"("1404")", columns, days), false},
        {"year with a fraction", file("1404.5", columns, days), false},
        {"year with a zero fraction", file("1404.0", columns, days), false},
        {"year with an exponent", file("1.404e3", columns, days), false},
        {"days as a list", file("1404", columns, R"([["2025-06-05", [82000]]])"), false},
        {"row as an object", file("1404", columns, R"({"a": {"date": "2025-06-05", "cells": [82000]}})"), false},
        {"row of one element", file("1404", columns, R"({"a": ["2025-06-05"]})"), false},
        {"row date as number", file("1404", columns, R"({"a": [20250605, [82000]]})"), false},
        {"row cells as object", file("1404", columns, R"({"a": ["2025-06-05", {"dollar": 82000}]})"), false},
        {"row as null", file("1404", columns, R"({"a": null})"), false},
        {"column without unit", file("1404", R"([{"slug": "dollar"}])", days), false},
        {"column slug as number", file("1404", R"([{"slug": 1, "unit": "IRT"}])", days), false},
        {"column as text", file("1404", R"(["dollar"])", days), false},
        {"top-level array", "[]", false},
        {"not JSON", "<html></html>", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Archive::decode(c.body).has_value(), c.decodes) << c.name;
}

TEST(MarketYearArchive, RowsSharingADateKeepTheFirstInFileOrder)
{
    const auto archive = Archive::decode(fixture("days-1404.json"));
    ASSERT_TRUE(archive);
    // The map holds pointers into the archive's own rows, so the archive must outlive it. The
    // address comparison below depends on this too.
    const auto rows = archive->rowsByDay();
    std::vector<std::string> dates;
    for (const auto& [day, row] : rows) dates.push_back(row->date);
    // Ordered by day; the row dated "2025/06/02" and the short one of 2025-06-03 are left out.
    EXPECT_EQ(dates, (std::vector<std::string>{"2025-06-02", "2025-06-04", "2025-06-05", "2025-06-06"}));
    // The fixture has two rows of this date, at index 1 and index 3.
    const auto june5 = rows.find(*PortfolioDay::fromISO("2025-06-05"));
    ASSERT_NE(june5, rows.end());
    EXPECT_EQ(june5->second, &archive->days[1]); // not the later row of 99999s
    EXPECT_EQ(june5->second->cells[0].value, number("82100"));
}

TEST(MarketYearArchive, RowsOfTheWrongWidthNeverHideASoundRowOfTheirDate)
{
    // With two columns, row "a" is too short and row "b" too long, so the third row is the first
    // sound one for 2025-06-05. Taking the first row by date alone would lose that day's prices.
    const auto archive = Archive::decode(R"({"year":1404,
        "instruments":[{"slug":"dollar","unit":"IRT"},{"slug":"euro","unit":"IRT"}],
        "days":{"a":["2025-06-05",[81000]],
                "b":["2025-06-05",[81000,95000,1]],
                "c":["2025-06-05",[82100,95800]],
                "d":["2025-06-06",[]]}})");
    ASSERT_TRUE(archive);
    const auto rows = archive->rowsByDay();
    ASSERT_EQ(rows.size(), 1u) << "the day with only a short row has none";
    const auto june5 = rows.find(*PortfolioDay::fromISO("2025-06-05"));
    ASSERT_NE(june5, rows.end());
    EXPECT_EQ(june5->second, &archive->days[2]);
    EXPECT_EQ(priceTexts(archive->prices(*june5->second, exactUnit)),
              (std::map<std::string, std::string>{{"USD", "82100"}, {"EUR", "95800"}}));
}

// Three things decide whether a cell becomes a price: its column's slug is in the symbol table,
// the rule accepts the column's unit, and the cell holds a value. A row whose width differs from
// the columns gives nothing at all, because its cells can't be matched to them reliably.
TEST(MarketYearArchive, PricesPairKnownSlugsByTheReadersUnitRule)
{
    const auto archive = Archive::decode(fixture("days-1404.json"));
    ASSERT_TRUE(archive);
    const auto& days = archive->days;
    using Texts = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        // Refers to a row inside the archive decoded above, which lives until the test ends.
        const Archive::Row& row;
        const Archive::UnitRule& rule;
        Texts expected;
    };
    const Case cases[] = {
        // "mesghal" is not a known slug; "euro" is labelled "toman" and passes only the lenient rule.
        {"exact units", days[0], exactUnit,
         {{"USD", "82500"}, {"BTC", "104250.75"}, {"GOLD18K", "7250000"}, {"XAU", "3352.1"}}},
        {"site labels", days[0], unitOrLabel,
         {{"USD", "82500"}, {"EUR", "96100.5"}, {"BTC", "104250.75"}, {"GOLD18K", "7250000"}, {"XAU", "3352.1"}}},
        {"no usable cell", days[2], unitOrLabel, {}},
        {"fewer cells than columns", days[4], unitOrLabel, {}},
        // The first "dollar" column is empty here, so the second one speaks for the dollar.
        {"first dollar column empty", days[6], exactUnit,
         {{"USD", "81750"}, {"BTC", "103700"}, {"GOLD18K", "7180000"}, {"XAU", "3350"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(priceTexts(archive->prices(c.row, c.rule)), c.expected) << c.name;

    // Both "dollar" columns hold a price: the first one wins and the dollar comes once.
    const auto prices = archive->prices(days[0], exactUnit);
    // Counted on the vector because priceTexts would hide a second dollar price.
    ASSERT_EQ(prices.size(), 4u);
    // Symbols are compared by address: a price points at the entry of the shared table.
    EXPECT_EQ(prices[0].symbol, Archive::symbol("dollar"));
    EXPECT_EQ(prices[0].value, Decimal(82500));
}

// Checks the table for consistency first, then pins some pairs by name.
TEST(MarketYearArchive, SymbolsNameOfferedInstrumentsInTheirUnits)
{
    const auto symbols = Archive::symbols();
    ASSERT_EQ(symbols.size(), 35u);
    std::set<std::string_view> slugs;
    std::set<std::string_view> items;
    std::set<std::string> currencies;
    std::set<std::string> coins;
    for (const Archive::Symbol& entry : symbols) {
        // insert reports false for a value already present, so a slug or an item listed twice
        // fails here.
        EXPECT_TRUE(slugs.insert(entry.slug).second) << entry.slug;
        EXPECT_TRUE(items.insert(entry.item).second) << entry.item;
        // The lookup must return the very entry being visited, so symbols() has to give a view of
        // the table and not a copy of it.
        EXPECT_EQ(Archive::symbol(entry.slug), &entry);
        const auto item = MarketInstrument::fromID(entry.item);
        ASSERT_TRUE(item) << entry.item;
        EXPECT_EQ(item->id(), entry.item);
        // The unit follows from what the instrument is.
        std::string_view unit = "IRT";
        if (item->asFiat()) currencies.insert(item->id());
        // Tether is itself a crypto asset but is priced in toman, so it stays out of the coin set
        // and keeps the default unit.
        if (const auto coin = item->asCrypto(); coin && *coin != CryptoAsset::usdt) {
            coins.insert(item->id());
            unit = "USDT";
        }
        if (item->asMetal() == MetalAsset::worldOunce || item->asListed()) unit = "USD";
        EXPECT_EQ(entry.unit, unit) << entry.slug;
    }
    EXPECT_EQ(currencies.size(), 20u);
    EXPECT_EQ(coins, (std::set<std::string>{"BTC", "ETH", "TRX", "BNB", "SOL", "XRP", "DOGE"}));
    // These seven, the 20 currencies, the seven coins and XAU make up the 35 entries, so adding an
    // instrument means changing the counts here as well.
    EXPECT_TRUE(items.contains("USDT") && items.contains("GOLD18K") && items.contains("EMAMI")
                && items.contains("HALFCOIN") && items.contains("QUARTERCOIN") && items.contains("XAG")
                && items.contains("BRENT"));

    // The loop above would still pass if two currencies had exchanged their slugs, since both are
    // quoted in toman. These fixed pairs would catch it for the slugs listed.
    const std::pair<const char*, const char*> anchors[] = {
        {"dollar", "USD"}, {"lir-torkiye", "TRY"}, {"rupie-hend", "INR"}, {"tether", "USDT"},
        {"tala-18-ayar", "GOLD18K"}, {"rob-sekke", "QUARTERCOIN"}, {"ons-noghre", "XAG"}, {"naft-brent", "BRENT"},
    };
    for (const auto& [slug, item] : anchors) {
        ASSERT_NE(Archive::symbol(slug), nullptr) << slug;
        EXPECT_EQ(Archive::symbol(slug)->item, item) << slug;
    }
    // Slugs match exactly, without folding case or trimming, and an item code such as "usd" is not
    // a slug. "mesghal" occurs as a column in the recorded file but has no symbol.
    for (const char* slug : {"Dollar", "dollar ", "usd", "mesghal", ""}) EXPECT_EQ(Archive::symbol(slug), nullptr) << slug;
}

TEST(MarketYearArchive, SitePageOfEveryInstrument)
{
    // A copy, taken before the configuration is replaced for the whole process. The checks in this
    // test are all non-fatal, so a failed one still lets control reach the line that restores it;
    // a fatal one would leave the test's settings to later tests.
    const Configuration saved = Configuration::current();
    Configuration::setCurrentForTesting(
        Configuration::fromText(R"({"services": {"nerkhAraSite": "https://ara.example/"}})"));

    // Holds one instrument more than the archive's symbols: SILVER999 has a page but no slug in
    // that table.
    const std::map<std::string, std::string> slugs = {
        {"USD", "dollar"}, {"EUR", "euro"}, {"AED", "dirham"}, {"TRY", "lir-torkiye"}, {"CNY", "yuan-chin"},
        {"GBP", "pound"}, {"CAD", "dollar-kanada"}, {"AUD", "dollar-australia"}, {"CHF", "franc-suis"},
        {"IQD", "dinar-aragh"}, {"SAR", "riyal-arabestan"}, {"RUB", "rubl-rusie"}, {"AFN", "afghani"},
        {"AMD", "deram-armanestan"}, {"GEL", "lari-gorjestan"}, {"AZN", "manat-azarbayjan"}, {"OMR", "riyal-oman"},
        {"QAR", "riyal-qatar"}, {"KWD", "dinar-kuwait"}, {"INR", "rupie-hend"}, {"USDT", "tether"},
        {"BTC", "bitcoin"}, {"ETH", "ethereum"}, {"TRX", "tron"}, {"BNB", "bnb"}, {"SOL", "solana"},
        {"XRP", "ripple"}, {"DOGE", "dogecoin"}, {"GOLD18K", "tala-18-ayar"}, {"EMAMI", "sekke-emami"},
        {"HALFCOIN", "nim-sekke"}, {"QUARTERCOIN", "rob-sekke"}, {"XAU", "ons-tala"}, {"XAG", "ons-noghre"},
        {"BRENT", "naft-brent"}, {"SILVER999", "data"},
    };
    std::size_t withPage = 0;
    // Goes through the stored instruments rather than the map, so an instrument that gains a page
    // without being listed above fails too.
    for (const MarketInstrument& item : MarketInstrument::storedInstruments()) {
        const auto slug = slugs.find(item.id());
        if (slug == slugs.end()) {
            EXPECT_EQ(nerkhAraPage(item, true), std::nullopt) << item.id();
            EXPECT_EQ(nerkhAraPage(item, false), std::nullopt) << item.id();
            continue;
        }
        // Counts the matches, because a mistyped id in the map would never be visited and would
        // otherwise go unnoticed.
        ++withPage;
        // Persian pages sit directly under the site's root and English ones under "en/", so the
        // dollar gives "dollar/" and "en/dollar/".
        EXPECT_EQ(nerkhAraPage(item, true), "https://ara.example/" + slug->second + "/") << item.id();
        EXPECT_EQ(nerkhAraPage(item, false), "https://ara.example/en/" + slug->second + "/") << item.id();
    }
    EXPECT_EQ(withPage, slugs.size()); // every listed slug belongs to a known instrument

    Configuration::setCurrentForTesting(Configuration::fromText(R"({"services": {"nerkhAraSite": ""}})"));
    EXPECT_EQ(nerkhAraPage(MarketInstrument::fiat(FiatCurrency::usd), true), std::nullopt);
    Configuration::setCurrentForTesting(saved);
}

} // namespace
} // namespace tirak
