#pragma once

// The two market time zones of the portfolio and the calendar prices: Tehran,
// where currencies, gold and Tehran listings trade, and New York, where world
// shares do. Both come from ICU's zone data; should it ever lack one, a fixed
// offset stands in rather than failing the whole program.

#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/platform/Clock.h"

#include <cstdint>
#include <string_view>

namespace tirak::MarketZones {

// "Asia/Tehran", else "GMT+03:30".
const TimeZoneID& tehran();
// "America/New_York", else "GMT-05:00" (its standard time).
const TimeZoneID& newYork();

// The zone of `id` when ICU knows it, else the fixed-offset zone `fallback`.
TimeZoneID resolved(std::string_view id, std::string_view fallback);

// Seconds the zone is ahead of UTC at the instant (0 for a zone ICU lacks).
std::int64_t secondsFromGMT(const TimeZoneID& zone, Date instant);

// The Gregorian date of the instant's wall-clock time in the zone, as a day
// number since 1970-01-01: the instant plus the zone's offset, in whole days.
std::int64_t localDayNumber(Date instant, const TimeZoneID& zone);

} // namespace tirak::MarketZones
