/*
 * Turns dated portfolio points into chart geometry and text, keeping nothing between calls. runs()
 * cuts the points into unbroken stretches of samples, from which valueRange() takes the value
 * axis, while timeAxis() reads the points themselves. A Plot filled with both axes maps a sample
 * to a location and a location back to an instant. nearest() leads from such an instant to a
 * point, whose date can then serve as the selection. Selections are matched by exact date, so an
 * instant straight from Plot::date() will seldom match one.
 */
#include "TirakCore/portfolio/PortfolioHistoryPlot.h"

#include "TirakCore/calendar/CivilDay.h"

#include <algorithm>
#include <cmath>

namespace tirak::PortfolioHistoryPlot {

namespace {

double secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

Date offset(Date from, double seconds)
{
    // Rounds to the nearest tick of Date, as fractional seconds do not convert to its duration
    // implicitly.
    return from + std::chrono::round<Date::duration>(std::chrono::duration<double>(seconds));
}

std::string persianDigits(const std::string& latin)
{
    // Each of these digits takes two bytes in UTF-8, so the table holds strings, not chars.
    static const char* const digits[] = {"\u06f0", "\u06f1", "\u06f2", "\u06f3", "\u06f4",
                                         "\u06f5", "\u06f6", "\u06f7", "\u06f8", "\u06f9"};
    std::string text;
    for (const char c : latin) text += (c >= '0' && c <= '9') ? digits[c - '0'] : std::string(1, c);
    return text;
}

} // namespace

const std::optional<Decimal>& value(const PortfolioPoint& point, PortfolioCurrency currency)
{
    // Both branches name a member of the point, so the reference returned is good only as long as
    // the point is.
    return currency == PortfolioCurrency::usd ? point.usd : point.toman;
}

std::vector<Run> runs(const std::vector<PortfolioPoint>& points, PortfolioCurrency currency)
{
    std::vector<Run> result;
    for (std::size_t index = 0; index < points.size(); ++index) {
        const auto& amount = value(points[index], currency);
        if (!amount) continue;
        const double number = amount->toDouble();
        // One NaN or infinity would spoil the range and with it the position of every sample, so
        // it ends a run just as a missing value does.
        if (!std::isfinite(number)) continue;
        const Sample sample{index, points[index].date, number};
        // Skipped points leave a hole in the indices: values at 0, 1 and 3 give the runs {0, 1}
        // and {3}. A run is created with its first sample, so back().back() exists.
        if (!result.empty() && result.back().back().index + 1 == index)
            result.back().push_back(sample);
        else
            result.push_back({sample});
    }
    return result;
}

std::optional<Range> valueRange(const std::vector<Run>& runs)
{
    std::optional<Range> extent;
    for (const Run& run : runs)
        for (const Sample& sample : run) {
            if (!extent)
                extent = Range{sample.value, sample.value};
            else {
                extent->lower = std::min(extent->lower, sample.value);
                extent->upper = std::max(extent->upper, sample.value);
            }
        }
    if (!extent) return std::nullopt;
    // Samples from 100 to 200 get 12 of headroom and an axis from 88 to 212. A flat 50 would get
    // none, so the floor of 0.1 applies and the axis is 49.9 to 50.1; position() divides by this
    // span.
    double headroom = (extent->upper - extent->lower) * 0.12;
    headroom = extent->upper > 0.01 ? std::max(headroom, extent->upper * 0.002) : std::max(headroom, 0.00002);
    return Range{std::max(extent->lower - headroom, 0.0), extent->upper + headroom};
}

TimeAxis timeAxis(const std::vector<PortfolioPoint>& points)
{
    const Date first = points.front().date;
    const Date last = points.back().date;
    // Only the two ends are read, so the points should be in date order. A lone point gets a
    // day-wide axis and sits at mid-width, and x() has a span above zero to divide by.
    if (first < last) return {first, last};
    return {first - std::chrono::hours(12), first + std::chrono::hours(12)};
}

// A chart narrower than its two margins gets a width of 0 instead of a negative one.
double Plot::drawWidth() const { return std::max(width - 2 * margin, 0.0); }
double Plot::drawHeight() const { return std::max(height - 2 * margin, 0.0); }

double Plot::x(Date date) const
{
    const double span = secondsBetween(dates.start, dates.end);
    return left() + drawWidth() * secondsBetween(dates.start, date) / span;
}

Point Plot::position(const Sample& sample) const
{
    const double span = values.upper - values.lower;
    // y grows downwards, hence the subtraction from the bottom. At height 110 with an axis of 88
    // to 212, a value of 150 is halfway up: 105 - 0.5 * 100 = 55.
    return {x(sample.date), bottom() - (sample.value - values.lower) / span * drawHeight()};
}

std::optional<Date> Plot::date(Point at) const
{
    // The right and bottom edges are outside. The margins are inside, and the clamp below gives
    // them the first or last instant of the axis.
    if (at.x < 0 || at.y < 0 || at.x >= width || at.y >= height || drawWidth() <= 0) return std::nullopt;
    const double fraction = std::clamp((at.x - left()) / drawWidth(), 0.0, 1.0);
    return offset(dates.start, fraction * secondsBetween(dates.start, dates.end));
}

std::optional<std::size_t> nearest(const std::vector<PortfolioPoint>& points, Date target)
{
    std::optional<std::size_t> chosen;
    double best = 0;
    for (std::size_t index = 0; index < points.size(); ++index) {
        const double distance = std::abs(secondsBetween(points[index].date, target));
        // The strict comparison keeps the lower index on a tie; the scan covers all points and
        // does not rely on their order.
        if (!chosen || distance < best) {
            chosen = index;
            best = distance;
        }
    }
    return chosen;
}

std::optional<std::size_t> selectedPoint(const std::vector<PortfolioPoint>& points, std::optional<Date> selection)
{
    if (!selection) return std::nullopt;
    for (std::size_t index = 0; index < points.size(); ++index)
        if (points[index].date == *selection) return index;
    return std::nullopt;
}

std::optional<Sample> selectedSample(const std::vector<Run>& runs, std::optional<Date> selection)
{
    if (!selection) return std::nullopt;
    for (const Run& run : runs)
        for (const Sample& sample : run)
            if (sample.date == *selection) return sample;
    return std::nullopt;
}

std::optional<Date> stepped(const std::vector<PortfolioPoint>& points, std::optional<Date> selection, int direction)
{
    if (points.empty()) return std::nullopt;
    const std::size_t last = points.size() - 1;
    // Without a match the last point is the start, so -1 goes to the one before it and +1 stays
    // there.
    const std::size_t current = selectedPoint(points, selection).value_or(last);
    std::size_t next = current;
    // Only the sign of the direction counts. The test for 0 keeps the unsigned index from
    // wrapping, and a direction of 0 hands the selection back even when it matches no point.
    if (direction > 0)
        next = std::min(current + 1, last);
    else if (direction < 0)
        next = current == 0 ? 0 : current - 1;
    else
        return selection;
    return points[next].date;
}

std::string spokenSelection(const std::vector<PortfolioPoint>& points, PortfolioCurrency currency, bool fa,
                            std::optional<Date> selection)
{
    if (points.empty()) return {};
    const PortfolioPoint& point = points[selectedPoint(points, selection).value_or(points.size() - 1)];
    const auto& amount = value(point, currency);
    const std::string valueText = amount ? portfolioAmount(currency, *amount, fa)
                                         : (fa ? "\u062f\u0631 \u062f\u0633\u062a\u0631\u0633 \u0646\u06cc\u0633\u062a"
                                               : "Unavailable");
    return dateLabel(point.date, fa) + (fa ? "\u060c " : ", ") + valueText;
}

std::string dateLabel(Date date, bool fa)
{
    // The day turns at Tehran's midnight: 21:00 UTC is already 00:30 of the next day there.
    const CivilDay day = CivilDay::from(date, TimeZoneID{"Asia/Tehran"});
    const std::string number = std::to_string(day.day());
    return (fa ? persianDigits(number) : number) + " " + day.monthName(fa);
}

} // namespace tirak::PortfolioHistoryPlot
