/*
 * Checks how a history answer becomes a series and how a series becomes chart points. One test
 * decodes JSON and compares the whole series, one builds series by hand around values JSON cannot
 * carry, and the last merges a live quote into the points. The flag in the expected chart points
 * is true just when the quote was taken in.
 */
#include "TirakCore/history/MarketHistorySeries.h"

#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::HistoryAnswer;

using Kind = MarketHistoryError::Kind;

TEST(MarketHistorySeries, DecodesPointsInOrder)
{
    HistoryAnswer answer;
    // Each text is a date in Unix seconds and a value. 1735776000.25 has to keep its quarter of a
    // second, and 1e3 has to read as 1000.
    answer.points = {"1735689600, 82150.5", "1735776000.25, 1e3"};
    // An unknown key, even with nested content, must not make the decoding fail.
    answer.extra = R"(,"note":{"any":["thing"]})";
    const MarketHistoryResult result = MarketHistorySeries::decode(answer.json());
    ASSERT_TRUE(result) << result.error();
    const MarketHistorySeries expected{
        "USD", "1m", "IRT", "daily", "nerkhara",
        {{at("2025-01-01T00:00:00Z"), 82150.5}, {at("2025-01-02T00:00:00.250Z"), 1000}},
    };
    EXPECT_EQ(result.value(), expected);
    // check() returns the failure, so nullopt means the series passes for this asset and range.
    EXPECT_EQ(result->check("USD", "1m"), std::nullopt);
}

TEST(MarketHistorySeries, CheckRefusesNonFiniteValues)
{
    // JSON cannot carry these; the check still stands between any series and a chart.
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()}) {
        // Asset and range match the arguments of check() below, which leaves the value as the
        // reason for refusal.
        const MarketHistorySeries series{"USD", "1d", "IRT", "intraday", "x", {{at("2025-01-01T00:00:00Z"), value}}};
        const auto failure = series.check("USD", "1d");
        ASSERT_TRUE(failure) << value;
        EXPECT_EQ(failure->kind, Kind::cannotParseResponse) << value;
    }
}

TEST(MarketHistorySeries, ChartPointsTakeTheLiveQuote)
{
    // The time is handed to chartPoints() rather than read from a clock, so the window edges can
    // be tested to the second.
    const Date now = at("2025-06-05T12:00:00Z");
    const MarketHistoryPoint first{now - 3600s, 100};
    const MarketHistoryPoint last{now - 600s, 110};
    const MarketHistorySeries series{"USD", "1d", "IRT", "intraday", "x", {first, last}};
    const auto quote = [](Date date, double value, std::string unit = "IRT") {
        return MarketHistoryQuote{{date, value}, std::move(unit), true};
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const MarketChartPoints unchanged{{first, last}, false};

    struct Case {
        const char* name;
        MarketHistorySeries series;
        std::optional<MarketHistoryQuote> quote;
        MarketChartPoints expected;
    };
    // "1D" is not the text of a range, so there is no window to test the quote against and the
    // points come back without it.
    MarketHistorySeries badRange = series;
    badRange.range = "1D";
    MarketHistorySeries empty = series;
    empty.points.clear();
    // The last point is at 11:50. A quote at 12:00 is appended, one at 11:50 replaces 110 with
    // 111, and one at 11:49:59 is ignored. The quote also needs a finite value above zero and the
    // series' own unit. An empty series has no last point to compare with, but its unit still has
    // to match.
    const Case cases[] = {
        {"no quote", series, std::nullopt, unchanged},
        {"later quote is appended", series, quote(now, 120), {{first, last, {now, 120}}, true}},
        {"same date replaces the last point", series, quote(last.date, 111), {{first, {last.date, 111}}, true}},
        {"earlier than the last point", series, quote(last.date - 1s, 120), unchanged},
        {"other unit", series, quote(now, 120, "USD"), unchanged},
        {"zero", series, quote(now, 0), unchanged},
        {"negative", series, quote(now, -5), unchanged},
        {"not a number", series, quote(now, nan), unchanged},
        {"infinite", series, quote(now, infinity), unchanged},
        {"range text not a range", badRange, quote(now, 120), {{first, last}, false}},
        {"outside the day's window", series, quote(now - 86'401s, 120), unchanged},
        {"30 s ahead of now", series, quote(now + 30s, 120), {{first, last, {now + 30s, 120}}, true}},
        {"31 s ahead of now", series, quote(now + 31s, 120), unchanged},
        {"empty series", empty, quote(now, 120), {{{now, 120}}, true}},
        {"empty series, other unit", empty, quote(now, 120, "USDT"), {{}, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.series.chartPoints(c.quote, now), c.expected) << c.name;
}

} // namespace
} // namespace tirak
