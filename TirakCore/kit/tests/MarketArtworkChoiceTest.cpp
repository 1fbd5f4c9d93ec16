/*
 * Checks which picture file, fit and backdrop name each kind of market instrument gets. Both tests
 * run a table of instruments against expected literals, and print the instrument on a mismatch
 * because all rows share one assertion. The rows cover currencies, crypto, metals and listed
 * instruments, whose file names depend on their identifier.
 */
#include "TirakCore/kit/MarketArtworkChoice.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Puts the identifier in all four text fields and keeps the group and unit fixed, even for a stock
// index. Differences between listed rows can therefore come only from the identifier.
MarketInstrument listing(const std::string& id)
{
    return MarketInstrument::listed({id, id, id, id, ListedGroup::commodity, ListedUnit::usdPerOunce});
}

TEST(MarketArtwork, FileForEachKindOfInstrument)
{
    struct Case {
        MarketInstrument item;
        ArtworkFit fit;
        ResourceName file;
    };
    // The listed rows at the end show the two paths. "XAG", "SILVER999" and "BRENT" have drawings
    // of their own, while others get a badge named after the lower-cased identifier. The match is
    // case-sensitive: "XAG" gives the silver coin, but "xag" gives "badge-xag".
    const Case cases[] = {
        {MarketInstrument::fiat(FiatCurrency::usd), ArtworkFit::flagLeading, {"flag-us", "png"}},
        {MarketInstrument::fiat(FiatCurrency::tryLira), ArtworkFit::flagCentred, {"flag-tr", "png"}},
        {MarketInstrument::fiat(FiatCurrency::eur), ArtworkFit::flagCentred, {"flag-eu", "png"}},
        {MarketInstrument::fiat(FiatCurrency::inr), ArtworkFit::flagLeading, {"flag-in", "png"}},
        {MarketInstrument::crypto(CryptoAsset::btc), ArtworkFit::coin, {"coin-btc", "png"}},
        {MarketInstrument::crypto(CryptoAsset::usdt), ArtworkFit::coin, {"coin-usdt", "png"}},
        {MarketInstrument::metal(MetalAsset::gold18k), ArtworkFit::goldDisc, {"metal-18k", "svg"}},
        {MarketInstrument::metal(MetalAsset::emami), ArtworkFit::goldDisc, {"metal-emami", "svg"}},
        {MarketInstrument::metal(MetalAsset::halfCoin), ArtworkFit::fit, {"metal-half", "svg"}},
        {MarketInstrument::metal(MetalAsset::quarterCoin), ArtworkFit::fit, {"metal-quarter", "svg"}},
        {MarketInstrument::metal(MetalAsset::worldOunce), ArtworkFit::goldDisc, {"metal-ounce", "svg"}},
        {listing("XAG"), ArtworkFit::fit, {"metal-silver-coin", "svg"}},
        {listing("SILVER999"), ArtworkFit::fit, {"metal-silver-bar", "svg"}},
        {listing("BRENT"), ArtworkFit::fit, {"metal-brent", "svg"}},
        {listing("xag"), ArtworkFit::fit, {"badge-xag", "png"}},
        {listing("IR-TEDPIX"), ArtworkFit::fit, {"badge-ir-tedpix", "png"}},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const auto& c : cases) {
        const MarketArtworkChoice choice = MarketArtwork::choose(c.item);
        EXPECT_EQ(choice.fit, c.fit) << c.item;
        EXPECT_EQ(choice.file, c.file) << c.item;
    }
    EXPECT_EQ(MarketArtwork::choose(listing("IR-TEDPIX")).listedBackdrop, "listed-ir-tedpix");
    // A listing with its own metal drawing carries no listed backdrop, so the optional must be
    // empty.
    EXPECT_FALSE(MarketArtwork::choose(listing("XAG")).listedBackdrop);
}

TEST(MarketArtwork, BackdropPhotographNames)
{
    struct Case {
        MarketInstrument item;
        const char* name;
    };
    // Photograph names do not follow the flag names: the lira is "market-try" here but "flag-tr"
    // above. Listed identifiers are lower-cased with their punctuation kept, so "BRK.B" becomes
    // "listed-brk.b".
    const Case cases[] = {
        {MarketInstrument::fiat(FiatCurrency::usd), "market-usd"},
        {MarketInstrument::fiat(FiatCurrency::tryLira), "market-try"},
        {MarketInstrument::crypto(CryptoAsset::usdt), "market-usdt"},
        {MarketInstrument::crypto(CryptoAsset::eth), "market-eth"},
        {MarketInstrument::metal(MetalAsset::gold18k), "market-gold18k"},
        {MarketInstrument::metal(MetalAsset::emami), "market-coins"},
        {MarketInstrument::metal(MetalAsset::halfCoin), "market-half-coin"},
        {MarketInstrument::metal(MetalAsset::quarterCoin), "market-quarter-coin"},
        {MarketInstrument::metal(MetalAsset::worldOunce), "market-ounce"},
        {listing("BRK.B"), "listed-brk.b"},
        {listing("IR-Foolad"), "listed-ir-foolad"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarketArtwork::widgetArtworkResource(c.item), c.name) << c.item;
}

} // namespace
} // namespace tirak
