#pragma once

// The state of a month calendar: the selected day and the month on show. The
// selection may lie outside the month on show after browsing.

#include "TirakCore/calendar/CivilDay.h"

#include <cstdint>
#include <optional>

namespace tirak {

struct CalendarNavigation {
    CivilDay selectedDay;
    CivilDay visibleMonth; // always the month's first day

    explicit CalendarNavigation(const CivilDay& selecting);

    // The selection when it lies in the month on show.
    std::optional<CivilDay> visibleSelection() const;

    // Show another month; the selection stays.
    void browseTo(const CivilDay& day);
    void browseMonths(std::int64_t months);

    // Select a day and show its month.
    void select(const CivilDay& day);
    // Moves a visible selection by the days; a hidden one jumps to the first
    // day of the month on show instead.
    void moveSelection(std::int64_t days);
    // Follows the civil day's change when the selection sat on the old today.
    void updateToday(const CivilDay& oldToday, const CivilDay& newToday);

    friend bool operator==(const CalendarNavigation&, const CalendarNavigation&) = default;
};

} // namespace tirak
