#pragma once

// The time text of a personal event listed under one civil day: "All day", or
// the part of the event that falls on that day as a short time range.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/events/SharedEvent.h"

#include <QString>

namespace tirak {

// `zone` is the viewer's zone (the current one when the pages call it).
QString agendaTime(const SharedEvent& event, const CivilDay& day, bool persian,
                   const TimeZoneID& zone = TimeZoneID::current());

} // namespace tirak
