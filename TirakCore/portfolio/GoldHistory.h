#pragma once

// The world-gold history service's answer to "api/v1/history": daily closes
// of one troy ounce of gold in US dollars. Read by the portfolio history and
// by the prices of a calendar day.

#include "TirakCore/platform/Decimal.h"
#include "TirakCore/portfolio/PortfolioDay.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

struct GoldHistory {
    struct Point {
        std::string d; // Gregorian "yyyy-mm-dd"
        Decimal c;     // the day's close

        bool operator==(const Point&) const = default;
    };

    std::string symbol;   // "XAUUSD"
    std::string interval; // "daily"
    std::string currency; // "USD"
    std::string unit;     // "troy_oz"
    std::vector<Point> points;

    // The path on the service's host.
    static constexpr std::string_view path = "api/v1/history";

    // None unless all five keys and both keys of every point hold values of their types.
    static std::optional<GoldHistory> decode(std::string_view body);

    // The answer is the gold ounce's daily closes in dollars (exact, case-sensitive checks).
    bool isDailyDollarOunce() const;

    bool operator==(const GoldHistory&) const = default;
};

} // namespace tirak
