/*
 * Builds portfolio states by hand, so a view can be filled without a running model, quotes or
 * files. The full state first makes its daily points and then reads totals and changes from the
 * first and last of them, so the loop must come before those lines. Holdings and allocation are
 * written out separately and must be kept plausible by hand.
 */
#include "TirakCore/views/portfolio/PortfolioPreview.h"

namespace tirak::portfoliopreview {

namespace {

MarketInstrument item(const char* id) { return *MarketInstrument::fromID(id); }

Decimal dec(const char* text) { return *Decimal::parse(text); }

} // namespace

PortfolioModel::State full(Date now)
{
    PortfolioModel::State state;
    state.holdings = {{item("USD"), dec("1200")},
                      {item("BTC"), dec("0.05")},
                      {item("GOLD18K"), dec("40")},
                      {item("EUR"), dec("300")},
                      {item("ETH"), dec("0.4")}};
    PortfolioSummary& summary = state.summary;
    // A gentle climb with a dip, one day missing, dollars at about 95,000 toman.
    const int wave[] = {0, 3, 5, 2, -1, 4, 9, 12, 10, 14, 18, 15, 11, 13, 17, 22,
                        26, 24, 21, 25, 31, 29, 33, 38, 36, 34, 40, 45, 43, 47, 52};
    // Noon of the day of `now`, so the points lie exactly 24 hours apart whatever the time of the
    // call.
    const Date today = std::chrono::floor<std::chrono::days>(now) + std::chrono::hours(12);
    for (int day = 0; day < 31; ++day) {
        PortfolioPoint point{today - std::chrono::days(30 - day)};
        // The gap keeps its dated point and only lacks values. It must not fall on day 0 or 30,
        // whose values are dereferenced below.
        if (day != 12) {
            const Decimal usd = dec("7800") + Decimal(wave[day]) * dec("11.5");
            point.usd = usd;
            point.toman = (usd * Decimal(95000 + day * 120)).rounded(0, Rounding::plain);
        }
        summary.points.push_back(point);
    }
    summary.usd = summary.points.back().usd;
    summary.toman = summary.points.back().toman;
    // From 7,800 to 7,800 + 52 × 11.5 = 8,398 dollars: a change of 598, about 7.67 percent.
    summary.usdChange = *summary.usd - *summary.points.front().usd;
    summary.tomanChange = *summary.toman - *summary.points.front().toman;
    summary.usdChangePercent = (*summary.usdChange * Decimal(100) / *summary.points.front().usd);
    summary.tomanChangePercent = (*summary.tomanChange * Decimal(100) / *summary.points.front().toman);
    summary.hasStalePrices = true;
    summary.allocation = {{item("GOLD18K"), dec("0.42")},
                          {item("BTC"), dec("0.31")},
                          {item("USD"), dec("0.15")},
                          {item("ETH"), dec("0.08")},
                          {item("EUR"), dec("0.04")}};
    state.version = 1;
    return state;
}

PortfolioModel::State waiting()
{
    PortfolioModel::State state;
    state.holdings = {{item("USD"), dec("1200")}, {item("EMAMI"), dec("2")}};
    state.isLoadingHistory = true;
    state.version = 1;
    return state;
}

PortfolioModel::State empty() { return {}; }

} // namespace tirak::portfoliopreview
