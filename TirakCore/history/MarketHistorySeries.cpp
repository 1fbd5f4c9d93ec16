/*
 * Reads a history answer in two separate steps and merges the live price into it. decode turns
 * JSON into a series and stops at the first part with the wrong shape; check then compares the
 * series with what was asked and tests its values. chartPoints relies on dates in increasing
 * order, which check establishes, because it looks at the last point alone to place the quote.
 * Neither check nor chartPoints changes the series.
 */
#include "TirakCore/history/MarketHistorySeries.h"

#include "TirakCore/platform/Json.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tirak {

namespace {

constexpr std::array<std::string_view, 4> knownUnits{"IRT", "USD", "USDT", "POINTS"};
constexpr std::array<std::string_view, 2> knownIntervals{"intraday", "daily"};

// A Date counts microseconds in 64 bits; beyond this the conversion would overflow.
constexpr double maxDateSeconds = 9.0e12;

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& list, std::string_view text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

MarketHistoryError failure(MarketHistoryError::Kind kind, std::string message)
{
    return MarketHistoryError{kind, {}, std::move(message)};
}

MarketHistoryError decodingFailure(std::string message)
{
    return failure(MarketHistoryError::Kind::decoding, std::move(message));
}

MarketHistoryError checkFailure(std::string message)
{
    return failure(MarketHistoryError::Kind::cannotParseResponse, std::move(message));
}

} // namespace

MarketHistoryResult MarketHistorySeries::decode(std::string_view body)
{
    const auto root = parseJson(body);
    if (!root) return decodingFailure("the body is not JSON");
    if (!root->is_object()) return decodingFailure("the answer is not an object");

    MarketHistorySeries series;
    // Keys paired with their target fields, so that one loop reads the five strings alike; the
    // pointers lead into the local series above.
    const std::pair<std::string_view, std::string*> texts[] = {
        {"asset", &series.asset}, {"range", &series.range},   {"unit", &series.unit},
        {"interval", &series.interval}, {"source", &series.source},
    };
    for (const auto& [key, field] : texts) {
        auto text = stringValue(member(*root, key));
        if (!text) return decodingFailure("\"" + std::string(key) + "\" is missing or not a string");
        *field = std::move(*text);
    }

    const Json* points = member(*root, "points");
    if (!points || !points->is_array()) return decodingFailure("\"points\" is missing or not an array");
    // Caps the memory reserved for a huge array; longer input is still read in full, so that check
    // can see and report a size above maxPoints.
    series.points.reserve(std::min(points->size(), maxPoints + 1));
    for (std::size_t index = 0; index < points->size(); ++index) {
        const Json& pair = (*points)[index];
        const std::string where = "point " + std::to_string(index);
        if (!pair.is_array() || pair.size() != 2) return decodingFailure(where + " is not a pair");
        const auto seconds = doubleValue(pair[0]);
        const auto value = doubleValue(pair[1]);
        if (!seconds || !value) return decodingFailure(where + " holds something other than two numbers");
        // Written as a negated comparison so that a NaN, for which the comparison is false, is
        // refused too; it must come before the conversion to a Date.
        if (!(std::abs(*seconds) <= maxDateSeconds)) return decodingFailure(where + " has a date out of range");
        series.points.push_back({dateFromSecondsSince1970(*seconds), *value});
    }
    return series;
}

std::optional<MarketHistoryError> MarketHistorySeries::check(std::string_view sentAsset,
                                                             std::string_view sentRange) const
{
    if (asset != sentAsset) return checkFailure("answered for asset \"" + asset + "\"");
    if (range != sentRange) return checkFailure("answered for range \"" + range + "\"");
    if (!isOneOf(knownUnits, unit)) return checkFailure("unknown unit \"" + unit + "\"");
    if (!isOneOf(knownIntervals, interval)) return checkFailure("unknown interval \"" + interval + "\"");
    if (points.size() > maxPoints) return checkFailure(std::to_string(points.size()) + " points");
    for (std::size_t index = 0; index < points.size(); ++index) {
        const MarketHistoryPoint& point = points[index];
        if (!std::isfinite(point.value) || !(point.value > 0))
            return checkFailure("point " + std::to_string(index) + " has no positive finite value");
        // Equal dates fail as well as earlier ones; the first point has no predecessor to compare.
        if (index > 0 && !(point.date > points[index - 1].date))
            return checkFailure("point " + std::to_string(index) + " is not later than the one before");
    }
    return std::nullopt;
}

MarketChartPoints MarketHistorySeries::chartPoints(const std::optional<MarketHistoryQuote>& quote, Date now) const
{
    if (!quote) return {points, false};
    // The range is text from the answer and may name no range, in which case the quote is left
    // out.
    const auto seriesRange = MarketHistoryRange::fromRawValue(range);
    const double value = quote->point.value;
    if (quote->unit != unit || !std::isfinite(value) || !(value > 0) || !seriesRange
        || !seriesRange->includes(quote->point.date, now))
        return {points, false};
    // Handled before back(), which needs a non-empty vector; the quote alone then makes the chart.
    if (points.empty()) return {{quote->point}, true};

    const Date last = points.back().date;
    if (quote->point.date < last) return {points, false};
    MarketChartPoints result{points, true};
    // With a last point at 12:00, a quote of 12:00 takes its place and one of 12:01 is appended,
    // so dates stay strictly increasing.
    if (quote->point.date == last)
        result.points.back() = quote->point;
    else
        result.points.push_back(quote->point);
    return result;
}

} // namespace tirak
