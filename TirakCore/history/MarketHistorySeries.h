#pragma once

// One answer of the maker's price-history endpoint, its strict reading, and
// the points a chart draws once the live price is added to it.

#include "TirakCore/history/MarketHistoryError.h"
#include "TirakCore/history/MarketHistoryRange.h"
#include "TirakCore/listed/MarketHistoryPoint.h"
#include "TirakCore/listed/MarketHistoryQuote.h"
#include "TirakCore/platform/Clock.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tirak {

class MarketHistoryResult;

// What a chart draws: the points, and whether the live quote is the last of them.
struct MarketChartPoints {
    std::vector<MarketHistoryPoint> points;
    bool includesQuote = false;

    bool operator==(const MarketChartPoints&) const = default;
};

struct MarketHistorySeries {
    // More points than this fail the answer.
    static constexpr std::size_t maxPoints = 2000;

    std::string asset;    // the instrument id the server answered for
    std::string range;    // a range's raw value, as the server wrote it
    std::string unit;     // "IRT", "USD", "USDT" or "POINTS"
    std::string interval; // "intraday" or "daily"
    std::string source;   // any text
    std::vector<MarketHistoryPoint> points;

    bool operator==(const MarketHistorySeries&) const = default;

    // The answer's JSON: an object with the five strings and "points", an
    // array of [seconds since 1970, value] pairs of JSON numbers; other keys
    // are ignored. A decoding error otherwise; also for a date beyond what a
    // Date holds (about 292,000 years).
    static MarketHistoryResult decode(std::string_view body);

    // None when the answer is the one asked for and every point is sound;
    // else a `cannotParseResponse` error naming the first check that failed:
    // asset or range other than sent, unit or interval not known, more than
    // maxPoints points, a value not finite or not above 0, dates not strictly
    // increasing.
    std::optional<MarketHistoryError> check(std::string_view sentAsset, std::string_view sentRange) const;

    // The points with the live quote as the last one, when the quote is in the
    // series' unit, finite and above 0, and dated inside the series' range
    // ending at `now`: it replaces a last point of the same date, follows an
    // earlier one, and is dropped when older than the last point.
    MarketChartPoints chartPoints(const std::optional<MarketHistoryQuote>& quote, Date now) const;
};

// A series or the error that prevented one.
class MarketHistoryResult {
public:
    MarketHistoryResult(MarketHistorySeries series) : value_(std::move(series)) {} // NOLINT(google-explicit-constructor)
    MarketHistoryResult(MarketHistoryError error) : value_(std::move(error)) {}    // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<MarketHistorySeries>(value_); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const MarketHistorySeries& value() const& { return std::get<MarketHistorySeries>(value_); }
    MarketHistorySeries value() && { return std::get<MarketHistorySeries>(std::move(value_)); }
    const MarketHistorySeries* operator->() const { return &value(); }

    // Only when !ok().
    const MarketHistoryError& error() const { return std::get<MarketHistoryError>(value_); }

    bool operator==(const MarketHistoryResult&) const = default;

private:
    std::variant<MarketHistorySeries, MarketHistoryError> value_;
};

} // namespace tirak
