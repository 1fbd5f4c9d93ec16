#pragma once

// The month jump's form: a year text and a month, and the month they name
// when it can be shown. The view keeps one of these while its popover is open.

#include "TirakCore/calendar/CalendarNavigation.h"
#include "TirakCore/calendar/CivilDay.h"

#include <QString>

#include <optional>

namespace tirak {

struct MonthJumpForm {
    QString year;  // as typed; never rewritten while typing
    int month = 1; // 1 ... 12

    // Every opening starts from the month on show: its year in the
    // interface's digits and its month.
    static MonthJumpForm showing(const CivilDay& visibleMonth, bool persian);

    // The first day of the named month, when the year reads as a number and
    // the month can be shown; none otherwise (Go stays disabled).
    std::optional<CivilDay> destination() const;

    // Go: the same selection with the destination as the visible month.
    std::optional<CalendarNavigation> go(const CalendarNavigation& navigation) const;
};

} // namespace tirak
