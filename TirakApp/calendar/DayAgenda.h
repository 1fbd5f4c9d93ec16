#pragma once

// The items of one day's agenda, shared by the calendar page's agenda and the
// panel's: the day's public holidays and other occasions, the personal events
// of the prebuilt day index (never read from the calendar store here, since
// this runs while painting) and the tasks due that day in any column.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/Occasion.h"
#include "TirakCore/events/SharedEvent.h"
#include "TirakCore/kit/TirakPalette.h"
#include "TirakCore/tasks/BoardTask.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tirak {

class CalendarOccasions;
class EventDayIndex;

struct DayAgenda {
    CivilDay day;
    std::vector<Occasion> holidays = {};  // occasion order
    std::vector<Occasion> occasions = {}; // the others, occasion order
    std::vector<SharedEvent> events = {}; // as the index gives them
    std::vector<BoardTask> tasks = {};    // as the task list gives them
    bool eventsPending = false;           // the day's events are still being read

    bool empty() const { return holidays.empty() && occasions.empty() && events.empty() && tasks.empty(); }
    // An empty day says so only once its events are read: it may yet have some.
    bool saysNothingScheduled() const { return empty() && !eventsPending; }

    // `events` may be null (no index yet): then the day has no events.
    static DayAgenda of(const CivilDay& day, const std::vector<BoardTask>& tasks, const EventDayIndex* events,
                        const CalendarOccasions& occasions);
};

// The 24-bit colour of an event's colour text: hexadecimal digits with an
// optional leading "+" ("-" only for zero); none when empty, malformed or
// above 0xFFFFFF (a wider value would overflow the red channel).
std::optional<std::uint32_t> eventColorValue(std::string_view hex);

// The calendar page's single colour, and the panel's pair, for events whose
// colour text cannot be read.
inline constexpr std::uint32_t agendaEventFallback = 0x397981;
inline constexpr AdaptiveColor panelEventFallback{0x346F5A, 0x78CCAC};

AdaptiveColor pageEventColor(std::string_view hex);
AdaptiveColor panelEventColor(std::string_view hex);

// The column a done toggle moves a task to: open tasks become done, a done
// task goes back to the to-do lane.
TaskColumn toggledColumn(TaskColumn column);

// Only web pages are opened from an occasion's source link.
bool isOpenableSource(std::string_view url);

} // namespace tirak
