/*
 * Picks picture names for an instrument by trying its kinds in turn: fiat, crypto, metal, and then
 * its id as a listing. The first match returns, so the id is looked at only when no earlier kind
 * applies. One path serves the emblem and another the price-card photograph, and the listing
 * backdrop name is shared by both.
 */
#include "TirakCore/kit/MarketArtworkChoice.h"

#include "TirakCore/platform/Text.h"

namespace tirak {

// Keeps the first two letters of the code, so "USD" gives "flag-us". Currencies that share those
// letters would share a flag.
std::string MarketArtwork::flagName(FiatCurrency currency)
{
    return "flag-" + lowerCased(currency.rawValue().substr(0, 2));
}

std::string MarketArtwork::coinLogoName(CryptoAsset asset)
{
    return "coin-" + lowerCased(asset.rawValue());
}

std::string MarketArtwork::listedBackdropName(std::string_view listingID)
{
    return "listed-" + lowerCased(listingID);
}

MarketArtworkChoice MarketArtwork::choose(const MarketInstrument& item)
{
    if (const auto currency = item.asFiat()) {
        const bool centred = *currency == FiatCurrency::eur || *currency == FiatCurrency::tryLira;
        return {centred ? ArtworkFit::flagCentred : ArtworkFit::flagLeading, {flagName(*currency), "png"}, {}};
    }
    if (const auto coin = item.asCrypto())
        return {ArtworkFit::coin, {coinLogoName(*coin), "png"}, {}};
    if (const auto metal = item.asMetal()) {
        switch (*metal) {
        case MetalAsset::gold18k: return {ArtworkFit::goldDisc, {"metal-18k", "svg"}, {}};
        case MetalAsset::emami: return {ArtworkFit::goldDisc, {"metal-emami", "svg"}, {}};
        case MetalAsset::halfCoin: return {ArtworkFit::fit, {"metal-half", "svg"}, {}};
        case MetalAsset::quarterCoin: return {ArtworkFit::fit, {"metal-quarter", "svg"}, {}};
        case MetalAsset::worldOunce: return {ArtworkFit::goldDisc, {"metal-ounce", "svg"}, {}};
        }
    }
    const ListedInstrument* listed = item.asListed();
    const std::string id = listed ? listed->id : item.id();
    // Exact ids: "xag" in another case is an ordinary listing with a badge.
    if (id == "XAG")
        return {ArtworkFit::fit, {"metal-silver-coin", "svg"}, {}};
    if (id == "SILVER999")
        return {ArtworkFit::fit, {"metal-silver-bar", "svg"}, {}};
    if (id == "BRENT")
        return {ArtworkFit::fit, {"metal-brent", "svg"}, {}};
    // Only this last case fills the backdrop. "IR-TEDPIX" gives the badge "badge-ir-tedpix" with
    // "listed-ir-tedpix" to fall back on.
    return {ArtworkFit::fit, {"badge-" + lowerCased(id), "png"}, listedBackdropName(id)};
}

std::string MarketArtwork::widgetArtworkResource(const MarketInstrument& item)
{
    if (const auto currency = item.asFiat())
        return "market-" + lowerCased(currency->rawValue());
    if (const auto coin = item.asCrypto())
        return "market-" + lowerCased(coin->rawValue());
    if (const auto metal = item.asMetal()) {
        switch (*metal) {
        case MetalAsset::gold18k: return "market-gold18k";
        case MetalAsset::emami: return "market-coins";
        case MetalAsset::halfCoin: return "market-half-coin";
        case MetalAsset::quarterCoin: return "market-quarter-coin";
        case MetalAsset::worldOunce: return "market-ounce";
        }
    }
    // Silver and Brent get no special names here, unlike in choose(): "XAG" gives "listed-xag".
    const ListedInstrument* listed = item.asListed();
    return listedBackdropName(listed ? listed->id : item.id());
}

int MarketArtwork::toneHue(std::string_view id)
{
    // This is 32-bit FNV-1a. Unsigned arithmetic wraps by definition, and the cast to unsigned
    // char gives bytes above 127 the same value whether char is signed or not, so an id keeps its
    // hue on each platform. std::hash would not promise that.
    unsigned hash = 2166136261u;
    for (const char c : id)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return int(hash % 360);
}

} // namespace tirak
