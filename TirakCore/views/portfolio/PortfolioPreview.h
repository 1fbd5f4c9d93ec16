#pragma once

// Fixed portfolios for the screenshot scenes and the views' tests: a month of
// daily values with one gap, five holdings split four ways plus the rest,
// and the card's partial states (no quotes yet, history still loading).

#include "TirakCore/portfolio/PortfolioModel.h"

namespace tirak::portfoliopreview {

// USD 1,200, BTC 0.05, 18-carat gold 40 g, EUR 300 and ETH 0.4, valued over
// the month before `now` (one day without a value), with stale prices.
PortfolioModel::State full(Date now);
// Holdings but no quotes and no history, the history being fetched.
PortfolioModel::State waiting();
PortfolioModel::State empty();

} // namespace tirak::portfoliopreview
