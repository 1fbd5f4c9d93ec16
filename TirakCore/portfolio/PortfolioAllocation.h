#pragma once

// How the portfolio's value splits between its holdings.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/portfolio/PortfolioDocument.h"
#include "TirakCore/portfolio/PortfolioPoint.h"
#include "TirakCore/portfolio/PortfolioRates.h"

#include <vector>

namespace tirak {

struct PortfolioAllocation {
    MarketInstrument item;
    Decimal fraction; // the holding's share of the total, 0 to 1

    bool operator==(const PortfolioAllocation&) const = default;

    // The shares of `holdings` in toman when `total` has a toman value, else
    // in dollars; largest first, equal shares by instrument id. Empty when the
    // total is missing or not above 0, or as soon as one holding has no value
    // above 0 in that currency.
    static std::vector<PortfolioAllocation> of(const PortfolioRates& rates, const PortfolioHoldings& holdings,
                                               const PortfolioPoint& total);
};

} // namespace tirak
