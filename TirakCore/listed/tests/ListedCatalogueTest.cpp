/*
 * Pins the Iranian and world catalogues: their size, order, groups, units, codes and Persian
 * names. Each test reads the shared constant tables, so none depends on another having run. Some
 * checks go by position, so reordering a table fails here even when its contents are unchanged.
 * The last test spans all three lists, because their ids must not clash with one another.
 */
#include "TirakCore/listed/IranListedMarkets.h"
#include "TirakCore/listed/WorldListedMarkets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace tirak {
namespace {

// Tallies by the group's raw text, which makes a failed comparison readable. A group without items
// has no entry, so comparing whole maps also catches an unexpected group.
std::map<std::string, int> groupCounts(const std::vector<ListedInstrument>& items)
{
    std::map<std::string, int> counts;
    for (const ListedInstrument& item : items) ++counts[std::string(item.group.rawValue())];
    return counts;
}

TEST(IranListedMarkets, CatalogueShapeAndOrder)
{
    const auto& items = IranListedMarkets::instruments();
    // ASSERT rather than EXPECT: it ends the test on a wrong size, before front(), back() and the
    // fixed positions below are read.
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items.front().id, "IR-TEDPIX");
    EXPECT_EQ(items.back().id, "IR-KAHRUBA");
    // The four counts add up to the 20 items. The extra parentheses keep the macro from splitting
    // its arguments at the commas inside the braces.
    EXPECT_EQ(groupCounts(items),
              (std::map<std::string, int>{{"iranIndex", 3}, {"iranStock", 10}, {"fixedIncome", 3}, {"goldFund", 4}}));
    for (const ListedInstrument& item : items) {
        EXPECT_TRUE(item.id.starts_with("IR-")) << item.id;
        // Indices are in points, shares per share, funds per unit, all in toman.
        const ListedUnit expected = item.group == ListedGroup::iranIndex   ? ListedUnit::points
                                    : item.group == ListedGroup::iranStock ? ListedUnit::tomanPerShare
                                                                           : ListedUnit::tomanPerUnit;
        EXPECT_EQ(item.unit, expected) << item.id;
    }
    // Fixed positions guard the order within the table, which the counts above can't see.
    EXPECT_EQ(items[1].symbol, "TSE EW");
    EXPECT_EQ(items[3].symbol, "فولاد");
}

TEST(IranListedMarkets, CodesStayTextAndPairWithTheirItems)
{
    const auto& listings = IranListedMarkets::listings();
    ASSERT_EQ(listings.size(), 20u);
    for (std::size_t i = 0; i < listings.size(); ++i) {
        // Codes are kept as text, and the checks below allow 15 to 17 characters, digits only.
        const std::string& code = listings[i].code;
        EXPECT_GE(code.size(), 15u) << code;
        EXPECT_LE(code.size(), 17u) << code;
        EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) << code;
        // Listing and instrument must agree at the same index, so the two tables have to be
        // changed together.
        EXPECT_EQ(listings[i].item, IranListedMarkets::instruments()[i]);
    }
    // An unknown id gives an empty string, so a missing listing shows up as a failed comparison
    // rather than a read past the end.
    const auto codeOf = [&](const char* id) {
        const auto found = std::find_if(listings.begin(), listings.end(), [&](const auto& l) { return l.item.id == id; });
        return found == listings.end() ? std::string() : found->code;
    };
    // This code has 15 digits, the shortest length accepted above.
    EXPECT_EQ(codeOf("IR-WEBMELLAT"), "778253364357513");
    EXPECT_EQ(codeOf("IR-SHASTA"), "2400322364771558");
    EXPECT_EQ(codeOf("IR-YAGHOOT"), "1438514795814416");
    EXPECT_EQ(codeOf("IR-AFRAN"), "3846143218462419");
}

TEST(IranListedMarkets, NamesCarryTheirNonJoiners)
{
    const auto nameOf = [](const char* id) {
        for (const ListedInstrument& item : IranListedMarkets::instruments())
            if (item.id == id) return item.fa;
        return std::string();
    };
    EXPECT_EQ(nameOf("IR-EQUAL"), "شاخص کل هم\u200cوزن");
    EXPECT_EQ(nameOf("IR-SHASTA"), "سرمایه\u200cگذاری تأمین اجتماعی");
    EXPECT_EQ(nameOf("IR-KHODRO"), "ایران\u200cخودرو");
    // The two spellings differ only by the invisible U+200C, so this line proves that the
    // comparison notices its loss.
    EXPECT_NE(nameOf("IR-KHODRO"), "ایرانخودرو");
}

