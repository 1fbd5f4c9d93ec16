#pragma once

// Which resource files an instrument's emblem and backdrop photograph are
// drawn from. The files themselves may be absent: every caller treats an
// absent file as no artwork.

#include "TirakCore/market/MarketInstrument.h"

#include <optional>
#include <string>

namespace tirak {

struct ResourceName {
    std::string name;
    std::string extension; // "png", "jpg", or "svg" for vector artwork

    bool operator==(const ResourceName&) const = default;
};

// How the emblem's picture sits in its circle.
enum class ArtworkFit {
    flagLeading,  // a flag filling the circle, its left edge kept
    flagCentred,  // a flag filling the circle around its centre (EUR, TRY)
    coin,         // the coin's logo (CoinLogo), fitted
    fit,          // listing badges, half and quarter coins, commodities
    goldDisc,     // fitted, padded by 8 % on a pale gold disc
};

struct MarketArtworkChoice {
    ArtworkFit fit = ArtworkFit::fit;
    // The picture; for a coin its logo file.
    ResourceName file;
    // A listing whose badge is absent shows its backdrop photograph instead.
    std::optional<std::string> listedBackdrop;
};

struct MarketArtwork {
    static MarketArtworkChoice choose(const MarketInstrument& item);

    // "flag-us"
    static std::string flagName(FiatCurrency currency);
    // "coin-btc"
    static std::string coinLogoName(CryptoAsset asset);
    // "listed-ir-tedpix"
    static std::string listedBackdropName(std::string_view listingID);
    // The price-card photograph: "market-usd", "market-usdt", "market-btc",
    // "market-gold18k", "market-coins", "market-half-coin",
    // "market-quarter-coin", "market-ounce", or the listing backdrop.
    static std::string widgetArtworkResource(const MarketInstrument& item);
    // The instrument's own hue (0...359), stable across runs: its photograph
    // and the emblem drawn when it has no picture share it.
    static int toneHue(std::string_view id);
};

} // namespace tirak
