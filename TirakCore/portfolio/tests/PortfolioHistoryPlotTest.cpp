/*
 * Checks the geometry and texts behind the portfolio history chart. Points, one per day and
 * possibly without a value, are split into runs of drawable samples; the runs give the value axis,
 * all points give the time axis, and both axes form the plot that maps between days and positions.
 * Pointer reading, stepping and spoken text go back to the full list of points, so days without a
 * value can still be inspected.
 */
#include "TirakCore/portfolio/PortfolioHistoryPlot.h"

#include "PortfolioTestSupport.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using namespace PortfolioHistoryPlot;
using portfoliotest::at;
using testing::dec;

// Noon UTC on 2026-05-02 plus `day` days (12 Ordibehesht 1405 onwards).
Date day(int n) { return at("2026-05-02T12:00:00Z") + std::chrono::days(n); }

// One point per day; "" leaves that day without a dollar value. Toman is ten thousand times the dollars.
std::vector<PortfolioPoint> series(std::initializer_list<const char*> usd)
{
    std::vector<PortfolioPoint> points;
    int n = 0;
    for (const char* value : usd) {
        // The day advances for empty entries too, which keeps a point's position in the list equal
        // to its day number.
        PortfolioPoint point{day(n++)};
        if (*value) {
            point.usd = dec(value);
            point.toman = dec(value) * Decimal(10000);
        }
        points.push_back(point);
    }
    return points;
}

// Reduces runs to sample indices, so the splitting can be compared without dates and values.
std::vector<std::vector<std::size_t>> indices(const std::vector<Run>& runs)
{
    std::vector<std::vector<std::size_t>> result;
    for (const Run& run : runs) {
        result.emplace_back();
        for (const Sample& sample : run) result.back().push_back(sample.index);
    }
    return result;
}

