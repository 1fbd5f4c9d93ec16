#pragma once

// The months a calendar can show. The calendar core knows the Solar Hijri
// years 1 ... 9999; a month grid holds 42 days and spills into the
// neighbouring months, so only months whose whole grid lies inside those
// years are shown. Every move of a calendar (arrows, keys, clicks, the month
// jump, Today) goes through here and stops at the ends.

#include "TirakCore/calendar/CalendarNavigation.h"
#include "TirakCore/calendar/CivilDay.h"

#include <cstdint>
#include <optional>

namespace tirak {

class CalendarBounds {
public:
    // First days of the first and the last month that can be shown.
    static const CivilDay& firstMonth();
    static const CivilDay& lastMonth();

    // True when the day's month can be shown.
    static bool showsMonthOf(const CivilDay& day);

    // The visible month stepped by `months`; none past either end.
    static std::optional<CalendarNavigation> steppingMonth(const CalendarNavigation& navigation, std::int64_t months);
    // The day selected and its month shown; none when that month cannot be shown.
    static std::optional<CalendarNavigation> selecting(const CalendarNavigation& navigation, const CivilDay& day);
    // An arrow key's move: a visible selection moves by `days`, a hidden one
    // jumps to the first of the visible month; none past either end.
    static std::optional<CalendarNavigation> moving(const CalendarNavigation& navigation, std::int64_t days);
    // The visible month changed to `month`'s month, the selection kept; none
    // when it cannot be shown.
    static std::optional<CalendarNavigation> showing(const CalendarNavigation& navigation, const CivilDay& month);
};

} // namespace tirak
