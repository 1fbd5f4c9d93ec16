#pragma once

// One personal calendar event as a plain value, independent of the calendar
// store it was read from.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Json.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

namespace tirak {

class EventDayIndex;
class PersonalAgenda;

struct SharedEvent {
    std::string id; // for events read from the store: calendar id | event id | occurrence seconds since 2001
    std::string title;
    Date start;
    Date end;
    bool allDay = false;
    std::string colorHex; // "RRGGBB", upper case, no "#"
    std::optional<std::string> calendarID;
    // All-day events only: the first civil day and the first day after the
    // event, in the event's own zone. They pin the event to its calendar days
    // when it is looked at in another zone.
    std::optional<CivilDay> allDayStart;
    std::optional<CivilDay> allDayEnd;

    SharedEvent() = default;
    // Derives allDayStart and allDayEnd from start, end and `eventZone` when
    // allDay is set; the zone itself is not kept.
    SharedEvent(std::string id, std::string title, Date start, Date end, bool allDay, std::string colorHex,
                std::optional<std::string> calendarID, const TimeZoneID& eventZone);

    // True when the day lies within the event's days in the zone.
    bool occurs(const CivilDay& day, const TimeZoneID& zone) const;

    // Keyed coding: "id", "title", "start", "end" (seconds since 2001), "allDay",
    // "colorHex", and "calendarID", "allDayStart", "allDayEnd" only when present.
    Json toJson() const;
    // None when a member is missing or of another kind, or a day does not exist.
    static std::optional<SharedEvent> fromJson(const Json& json);

    bool operator==(const SharedEvent&) const = default;

private:
    friend class EventDayIndex;
    friend class PersonalAgenda;
class PersonalAgenda;
    // The first and last civil day the event touches in the zone; none when it ends before it starts.
    std::optional<std::pair<CivilDay, CivilDay>> days(const TimeZoneID& zone) const;
};

std::ostream& operator<<(std::ostream& out, const SharedEvent& event);

} // namespace tirak
