/*
 * Checks the market catalogue against expectations written out here: which ids resolve, how
 * instruments are named and ordered, and how the category lists fit together. Several tests look
 * an instrument up with MarketInstrument::fromID, directly or through byID, and compare what comes
 * back. The counts depend on each other, so adding, retiring or moving an instrument usually means
 * changing more than one: the five category lists add up to the 76 offered instruments, and 12
 * retired coins in front of these make the 88 stored ones. The tests share no state.
 */
#include "TirakCore/listed/WorldListedMarkets.h"
#include "TirakCore/market/MarketExchange.h"
#include "TirakCore/market/MarketInstrument.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tirak {
namespace {

// An unknown id is reported by the non-fatal EXPECT_TRUE, and the dollar is returned in its place
// so that the caller still has an instrument to work with. Assertions after such a failure compare
// against USD, so the first failure, which prints the id, is the one to read.
MarketInstrument byID(const char* id)
{
    const auto instrument = MarketInstrument::fromID(id);
    EXPECT_TRUE(instrument) << id;
    return instrument.value_or(MarketInstrument::fiat(FiatCurrency::usd));
}

TEST(MarketInstrument, EveryOfferedIdResolvesToItsInstrumentAndBack)
{
    const auto& all = MarketInstrument::allCases();
    // ListsInOrder below counts 20 currencies, 8 metals and commodities, 8 coins and 20 Iranian
    // listings; 76 - 56 leaves 20 world listings.
    EXPECT_EQ(all.size(), 76u);
    std::unordered_set<MarketInstrument> distinct;
    for (const MarketInstrument& instrument : all) {
        EXPECT_EQ(MarketInstrument::fromID(instrument.id()), instrument) << instrument;
        EXPECT_TRUE(distinct.insert(instrument).second) << "listed twice: " << instrument;
        EXPECT_FALSE(instrument.name(true).empty()) << instrument;
        EXPECT_FALSE(instrument.name(false).empty()) << instrument;
        EXPECT_FALSE(instrument.compactName(true).empty()) << instrument;
    }
    EXPECT_EQ(MarketInstrument::catalogByID().size(), all.size()) << "ids collide ignoring case";
}

TEST(MarketInstrument, IdLookupIgnoresCaseButNotSpacing)
{
    struct Case {
        const char* text;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"usd", "USD"},         {"Gold18k", "GOLD18K"}, {"xau", "XAU"},
        {"halfcoin", "HALFCOIN"}, {"ir-tedpix", "IR-TEDPIX"}, {"brk.b", "BRK.B"},
        {"silver999", "SILVER999"}, {"BNB", "BNB"},
        {"worldOunce", std::nullopt}, // the asset's raw value is not an instrument id
        {"gold18k ", std::nullopt},   {" USD", std::nullopt}, {"", std::nullopt},
        {"LTC", std::nullopt},        // a coin that is no longer offered
    };
    for (const Case& c : cases) {
        const auto instrument = MarketInstrument::fromID(c.text);
        // Comparing the id of the instrument found, not the text given, shows that a match yields
        // the catalogue's spelling: "Gold18k" gives "GOLD18K". A failed lookup becomes nullopt, so
        // hits and misses share one comparison.
        EXPECT_EQ(instrument ? std::optional(instrument->id()) : std::nullopt, c.id) << '"' << c.text << '"';
    }
    // Raw values follow other rules than instrument ids: the retired LTC still resolves as a
    // CryptoAsset, and case matters, so "btc" finds nothing.
    EXPECT_EQ(CryptoAsset::fromRawValue("LTC"), CryptoAsset::ltc);
    EXPECT_EQ(CryptoAsset::fromRawValue("btc"), std::nullopt);
}

