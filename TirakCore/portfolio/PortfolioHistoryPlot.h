#pragma once

// What the portfolio's daily value chart draws and says, without drawing it:
// the runs of days that have a value, the two axes, where a day sits in the
// chart, which day the pointer is nearest, the assistive steps and the spoken
// reading. Time always runs left to right, in both languages.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/portfolio/PortfolioCurrency.h"
#include "TirakCore/portfolio/PortfolioPoint.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tirak::PortfolioHistoryPlot {

struct Sample {
    std::size_t index = 0; // position among the points
    Date date;
    double value = 0;

    bool operator==(const Sample&) const = default;
};

// Neighbouring points that all have a value; a point without one ends a run.
using Run = std::vector<Sample>;
std::vector<Run> runs(const std::vector<PortfolioPoint>& points, PortfolioCurrency currency);

struct Range {
    double lower = 0;
    double upper = 0;

    bool operator==(const Range&) const = default;
};

// The value axis: the samples' extent with 12 % headroom (at least 0.2 % of
// the top, or 0.00002 for a top of at most 0.01), never below 0. None without samples.
std::optional<Range> valueRange(const std::vector<Run>& runs);

struct TimeAxis {
    Date start;
    Date end;

    bool operator==(const TimeAxis&) const = default;
};

// From the first point to the last, or 12 hours either side of the first
// when the dates do not increase. Needs at least one point.
TimeAxis timeAxis(const std::vector<PortfolioPoint>& points);

struct Point {
    double x = 0;
    double y = 0;
};

// The chart's geometry at one size: a 5-point margin around the drawing rectangle.
struct Plot {
    double width = 0;
    double height = 0;
    TimeAxis dates;
    Range values;

    static constexpr double margin = 5;
    double left() const { return margin; }
    double top() const { return margin; }
    double drawWidth() const;
    double drawHeight() const;
    double bottom() const { return top() + drawHeight(); }

    double x(Date date) const;
    Point position(const Sample& sample) const;
    // The instant under a location inside the chart; only x counts.
    std::optional<Date> date(Point at) const;
};

// The point nearest to `target` (the earlier one on a tie); none without points.
std::optional<std::size_t> nearest(const std::vector<PortfolioPoint>& points, Date target);

// The first point whose date is exactly `selection`.
std::optional<std::size_t> selectedPoint(const std::vector<PortfolioPoint>& points, std::optional<Date> selection);

// The first sample of the runs dated exactly `selection`.
std::optional<Sample> selectedSample(const std::vector<Run>& runs, std::optional<Date> selection);

// One assistive step (+1 later, −1 earlier) from the selected point, or from
// the last one when nothing matches; stays at either end. None without points.
std::optional<Date> stepped(const std::vector<PortfolioPoint>& points, std::optional<Date> selection, int direction);

// "12 Ordibehesht, $1,250" / "۱۲ اردیبهشت، $1,250": the selected day, else the
// last one; empty without points.
std::string spokenSelection(const std::vector<PortfolioPoint>& points, PortfolioCurrency currency, bool fa,
                            std::optional<Date> selection);

// The day of month and the Solar Hijri month name of a date in Tehran ("12 Ordibehesht", "۱۲ اردیبهشت").
std::string dateLabel(Date date, bool fa);

// The value of a point in a currency.
const std::optional<Decimal>& value(const PortfolioPoint& point, PortfolioCurrency currency);

} // namespace tirak::PortfolioHistoryPlot
