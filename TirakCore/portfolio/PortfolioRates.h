#pragma once

// The price table that values holdings at one moment: one price per
// instrument in toman or in US dollars, read once from the crypto and rate
// snapshots, and the instruments whose price is not fresh at that moment.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/portfolio/PortfolioDocument.h"
#include "TirakCore/portfolio/PortfolioPoint.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <iosfwd>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tirak {

// One holding in both currencies; a value is none when its price is missing.
struct HoldingValue {
    std::optional<Decimal> usd{};
    std::optional<Decimal> toman{};

    bool operator==(const HoldingValue&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HoldingValue& value);

struct PortfolioRates {
    // One unit in toman: currencies, 18-carat gold and the coins, crypto
    // assets, listed instruments quoted in toman.
    std::unordered_map<MarketInstrument, Decimal> toman;
    // One unit in US dollars: listed instruments quoted in dollars.
    std::unordered_map<MarketInstrument, Decimal> listedUSD;
    // The world price of one troy ounce of gold in US dollars.
    std::optional<Decimal> goldUSDPerOunce{};
    std::unordered_set<MarketInstrument> stale;

    // 31.1034768: world gold is held in grams and priced per troy ounce.
    static const Decimal& gramsPerTroyOunce();

    PortfolioRates() = default;
    PortfolioRates(const MarketSnapshot& crypto, const FiatSnapshot& fiat, Date at);

    // The toman price of one US dollar, which converts between the two currencies.
    std::optional<Decimal> usdRate() const;

    // The value of `amount` units of `item` (grams for the world ounce). The
    // stale set plays no part.
    HoldingValue value(const Decimal& amount, const MarketInstrument& item) const;

    // The summed holdings dated `date`; a total is none as soon as one
    // holding has no value in that currency.
    PortfolioPoint value(const PortfolioHoldings& holdings, Date date) const;

    bool operator==(const PortfolioRates&) const = default;
};

} // namespace tirak
