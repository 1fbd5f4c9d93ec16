/*
 * Works out one DayMarks per cell of a month grid, then reduces a cell's marks to a single number
 * colour and a single background. month() takes the due days as a set, which dueDays() builds
 * first from the tasks, so a cell costs one lookup rather than a pass over the task list. Nothing
 * is kept between calls.
 */
#include "TirakApp/calendar/DayMarks.h"

#include "TirakApp/calendar/CalendarBounds.h"
#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/events/EventDayIndex.h"

namespace tirak {

DayNumberColor dayNumberColor(const DayMarks& marks)
{
    if (marks.selected)
        return DayNumberColor::white;
    if (marks.holiday)
        return DayNumberColor::holiday;
    if (marks.outside())
        return DayNumberColor::muted;
    return DayNumberColor::ink;
}

DayBackground pageBackground(const DayMarks& marks, bool hovered)
{
    if (marks.selected)
        return DayBackground::selection;
    // Tested before the hover, so today keeps its ring under the pointer.
    if (marks.today)
        return DayBackground::todayRing;
    if (hovered)
        return DayBackground::hover;
    return DayBackground::none;
}

std::unordered_set<CivilDay> DayMarksModel::dueDays(const std::vector<BoardTask>& tasks)
{
    std::unordered_set<CivilDay> days;
    for (const BoardTask& task : tasks)
        if (task.dueDate)
            days.insert(*task.dueDate);
    return days;
}

std::vector<DayMarks> DayMarksModel::month(const CalendarNavigation& navigation, const CivilDay& today,
                                           const std::unordered_set<CivilDay>& dueDays,
                                           const EventDayIndex* events, const CalendarOccasions& occasions)
{
    const CivilDay& visible = navigation.visibleMonth;
    const auto grid = visible.monthGrid();
    // Whole weeks only: a month that spans five weeks gives 35 cells, whatever more the grid
    // holds.
    const std::size_t count = static_cast<std::size_t>(visible.monthWeekCount()) * 7;
    const auto selection = navigation.visibleSelection();
    // If the visible month is not given by its first day, no cell counts as inside it, and so none
    // is marked as today either.
    const bool monthIsShowable = visible.day() == 1;

    std::vector<DayMarks> cells;
    cells.reserve(count);
    for (std::size_t index = 0; index < count && index < grid.size(); ++index) {
        const CivilDay& day = grid[index];
        DayMarks marks{.day = day};
        marks.inMonth = monthIsShowable && day.year() == visible.year() && day.month() == visible.month();
        marks.selected = selection && *selection == day;
        marks.today = marks.inMonth && day == today;
        marks.friday = day.weekday() == 6;
        marks.showable = CalendarBounds::showsMonthOf(day);
        // A day with both kinds of occasion gets both flags.
        for (const Occasion& occasion : occasions.on(day)) {
            if (occasion.isPublicHoliday)
                marks.holiday = true;
            else
                marks.occasion = true;
        }
        marks.dueTask = dueDays.contains(day);
        marks.events = !marks.dueTask && events && !events->events(day).empty();
        cells.push_back(std::move(marks));
    }
    return cells;
}

} // namespace tirak
