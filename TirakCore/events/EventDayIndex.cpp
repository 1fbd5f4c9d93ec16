/*
 * Copies each event into the list of every day it covers within the range, so a lookup is a single
 * map search.
 */
#include "TirakCore/events/EventDayIndex.h"

#include <algorithm>

namespace tirak {

EventDayIndex::EventDayIndex(const std::vector<SharedEvent>& events, const CivilDay& from, const CivilDay& through,
                             const TimeZoneID& zone)
{
    for (const SharedEvent& event : events) {
        const auto days = event.days(zone);
        // An event that ends before it starts has no days and is left out.
        if (!days) continue;
        const CivilDay upper = std::min(days->second, through);
        // Steps only over the days the event covers within the range.
        for (CivilDay day = std::max(days->first, from); day <= upper; day = day.addingDays(1))
            byDay[day].push_back(event);
    }
}

const std::vector<SharedEvent>& EventDayIndex::events(const CivilDay& day) const
{
    // Shared by all misses, so the returned reference stays valid.
    static const std::vector<SharedEvent> none;
    const auto found = byDay.find(day);
    return found == byDay.end() ? none : found->second;
}

} // namespace tirak
