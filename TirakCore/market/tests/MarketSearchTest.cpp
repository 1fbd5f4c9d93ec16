/*
 * Checks how a typed query is cut into normalised terms, which stored instruments those terms
 * match, and how the matches are grouped into sections by category. The two helpers run a query
 * over the stored instruments, so those cases rest on the real instrument list rather than on
 * fakes. The section tests instead hand the search a callback that supplies a category's
 * instruments, and look at which sections remain and in what order.
 */
#include "TirakCore/market/MarketFavorites.h"
#include "TirakCore/market/MarketSearch.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tirak {
namespace {

std::vector<std::string> matchingIDs(std::string_view query)
{
    const MarketSearch search(query);
    std::vector<std::string> ids;
    for (const MarketInstrument& instrument : MarketInstrument::storedInstruments())
        if (search.matches(instrument)) ids.push_back(instrument.id());
    return ids;
}

// Asks whether the id is among the matches, not whether it is the sole one. Other hits are
// tolerated, so a new instrument that also matches a query leaves these cases intact.
bool finds(std::string_view query, const std::string& id)
{
    const auto ids = matchingIDs(query);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(MarketSearch, QueriesSplitIntoNormalisedTerms)
{
    EXPECT_EQ(MarketSearch("  Bitcoin  ").terms(), std::vector<std::string>{"bitcoin"});
    EXPECT_EQ(MarketSearch("Bit coin").terms(), (std::vector<std::string>{"bit", "coin"}));
    // Arabic yeh and kaf become their Persian forms; a non-joiner splits like a space.
    EXPECT_EQ(MarketSearch("بيت\u200cكوين").terms(), (std::vector<std::string>{"بیت", "کوین"}));
    // Full-width letters fold to plain ones, the ideographic space U+3000 splits terms, and the
    // accent goes: "Éth" ends as "eth".
    EXPECT_EQ(MarketSearch("ＢＴＣ\u3000Éth").terms(), (std::vector<std::string>{"btc", "eth"}));
    EXPECT_TRUE(MarketSearch(" \t\n").isEmpty());
}

TEST(MarketSearch, FindsInstrumentsByNameSymbolAndAlias)
{
    struct Case {
        const char* query;
        const char* id;
    };
    const Case cases[] = {
        {"Bit coin", "BTC"},
        {"بیت\u200cکوین", "BTC"},      // Persian name as written
        {"بیتکوین", "BTC"},             // typed as one word, without the non-joiner
        {"بيت كوين", "BTC"},            // Arabic letter forms and a space
        {"ripple", "XRP"},              // alias
        {"دبی", "AED"},                 // alias: Dubai
        {"انگلستان", "GBP"},
        {"18kgold", "GOLD18K"},         // Latin name without its space
        {"سکه تمام", "EMAMI"},          // the hamza of the full name is folded away
        {"نیم سکه", "HALFCOIN"},
        {"tse ew", "IR-EQUAL"},         // Latin symbol
        {"هم\u200cوزن", "IR-EQUAL"},
        {"فولاد", "IR-FOOLAD"},          // Persian ticker
        {"brk.b", "BRK.B"},
        {"apple", "AAPL"},
        {"silver gram", "SILVER999"},
        {"litecoin", "LTC"},            // a coin no longer offered is still indexed
        {"usd", "USDC"},
    };
    for (const Case& c : cases) EXPECT_TRUE(finds(c.query, c.id)) << c.query << " should find " << c.id;
    // The query has two terms, and bitcoin answering to the first is not enough; both have to
    // match.
    EXPECT_FALSE(finds("bitcoin cash", "BTC"));
    EXPECT_TRUE(finds("bitcoin cash", "BCH"));
    EXPECT_TRUE(matchingIDs("no such thing").empty());
}

TEST(MarketSearch, EmptyQueryKeepsEveryNonEmptySection)
{
    const MarketSearch search("");
    EXPECT_TRUE(search.isEmpty());
    EXPECT_TRUE(search.matches(MarketInstrument::crypto(CryptoAsset::ltc)));

    // Crypto is handed over empty and must vanish from the result, so four sections remain, with
    // fiat at index 0 and iranStocks at index 2.
    const auto sections = search.sections([](MarketCategory category) {
        return category == MarketCategory::crypto ? std::vector<MarketInstrument>{} : category.instruments();
    });
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0].id, MarketCategory::fiat);
    EXPECT_EQ(sections[0].items, MarketCategory(MarketCategory::fiat).instruments());
    EXPECT_EQ(sections[2].id, MarketCategory::iranStocks);
}

TEST(MarketSearch, SectionsFollowTheGivenOrder)
{
    // The favourite puts AUD at the front of the catalog, and the filtered section has to keep
    // that order: AUD, then USD and CAD.
    MarketFavorites favorites(std::vector<std::string>{"AUD"});
    const auto sections =
        MarketSearch("dollar").sections([&](MarketCategory category) { return favorites.catalog(category); });
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].id, MarketCategory::fiat);
    std::vector<std::string> ids;
    for (const MarketInstrument& instrument : sections[0].items) ids.push_back(instrument.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"AUD", "USD", "CAD"}));

    EXPECT_TRUE(MarketSearch("zzz").sections([](MarketCategory c) { return c.instruments(); }).empty());
}

} // namespace
} // namespace tirak
