#pragma once

// The five windows of a price history, as the history endpoint names them.

#include "TirakCore/platform/Clock.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace tirak {

class MarketHistoryRange {
public:
    enum Value : std::uint8_t { day, week, month, year, fiveYears };

    constexpr MarketHistoryRange(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }          // NOLINT(google-explicit-constructor)

    // "1d", "7d", "1m", "1y", "5y", exactly; anything else ("1M") is no range.
    static std::optional<MarketHistoryRange> fromRawValue(std::string_view text);
    // day, week, month, year, fiveYears.
    static std::span<const MarketHistoryRange> allCases();

    std::string_view rawValue() const;

    // Whether `date` lies in the window ending at `end`: the last 86,400 s for
    // a day; for the others from the start of the Tehran day of `end`, moved
    // back 6 days, 1 month, 1 year or 5 years. Up to 30 s after `end` counts
    // as inside, for clocks that run a little apart.
    bool includes(Date date, Date end) const;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, MarketHistoryRange range);

} // namespace tirak

template <>
struct std::hash<tirak::MarketHistoryRange> {
    std::size_t operator()(tirak::MarketHistoryRange range) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(range));
    }
};