// A sample keeps its index in the whole series, not in its run: after a gap at 3 the second run
// starts at 4. A day with gaps on both sides forms a run of its own.
TEST(PortfolioHistoryPlot, SplitsTheSeriesIntoRunsAtDaysWithoutValue)
{
    using Runs = std::vector<std::vector<std::size_t>>;
    const struct {
        const char* name;
        std::vector<PortfolioPoint> points;
        Runs expected;
    } cases[] = {
        {"empty", {}, {}},
        {"gap in the middle", series({"1", "2", "3", "", "5", "6", "7", "8", "9"}), Runs{{0, 1, 2}, {4, 5, 6, 7, 8}}},
        {"gaps at both ends", series({"", "2", "3", ""}), Runs{{1, 2}}},
        {"lone days", series({"1", "", "3", "", "5"}), Runs{{0}, {2}, {4}}},
        {"nothing valued", series({"", ""}), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(indices(runs(c.points, PortfolioCurrency::usd)), c.expected) << c.name;

    // Another currency splits by its own missing values; the samples carry its values.
    auto points = series({"1", "2", "3"});
    // Only the toman value goes, so the dollar series would still be one run while toman splits in
    // two.
    points[1].toman.reset();
    const auto toman = runs(points, PortfolioCurrency::toman);
    EXPECT_EQ(indices(toman), (Runs{{0}, {2}}));
    EXPECT_EQ(toman[1][0], (Sample{2, day(2), 30000}));
}

// The axis extends 12% of the spread beyond the lowest and highest value: 1000 to 2000 gives 880
// to 2120. The lower end stops at zero, as 1 - 11.88 would be negative. Flat series still get a
// range with some height, which mapping a value to a position needs.
TEST(PortfolioHistoryPlot, GivesTheValueAxisHeadroom)
{
    const struct {
        const char* name;
        std::vector<PortfolioPoint> points;
        Range expected;
    } cases[] = {
        {"flat", series({"500", "500", "500"}), {499, 501}},
        {"spread", series({"1000", "1500", "2000"}), {880, 2120}},
        {"zero", series({"0", "0"}), {0, 0.00002}},
        {"tiny top", series({"0.005", "0.01"}), {0.0044, 0.0106}},
        {"never below zero", series({"1", "100"}), {0, 111.88}},
    };
    for (const auto& c : cases) {
        const auto range = valueRange(runs(c.points, PortfolioCurrency::usd));
        // Must stop the test here, because the next lines dereference the range.
        ASSERT_TRUE(range) << c.name;
        EXPECT_NEAR(range->lower, c.expected.lower, 1e-9) << c.name;
        EXPECT_NEAR(range->upper, c.expected.upper, 1e-9) << c.name;
    }
    EXPECT_FALSE(valueRange(runs(series({"", ""}), PortfolioCurrency::usd)));
}

// A single day has no length, so the axis takes half a day on each side of it.
TEST(PortfolioHistoryPlot, SpansTheTimeAxisOverAllPoints)
{
    // The ends count even without values, so gaps at either end stay visible.
    EXPECT_EQ(timeAxis(series({"", "2", ""})), (TimeAxis{day(0), day(2)}));
    EXPECT_EQ(timeAxis(series({"7"})), (TimeAxis{day(0) - std::chrono::hours(12), day(0) + std::chrono::hours(12)}));
    auto backwards = series({"1", "2"});
    // With the last date before the first, the axis is built around the first point as if it were
    // alone, which avoids a negative length.
    std::swap(backwards[0].date, backwards[1].date);
    EXPECT_EQ(timeAxis(backwards).start, day(1) - std::chrono::hours(12));
}

TEST(PortfolioHistoryPlot, PlacesSamplesAndReadsThePointer)
{
    const auto points = series({"1000", "1500", "2000"});
    // The drawing width is 210 - 2 * 5 = 200 over two days, so each day takes 100 and day 1 lies
    // at 5 + 100 = 105.
    const Plot plot{210, 86, timeAxis(points), *valueRange(runs(points, PortfolioCurrency::usd))};
    // 5-point margins: x from 5 to 205, y from 5 (top of the range) to 81.
    const Point first = plot.position(Sample{0, day(0), 880});
    EXPECT_DOUBLE_EQ(first.x, 5);
    EXPECT_DOUBLE_EQ(first.y, 81);
    const Point last = plot.position(Sample{2, day(2), 2120});
    EXPECT_DOUBLE_EQ(last.x, 205);
    EXPECT_DOUBLE_EQ(last.y, 5);
    EXPECT_DOUBLE_EQ(plot.position(Sample{1, day(1), 1500}).x, 105);

    // Positions in the margins count as the nearest end of the axis. x = 55 is 50 / 200 of two
    // days, exactly half a day, and the tie goes to the earlier day. The left and top edges belong
    // to the chart, the right and bottom ones do not.
    const struct {
        const char* name;
        Point location;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"left margin", {1, 40}, 0},
        {"right margin", {209.5, 40}, 2},
        {"exactly between two days", {55, 40}, 0},
        {"just past the middle", {55.5, 40}, 1},
        {"on the last day", {205, 0}, 2},
        {"right edge is outside", {210, 40}, std::nullopt},
        {"bottom edge is outside", {100, 86}, std::nullopt},
        {"left of the chart", {-0.5, 40}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto date = plot.date(c.location);
        EXPECT_EQ(date ? nearest(points, *date) : std::nullopt, c.expected) << c.name;
    }
    // A width of 10 is used up by the two 5-point margins, and dividing by the remaining zero
    // would give no usable date.
    EXPECT_FALSE((Plot{10, 86, timeAxis(points), {0, 1}}.date({5, 5}))) << "no drawing width";
}

// No selection, or a date that matches no point, counts as standing on the last day: forward stays
// there, backward goes to the day before. Both ends hold, and days without a value are not
// skipped.
TEST(PortfolioHistoryPlot, StepsThroughAllDays)
{
    const auto points = series({"1", "", "3"});
    const struct {
        const char* name;
        std::optional<Date> selection;
        int direction;
        std::optional<Date> expected;
    } cases[] = {
        {"increment without selection selects the last", std::nullopt, 1, day(2)},
        {"decrement without selection", std::nullopt, -1, day(1)},
        {"onto a day without value", day(2), -1, day(1)},
        {"first stays", day(0), -1, day(0)},
        {"last stays", day(2), 1, day(2)},
        {"a date of no point counts as the last", day(9), -1, day(1)},
    };
    for (const auto& c : cases) EXPECT_EQ(stepped(points, c.selection, c.direction), c.expected) << c.name;
    EXPECT_FALSE(stepped({}, std::nullopt, 1));
}

// Without a matching selection the last day is spoken. Persian text uses Persian digits for the
// date but Latin ones for the amount; 1250 dollars in the series become 12,500,000 toman.
TEST(PortfolioHistoryPlot, SpeaksTheInspectedDay)
{
    const auto points = series({"1250", "", "99.5"});
    const struct {
        std::optional<Date> selection;
        PortfolioCurrency currency;
        bool fa;
        std::string expected;
    } cases[] = {
        {day(0), PortfolioCurrency::usd, false, "12 Ordibehesht, $1,250"},
        {day(0), PortfolioCurrency::toman, true, "۱۲ اردیبهشت، 12,500,000 تومان"},
        {day(1), PortfolioCurrency::usd, false, "13 Ordibehesht, Unavailable"},
        {day(1), PortfolioCurrency::usd, true, "۱۳ اردیبهشت، در دسترس نیست"},
        {std::nullopt, PortfolioCurrency::usd, false, "14 Ordibehesht, $99.5"},
        {day(7), PortfolioCurrency::usd, false, "14 Ordibehesht, $99.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(spokenSelection(points, c.currency, c.fa, c.selection), c.expected) << c.expected;
    EXPECT_EQ(spokenSelection({}, PortfolioCurrency::usd, false, std::nullopt), "");
}

// Tehran is three and a half hours ahead of UTC, so 21:00 is 00:30 on the next day, while 20:00 is
// 23:30 on the same one. The label must not depend on the time zone of the machine.
TEST(PortfolioHistoryPlot, LabelsDaysInTehran)
{
    // 21:00 UTC is already the next day in Tehran.
    EXPECT_EQ(dateLabel(at("2026-05-11T21:00:00Z"), false), "22 Ordibehesht");
    EXPECT_EQ(dateLabel(at("2026-05-11T20:00:00Z"), true), "۲۱ اردیبهشت");
    EXPECT_EQ(dateLabel(at("2026-03-20T12:00:00Z"), false), "29 Esfand");
}

// Unlike the spoken text, this has no fallback to the last day: without a selection, or on a day
// that has no value, there is no sample to mark.
TEST(PortfolioHistoryPlot, FindsTheSelectedSampleOnlyOnValuedDays)
{
    const auto drawn = runs(series({"1", "", "3"}), PortfolioCurrency::usd);
    EXPECT_EQ(selectedSample(drawn, day(2)), (Sample{2, day(2), 3}));
    EXPECT_FALSE(selectedSample(drawn, day(1)));
    EXPECT_FALSE(selectedSample(drawn, std::nullopt));
}

} // namespace
} // namespace tirak
