#pragma once

// The live price of an instrument as a history point, appended by the price
// chart to a fetched series.

#include "TirakCore/listed/MarketHistoryPoint.h"

#include <string>

namespace tirak {

struct MarketHistoryQuote {
    MarketHistoryPoint point;
    std::string unit;     // "IRT", "USD", "USDT" or "POINTS", as the history endpoint names units
    bool hasTime = false; // false when the live price carries only a date

    bool operator==(const MarketHistoryQuote&) const = default;
};

} // namespace tirak
