/*
 * Decides which months a calendar may show and turns each move into a new navigation, or none when
 * it would leave that range. The two ends are searched once, inwards from the extreme months, and
 * a move gives a result only after its month has passed the range check. The navigation passed in
 * is not altered; callers get a changed copy.
 */
#include "TirakApp/calendar/CalendarBounds.h"

namespace tirak {
namespace {

bool gridIsWhole(const CivilDay& month)
{
    // The grid is a run of consecutive days, so its first and last day speak for those between.
    const auto grid = month.monthGrid();
    const auto valid = [](const CivilDay& day) {
        return CivilDay::validated(day.year(), day.month(), day.day()).has_value();
    };
    return valid(grid.front()) && valid(grid.back());
}

// `step` points inwards: 1 from the first month, -1 from the last.
CivilDay findEnd(CivilDay month, std::int64_t step)
{
    // At most a couple of months at either end spill over.
    while (!gridIsWhole(month))
        month = month.addingMonths(step).monthStart();
    return month;
}

} // namespace

const CivilDay& CalendarBounds::firstMonth()
{
    static const CivilDay first = findEnd(*CivilDay::validated(1, 1, 1), 1);
    return first;
}

const CivilDay& CalendarBounds::lastMonth()
{
    static const CivilDay last = findEnd(*CivilDay::validated(9999, 12, 1), -1);
    return last;
}

bool CalendarBounds::showsMonthOf(const CivilDay& day)
{
    const CivilDay month = day.monthStart();
    return month >= firstMonth() && month <= lastMonth();
}

std::optional<CalendarNavigation> CalendarBounds::steppingMonth(const CalendarNavigation& navigation,
                                                                std::int64_t months)
{
    const CivilDay current = navigation.visibleMonth;
    // Step from inside the range only, so the arithmetic never leaves the core's years.
    if (months > 0 && current >= lastMonth())
        return std::nullopt;
    if (months < 0 && current <= firstMonth())
        return std::nullopt;
    // A target past either end is refused by showing(), not shortened to the end; a step of 0
    // gives the present month again.
    const CivilDay target = current.addingMonths(months).monthStart();
    return showing(navigation, target);
}

std::optional<CalendarNavigation> CalendarBounds::selecting(const CalendarNavigation& navigation,
                                                            const CivilDay& day)
{
    if (!showsMonthOf(day))
        return std::nullopt;
    CalendarNavigation next = navigation;
    next.select(day);
    return next;
}

std::optional<CalendarNavigation> CalendarBounds::moving(const CalendarNavigation& navigation, std::int64_t days)
{
    // `days` is ignored here: the first key press only brings the selection back into view.
    if (!navigation.visibleSelection())
        return selecting(navigation, navigation.visibleMonth);
    // The shown months' grids lie inside the core's years, and a key moves a week at most.
    return selecting(navigation, navigation.selectedDay.addingDays(days));
}

std::optional<CalendarNavigation> CalendarBounds::showing(const CalendarNavigation& navigation,
                                                          const CivilDay& month)
{
    if (!showsMonthOf(month))
        return std::nullopt;
    CalendarNavigation next = navigation;
    next.browseTo(month);
    return next;
}

} // namespace tirak
