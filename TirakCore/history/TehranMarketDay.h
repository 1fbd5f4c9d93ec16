#pragma once

// The market day of Tehran: the zone in which "today" is decided for the
// prices of a calendar day.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/platform/Clock.h"

namespace tirak::TehranMarketDay {

// "Asia/Tehran" (a fixed +03:30 should ICU ever lack it).
const TimeZoneID& zone();

// 12:00:00 in Tehran on the civil day; of a repeated wall time the first,
// of a skipped one the next valid time.
Date noon(const CivilDay& day);

} // namespace tirak::TehranMarketDay
