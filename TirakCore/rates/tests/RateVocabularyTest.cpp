/*
 * Pins the fixed vocabulary of the rate code: the raw values of currencies, metals and local
 * sites, their order, and their English and Persian names. Raw values must read back to the same
 * case and match exactly, so changing the spelling or order of a case fails here. In each type
 * name(false) gives the English name and name(true) the Persian one.
 */
#include "TirakCore/rates/FiatCurrency.h"
#include "TirakCore/rates/LocalRateSource.h"
#include "TirakCore/rates/MetalAsset.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tirak {
namespace {

TEST(FiatCurrency, RawValuesMatchExactlyAndRoundTrip)
{
    std::set<std::string> codes;
    for (FiatCurrency currency : FiatCurrency::allCases()) {
        const std::string code(currency.rawValue());
        EXPECT_EQ(FiatCurrency::fromRawValue(code), currency) << code;
        EXPECT_FALSE(currency.name(false).empty()) << code;
        EXPECT_FALSE(currency.name(true).empty()) << code;
        codes.insert(code);
    }
    // A set drops duplicates, so 20 here means that no two currencies share a code.
    EXPECT_EQ(codes.size(), 20u);

    EXPECT_EQ(FiatCurrency::fromRawValue("TRY"), FiatCurrency::tryLira);
    // Neither case nor outer spaces are forgiven; a source with lower-case codes has to convert
    // them before asking.
    for (const char* text : {"try", "Usd", " USD", "USD ", ""})
        EXPECT_EQ(FiatCurrency::fromRawValue(text), std::nullopt) << '"' << text << '"';
}

TEST(FiatCurrency, DeclarationOrderIsTheListOrder)
{
    const auto all = FiatCurrency::allCases();
    // Fatal, because the lines below index up to all[19].
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all[0], FiatCurrency::usd);
    EXPECT_EQ(all[1], FiatCurrency::eur);
    EXPECT_EQ(all[2], FiatCurrency::aed);
    EXPECT_EQ(all[3].rawValue(), "TRY");
    EXPECT_EQ(all[19], FiatCurrency::inr);
    EXPECT_EQ(FiatCurrency(FiatCurrency::gbp).name(false), "British pound");
    EXPECT_EQ(FiatCurrency(FiatCurrency::usd).name(true), "دلار آمریکا");
}

TEST(MetalAsset, RawValuesAreCamelCaseNotInstrumentIds)
{
    const auto all = MetalAsset::allCases();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.back(), MetalAsset::worldOunce);
    for (MetalAsset asset : all) EXPECT_EQ(MetalAsset::fromRawValue(asset.rawValue()), asset);

    // The raw value keeps its capital C, and lookup is as strict as for currencies: HALFCOIN finds
    // nothing.
    EXPECT_EQ(MetalAsset(MetalAsset::halfCoin).rawValue(), "halfCoin");
    EXPECT_EQ(MetalAsset::fromRawValue("HALFCOIN"), std::nullopt);
    EXPECT_EQ(MetalAsset::fromRawValue("GOLD18K"), std::nullopt);
}

TEST(MetalAsset, CoinNamesJoinTheirWordsWithANonJoiner)
{
    // U+200C is invisible, so it is written as an escape. A name with a space there, or with
    // nothing, would look much the same in an editor but compare unequal.
    EXPECT_EQ(MetalAsset(MetalAsset::halfCoin).name(true), "نیم\u200cسکه");
    EXPECT_EQ(MetalAsset(MetalAsset::quarterCoin).name(true), "ربع\u200cسکه");
    EXPECT_EQ(MetalAsset(MetalAsset::halfCoin).name(false), "Half gold coin");
    // The Emami coin carries the hamza above (U+0654) on its first word.
    EXPECT_NE(MetalAsset(MetalAsset::emami).name(true).find("\u0654"), std::string_view::npos);
}

TEST(LocalRateSource, OnlyTheExactRawValuesNameASite)
{
    EXPECT_EQ(LocalRateSource::fromRawValue("NerkhAra"), LocalRateSource::nerkhAra);
    EXPECT_EQ(LocalRateSource::fromRawValue("Nerkhsanj"), LocalRateSource::nerkhsanj);
    // A site's raw value keeps its capitals, so even an all-capitals or all-lower-case spelling
    // gives no source.
    for (const char* text : {"nerkhara", "NERKHARA", "nerkhsanj", ""})
        EXPECT_EQ(LocalRateSource::fromRawValue(text), std::nullopt) << text;

    EXPECT_EQ(LocalRateSource(LocalRateSource::nerkhAra).name(false), "NerkhAra");
    EXPECT_EQ(LocalRateSource(LocalRateSource::nerkhAra).name(true), "نرخ\u200cآرا");
    EXPECT_EQ(LocalRateSource(LocalRateSource::nerkhsanj).name(true), "نرخ\u200cسنج");
}

} // namespace
} // namespace tirak
