/*
 * Keeps a selected day and a month on show, which browsing lets drift apart and selecting brings
 * together again. The methods reduce visibleMonth to its first day on each change, so one equality
 * test tells whether the selection is in view.
 */
#include "TirakCore/calendar/CalendarNavigation.h"

namespace tirak {

CalendarNavigation::CalendarNavigation(const CivilDay& selecting)
    : selectedDay(selecting)
    , visibleMonth(selecting.monthStart())
{
}

std::optional<CivilDay> CalendarNavigation::visibleSelection() const
{
    if (selectedDay.monthStart() == visibleMonth)
        return selectedDay;
    return std::nullopt;
}

void CalendarNavigation::browseTo(const CivilDay& day) { visibleMonth = day.monthStart(); }

void CalendarNavigation::browseMonths(std::int64_t months)
{
    visibleMonth = visibleMonth.addingMonths(months).monthStart();
}

void CalendarNavigation::select(const CivilDay& day)
{
    selectedDay = day;
    visibleMonth = day.monthStart();
}

void CalendarNavigation::moveSelection(std::int64_t days)
{
    select(visibleSelection() ? selectedDay.addingDays(days) : visibleMonth);
}

void CalendarNavigation::updateToday(const CivilDay& oldToday, const CivilDay& newToday)
{
    if (selectedDay != oldToday)
        return;
    // Moved only when the old today's month is on show, so a month the user browsed to stays put.
    if (visibleMonth == oldToday.monthStart())
        visibleMonth = newToday.monthStart();
    selectedDay = newToday;
}

} // namespace tirak
