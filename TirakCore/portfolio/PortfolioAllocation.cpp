/*
 * Values each holding in one currency, divides it by the given total and sorts the shares. The
 * fractions are not rescaled, so they add up to 1 only when the total was made from the same
 * holdings and rates.
 */
#include "TirakCore/portfolio/PortfolioAllocation.h"

#include <algorithm>
#include <utility>

namespace tirak {

std::vector<PortfolioAllocation> PortfolioAllocation::of(const PortfolioRates& rates,
                                                         const PortfolioHoldings& holdings, const PortfolioPoint& total)
{
    // The currency is chosen once for all holdings. A toman total of 0 does not fall back to
    // dollars; it gives an empty result.
    const bool inToman = total.toman.has_value();
    const std::optional<Decimal>& sum = inToman ? total.toman : total.usd;
    const Decimal zero;
    if (!sum || *sum <= zero) return {};

    std::vector<std::pair<std::string, PortfolioAllocation>> shares;
    shares.reserve(holdings.size());
    for (const auto& [item, amount] : holdings) {
        const HoldingValue value = rates.value(amount, item);
        const std::optional<Decimal>& part = inToman ? value.toman : value.usd;
        // One holding without a value would make every other share wrong.
        if (!part || !part->isFinite() || *part <= zero) return {};
        shares.push_back({item.id(), PortfolioAllocation{item, *part / *sum}});
    }
    // The id breaks ties, so equal shares keep the same order whatever order the holdings come in.
    std::stable_sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) {
        if (a.second.fraction != b.second.fraction) return a.second.fraction > b.second.fraction;
        return a.first < b.first;
    });
    std::vector<PortfolioAllocation> result;
    result.reserve(shares.size());
    for (auto& [id, share] : shares) result.push_back(std::move(share));
    return result;
}

} // namespace tirak