TEST(MarketInstrument, MetalIdsAreFixedTextsOfTheInstrument)
{
    const std::pair<MetalAsset, const char*> ids[] = {
        {MetalAsset::gold18k, "GOLD18K"},       {MetalAsset::emami, "EMAMI"}, {MetalAsset::halfCoin, "HALFCOIN"},
        {MetalAsset::quarterCoin, "QUARTERCOIN"}, {MetalAsset::worldOunce, "XAU"},
    };
    for (const auto& [asset, id] : ids) EXPECT_EQ(MarketInstrument::metal(asset).id(), id);
}

TEST(MarketInstrument, CompactNames)
{
    struct Case {
        const char* id;
        const char* english;
        const char* persian;
    };
    const Case cases[] = {
        {"USD", "USD", "دلار"},
        {"TRY", "TRY", "لیر"},
        {"GBP", "GBP", "پوند انگلیس"}, // no short form: the full Persian name
        {"BTC", "BTC", "بیت\u200cکوین"},
        {"GOLD18K", "18K gold", "طلای ۱۸"},
        {"HALFCOIN", "Half coin", "نیم\u200cسکه"},
        {"XAU", "Gold oz", "اونس طلا"},
        {"IR-FOOLAD", "فولاد", "فولاد مبارکه اصفهان"}, // a share's symbol is its Persian ticker
        {"SPX", "S&P 500", "اس\u200cاندپی ۵۰۰"},
    };
    for (const Case& c : cases) {
        const MarketInstrument instrument = byID(c.id);
        EXPECT_EQ(instrument.compactName(false), c.english) << c.id;
        EXPECT_EQ(instrument.compactName(true), c.persian) << c.id;
    }
    EXPECT_EQ(byID("EMAMI").name(false), "Full Emami coin");
    EXPECT_EQ(byID("IR-KHODRO").name(true), "ایران\u200cخودرو");
    EXPECT_EQ(byID("AAPL").name(false), "Apple");
}

TEST(MarketCategory, ListsInOrder)
{
    const auto categories = MarketCategory::allCases();
    // Fatal, because elements 0 and 4 are read next.
    ASSERT_EQ(categories.size(), 5u);
    EXPECT_EQ(categories[0], MarketCategory::fiat);
    EXPECT_EQ(categories[4], MarketCategory::worldStocks);
    EXPECT_EQ(MarketCategory(MarketCategory::metals).title(true), "دارایی\u200cهای گران\u200cبها");

    const auto ids = [](MarketCategory category) {
        std::vector<std::string> result;
        for (const MarketInstrument& instrument : category.instruments()) result.push_back(instrument.id());
        return result;
    };
    EXPECT_EQ(ids(MarketCategory::metals),
              (std::vector<std::string>{"GOLD18K", "EMAMI", "HALFCOIN", "QUARTERCOIN", "XAU", "XAG", "SILVER999",
                                        "BRENT"}));
    EXPECT_EQ(ids(MarketCategory::crypto),
              (std::vector<std::string>{"USDT", "BTC", "ETH", "TRX", "BNB", "XRP", "SOL", "DOGE"}));
    const auto fiat = ids(MarketCategory::fiat);
    ASSERT_EQ(fiat.size(), 20u);
    EXPECT_EQ(fiat.front(), "USD");
    EXPECT_EQ(fiat.back(), "INR");
    EXPECT_EQ(ids(MarketCategory::iranStocks).front(), "IR-TEDPIX");
    EXPECT_EQ(ids(MarketCategory::iranStocks).size(), 20u);
    EXPECT_EQ(ids(MarketCategory::worldStocks).front(), "SPX");
    EXPECT_EQ(ids(MarketCategory::worldStocks).back(), "ASML");

    // The offered catalogue is the category lists one after another.
    std::vector<MarketInstrument> concatenated;
    for (MarketCategory category : categories) {
        for (const MarketInstrument& instrument : category.instruments()) {
            EXPECT_EQ(instrument.category(), category) << instrument;
            concatenated.push_back(instrument);
        }
    }
    // Vector equality covers order as well as content, so reordering the categories, or an
    // instrument within one, must be matched in allCases().
    EXPECT_EQ(concatenated, MarketInstrument::allCases());
}

