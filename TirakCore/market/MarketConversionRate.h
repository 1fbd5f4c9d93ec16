#pragma once

// The rate the price calculator converts with: the toman value of one unit of
// an instrument, taken from the same valuation table that values the
// portfolio so that the two agree.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <iosfwd>
#include <optional>

namespace tirak {

struct MarketConversionRate {
    Decimal toman;           // one unit (or one gram of world gold) in toman; above 0
    bool isStale = false;    // rests on a stale price
    bool isEstimate = false; // derived rather than quoted in toman

    // None when the snapshots give the instrument no toman value above 0:
    // dollar-quoted listings and indices never have one. `perGram` expresses
    // the world gold ounce per gram and changes nothing else.
    static std::optional<MarketConversionRate> of(const MarketInstrument& item, const MarketSnapshot& crypto,
                                                  const FiatSnapshot& fiat, Date at, bool perGram);

    // Units to toman, or toman to units with `fromToman`; none for a negative amount.
    std::optional<Decimal> convert(const Decimal& amount, bool fromToman) const;

    bool operator==(const MarketConversionRate&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MarketConversionRate& rate);

} // namespace tirak
