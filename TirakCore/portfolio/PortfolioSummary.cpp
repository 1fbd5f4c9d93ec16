#include "TirakCore/portfolio/PortfolioSummary.h"

namespace tirak {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

struct Change {
    std::optional<Decimal> amount;
    std::optional<Decimal> percent;
};

// Only against a value above 0 does a month's change mean anything.
Change change(const std::optional<Decimal>& now, const std::optional<Decimal>& first)
{
    if (!now || !first || *first <= Decimal()) return {};
    const Decimal amount = *now - *first;
    if (!amount.isFinite()) return {};
    const Decimal percent = amount / *first * Decimal(100);
    return {amount, percent.isFinite() ? std::optional<Decimal>(percent) : std::nullopt};
}

} // namespace

const PortfolioSummary& PortfolioSummary::empty()
{
    static const PortfolioSummary summary;
    return summary;
}

PortfolioSummary PortfolioSummary::calculate(const PortfolioHoldings& holdings, const MarketSnapshot& crypto,
                                             const FiatSnapshot& fiat, const PortfolioHistory& history, Date at)
{
    PortfolioHoldings held;
    for (const auto& [item, amount] : holdings)
        if (amount > Decimal()) held.emplace(item, amount);
    if (held.empty()) return empty();

    const PortfolioRates rates(crypto, fiat, at);
    const PortfolioPoint now = rates.value(held, at);

    PortfolioSummary summary;
    const std::int64_t today = PortfolioDay::containing(at).number;
    const std::int64_t first = PortfolioDay{today}.monthAgo().number;
    summary.points.reserve(static_cast<std::size_t>(today - first + 1));
    bool pricedOnFirstDay = false;
    for (std::int64_t day = first; day < today; ++day) {
        const Date noon{std::chrono::seconds(day * secondsPerDay + secondsPerDay / 2)};
        const PortfolioRates past = history.rates(PortfolioDay{day});
        if (day == first) pricedOnFirstDay = !past.toman.empty() || !past.listedUSD.empty() || past.goldUSDPerOunce;
        summary.points.push_back(past.value(held, noon));
    }
    summary.points.push_back(now);

    // A dollar holding is worth its amount in dollars on any day, priced or
    // not: without a price on the first day (a history just started, or set
    // aside) the change would be a 0 that no data backs.
    const PortfolioPoint& start = summary.points.front();
    const Change usd = pricedOnFirstDay ? change(now.usd, start.usd) : Change{};
    const Change toman = pricedOnFirstDay ? change(now.toman, start.toman) : Change{};
    summary.usd = now.usd;
    summary.toman = now.toman;
    summary.usdChange = usd.amount;
    summary.tomanChange = toman.amount;
    summary.usdChangePercent = usd.percent;
    summary.tomanChangePercent = toman.percent;

    // A stale dollar makes every converted value stale, held or not.
    summary.hasStalePrices = rates.stale.contains(MarketInstrument::fiat(FiatCurrency::usd));
    for (const auto& [item, amount] : held) summary.hasStalePrices = summary.hasStalePrices || rates.stale.contains(item);

    summary.allocation = PortfolioAllocation::of(rates, held, now);
    return summary;
}

} // namespace tirak