TEST(MarketInstrument, StoredInstrumentsPrefixTheRetiredCoins)
{
    const auto& stored = MarketInstrument::storedInstruments();
    // 12 retired coins + 76 offered instruments = 88. The check is fatal because the loop and the
    // offset of 12 below rely on that many elements.
    ASSERT_EQ(stored.size(), 88u);
    const char* retired[] = {"USDC", "HYPE", "ZEC", "XMR", "LINK", "ADA", "XLM", "NEAR", "BCH", "DAI", "LTC", "UNI"};
    for (std::size_t i = 0; i < std::size(retired); ++i) EXPECT_EQ(stored[i].id(), retired[i]);
    EXPECT_TRUE(std::equal(stored.begin() + 12, stored.end(), MarketInstrument::allCases().begin()));
}

TEST(MarketInstrument, CommoditiesAreMetalsButNotIndices)
{
    const MarketInstrument brent = byID("BRENT");
    EXPECT_EQ(brent.category(), MarketCategory::metals);
    EXPECT_FALSE(brent.isIndex());
    EXPECT_TRUE(byID("IR-TEDPIX").isIndex());
    EXPECT_TRUE(byID("NDX").isIndex());
    EXPECT_FALSE(byID("AAPL").isIndex());
    EXPECT_FALSE(byID("USD").isIndex());
    EXPECT_EQ(byID("IR-AYAR").category(), MarketCategory::iranStocks);
}

TEST(MarketInstrument, ListedEqualityComparesEveryField)
{
    const MarketInstrument catalogue = byID("AAPL");
    ListedInstrument renamed = *catalogue.asListed();
    // The id stays AAPL, so looking it up returns the catalogue's entry and not this edited copy.
    renamed.symbol = "APPLE";
    const MarketInstrument other = MarketInstrument::listed(renamed);
    EXPECT_NE(other, catalogue);
    EXPECT_EQ(MarketInstrument::fromID(other.id()), catalogue);
    // Equal instruments must hash alike, or the unordered_set in the first test could accept a
    // duplicate.
    EXPECT_EQ(std::hash<MarketInstrument>{}(MarketInstrument::listed(*catalogue.asListed())),
              std::hash<MarketInstrument>{}(catalogue));
    EXPECT_NE(MarketInstrument::fiat(FiatCurrency::usd), MarketInstrument::crypto(CryptoAsset::usdt));
}

TEST(CryptoAsset, NotesAndCatalogue)
{
    EXPECT_EQ(CryptoAsset(CryptoAsset::usdt).usdEstimateNote(false), std::nullopt);
    EXPECT_EQ(CryptoAsset(CryptoAsset::btc).usdEstimateNote(false), "The USD estimate assumes 1 USDT equals 1 USD.");
    // 8 catalogue coins + 12 retired ones = 20; the loop below makes sure the retired ones still
    // resolve from their raw values.
    EXPECT_EQ(CryptoAsset::allCases().size(), 20u);
    EXPECT_EQ(CryptoAsset::catalog().size(), 8u);
    for (CryptoAsset asset : CryptoAsset::allCases()) EXPECT_EQ(CryptoAsset::fromRawValue(asset.rawValue()), asset);
}

TEST(MarketExchange, RawValuesAreLowerCase)
{
    ASSERT_EQ(MarketExchange::allCases().size(), 3u);
    // Unlike instrument ids, exchange raw values match only in their exact case.
    EXPECT_EQ(MarketExchange::fromRawValue("wallex"), MarketExchange::wallex);
    EXPECT_EQ(MarketExchange::fromRawValue("Wallex"), std::nullopt);
    EXPECT_EQ(MarketExchange(MarketExchange::tabdeal).name(false), "Tabdeal");
}

} // namespace
} // namespace tirak