TEST(WorldListedMarkets, NamesCarryTheirNonJoiners)
{
    const auto nameOf = [](const char* id) {
        for (const ListedInstrument& item : WorldListedMarkets::instruments())
            if (item.id == id) return item.fa;
        return std::string();
    };
    // The non-joiner is written as an escape because it can't be seen in an editor, where a lost
    // one would go unnoticed.
    const std::pair<const char*, const char*> names[] = {
        {"SPX", "اس\u200cاندپی ۵۰۰"},
        {"HSI", "هنگ\u200cسنگ هنگ\u200cکنگ"},
        {"SPCX", "اسپیس\u200cایکس"},
        {"TSM", "صنایع نیمه\u200cرسانای تایوان"},
        {"JPM", "جی\u200cپی\u200cمورگان"},
        {"ASML", "ای\u200cاس\u200cام\u200cال"},
        // Written solid or spaced, with no place for a non-joiner.
        {"DJI", "داوجونز صنعتی"},
        {"GOOGL", "آلفابت (گوگل)"},
        {"BRK.B", "برکشایر هاتاوی بی"},
    };
    for (const auto& [id, name] : names) EXPECT_EQ(nameOf(id), name) << id;
    // No name starts or ends with a non-joiner or holds two in a row.
    for (const ListedInstrument& item : WorldListedMarkets::instruments()) {
        // Unlike the list above, this loop covers every world name, so an instrument added later
        // is checked for misplaced non-joiners without a new entry.
        EXPECT_FALSE(item.fa.starts_with("\u200c") || item.fa.ends_with("\u200c")) << item.id;
        EXPECT_EQ(item.fa.find("\u200c\u200c"), std::string::npos) << item.id;
    }
}

TEST(WorldListedMarkets, CatalogueAndCommodities)
{
    const auto& items = WorldListedMarkets::instruments();
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(groupCounts(items), (std::map<std::string, int>{{"worldIndex", 8}, {"worldStock", 12}}));
    // The first 8 entries must be the indices and the rest the shares. The size assertion above
    // makes stepping 8 places from begin() valid.
    EXPECT_TRUE(std::all_of(items.begin(), items.begin() + 8, [](const auto& i) { return i.unit == ListedUnit::points; }));
    EXPECT_TRUE(std::all_of(items.begin() + 8, items.end(), [](const auto& i) { return i.unit == ListedUnit::usdPerShare; }));
    EXPECT_EQ(items[0].symbol, "S&P 500");
    // Position 17 is the tenth share, as the 8 indices take positions 0 to 7.
    EXPECT_EQ(items[17].id, "BRK.B");

    const auto& commodities = WorldListedMarkets::commodities();
    ASSERT_EQ(commodities.size(), 3u);
    EXPECT_EQ(commodities[0].id, "XAG");
    EXPECT_EQ(commodities[0].unit, ListedUnit::usdPerOunce);
    EXPECT_EQ(commodities[1].id, "SILVER999");
    EXPECT_EQ(commodities[1].symbol, "Ag 999");
    EXPECT_EQ(commodities[1].unit, ListedUnit::tomanPerGram);
    EXPECT_EQ(commodities[2].id, "BRENT");
    EXPECT_EQ(commodities[2].unit, ListedUnit::usdPerBarrel);
    for (const ListedInstrument& item : commodities) EXPECT_EQ(item.group, ListedGroup::commodity);
}

// Two ids that differ only in case would count as the same, so "Brent" beside "BRENT" would fail.
TEST(ListedCatalogues, IdsAreUniqueIgnoringCase)
{
    std::set<std::string> ids;
    // Pointers to the shared tables let one loop walk all three without copying them.
    for (const auto* list : {&IranListedMarkets::instruments(), &WorldListedMarkets::instruments(),
                             &WorldListedMarkets::commodities()}) {
        for (const ListedInstrument& item : *list) {
            std::string upper = item.id;
            std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
            // insert() reports false for an id already in the set, and the message then names the
            // second occurrence in its original spelling.
            EXPECT_TRUE(ids.insert(upper).second) << item.id;
        }
    }
    // 20 Iranian and 20 world instruments plus 3 commodities make 43.
    EXPECT_EQ(ids.size(), 43u);
}

} // namespace
} // namespace tirak
