#pragma once

// How one instrument's price is shown at one moment, by every price card,
// row, widget face, share card and detail view of both programs: its texts,
// how fresh and how trustworthy it is, the time it refers to, and the live
// point the price-history chart appends to its series.

#include "TirakCore/kit/TirakPalette.h"
#include "TirakCore/listed/MarketHistoryQuote.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/market/PriceMovement.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/rates/FiatSnapshot.h"
#include "TirakCore/rates/LocalRateSource.h"

#include <iosfwd>
#include <optional>
#include <string>

namespace tirak {

struct MarketPriceDisplay {
    std::string primary;                          // the price with its unit
    std::optional<std::string> primaryNote{};       // a coin's dollar note, the benchmark note, or a listed unit
    std::optional<std::string> secondary{};         // the toman equivalent
    std::optional<std::string> expandedPrimary{};   // `primary` written in full where it is abbreviated
    std::optional<std::string> expandedSecondary{}; // `secondary` written in full
    std::optional<std::string> secondaryTimeText{}; // the time of the secondary line
    bool secondaryIsStale = false;
    std::optional<Date> asOf{};
    bool hasQuoteTime = true;      // asOf carries a time of day
    bool isPublicationTime = false; // asOf is when a bulletin was published, not the price's time
    bool usesSpotTimestamp = false; // price and time come from the gold spot service
    std::optional<LocalRateSource> localSource{};
    bool isStale = false;
    bool cachedOnly = false;       // not confirmed by the last fetch, only carried over
    std::optional<std::string> historyProvider{}; // "nobitex", "wallex", "tabdeal", "nerkhara", "nerkhsanj"
    std::optional<MarketHistoryQuote> historyQuote{};
    std::optional<std::string> change{}; // arrow and percentage
    PriceMovement movement = PriceMovement::unknown;
    std::optional<AdaptiveColor> movementColor{}; // none: the toolkit's secondary text colour

    // Pure: the same snapshots, moment and language give the same display;
    // `unavailable()` when the snapshots hold no price for the instrument.
    static MarketPriceDisplay quote(const MarketInstrument& item, const MarketSnapshot& crypto, const FiatSnapshot& fiat,
                                    Date at, bool persian);

    // "—" with no time, no move and nothing stale.
    static const MarketPriceDisplay& unavailable();

    const std::string& accessibilityPrimary() const { return expandedPrimary ? *expandedPrimary : primary; }
    const std::optional<std::string>& accessibilitySecondary() const
    {
        return expandedSecondary ? expandedSecondary : secondary;
    }

    bool operator==(const MarketPriceDisplay&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MarketPriceDisplay& display);

} // namespace tirak
