#pragma once

// Everything the portfolio views show about the holdings at one moment: the
// value now in dollars and toman, one point per day over the last Solar
// Hijri month, the change over that month, whether a price used is stale,
// and the split between the holdings.

#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/portfolio/PortfolioAllocation.h"
#include "TirakCore/portfolio/PortfolioDocument.h"
#include "TirakCore/portfolio/PortfolioHistory.h"
#include "TirakCore/portfolio/PortfolioPoint.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <optional>
#include <vector>

namespace tirak {

struct PortfolioSummary {
    std::optional<Decimal> usd{};
    std::optional<Decimal> toman{};
    // The value now minus the value a month ago, and that as a percentage of the latter.
    std::optional<Decimal> usdChange{};
    std::optional<Decimal> tomanChange{};
    std::optional<Decimal> usdChangePercent{};
    std::optional<Decimal> tomanChangePercent{};
    // Oldest first, one per day; past days at 12:00 UTC, today at the moment asked.
    std::vector<PortfolioPoint> points;
    bool hasStalePrices = false;
    std::vector<PortfolioAllocation> allocation; // largest share first

    static const PortfolioSummary& empty();

    // The summary of the positive holdings at `at`: today from the two
    // snapshots, every earlier day since a Solar Hijri month ago from the history.
    static PortfolioSummary calculate(const PortfolioHoldings& holdings, const MarketSnapshot& crypto,
                                      const FiatSnapshot& fiat, const PortfolioHistory& history, Date at);

    bool operator==(const PortfolioSummary&) const = default;
};

} // namespace tirak
