/*
 * Turns a typed year and a picked month into the first day of that month, then moves a navigation
 * there; a year that doesn't parse, an invalid date or a month out of bounds gives an empty
 * result.
 */
#include "TirakApp/calendar/MonthJumpForm.h"

#include "TirakApp/calendar/CalendarBounds.h"
#include "TirakApp/fields/NumberParsing.h"
#include "TirakApp/style/Digits.h"

namespace tirak {

MonthJumpForm MonthJumpForm::showing(const CivilDay& visibleMonth, bool persian)
{
    return {digits(visibleMonth.year(), persian), static_cast<int>(visibleMonth.month())};
}

std::optional<CivilDay> MonthJumpForm::destination() const
{
    const auto number = parseNumber(year);
    if (!number)
        return std::nullopt;
    const auto first = CivilDay::validated(*number, month, 1);
    // The order matters: the bounds check dereferences the day, so it must have been validated.
    if (!first || !CalendarBounds::showsMonthOf(*first))
        return std::nullopt;
    return first;
}

std::optional<CalendarNavigation> MonthJumpForm::go(const CalendarNavigation& navigation) const
{
    const auto target = destination();
    if (!target)
        return std::nullopt;
    return CalendarBounds::showing(navigation, *target);
}

} // namespace tirak
