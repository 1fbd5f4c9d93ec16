#pragma once

// Personal events of a range of civil days, filed under every day each one
// touches. An immutable value built once per range.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/events/SharedEvent.h"

#include <map>
#include <vector>

namespace tirak {

class EventDayIndex {
public:
    EventDayIndex() = default;
    // Files each event under its days in `zone`, clipped to from ... through;
    // within a day the events keep the order given here.
    EventDayIndex(const std::vector<SharedEvent>& events, const CivilDay& from, const CivilDay& through,
                  const TimeZoneID& zone);

    // The events filed under the day; empty when there are none.
    const std::vector<SharedEvent>& events(const CivilDay& day) const;

    // Days without events have no entry.
    std::map<CivilDay, std::vector<SharedEvent>> byDay;

    bool operator==(const EventDayIndex&) const = default;
};

} // namespace tirak
