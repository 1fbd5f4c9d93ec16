/*
 * Finds noon in Tehran for a civil day: the day's start comes from the civil calendar, and ICU
 * then moves the wall clock to 12:00 on that day.
 */
#include "TirakCore/history/TehranMarketDay.h"

#include "TirakCore/portfolio/MarketZones.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace tirak::TehranMarketDay {

const TimeZoneID& zone() { return MarketZones::tehran(); }

Date noon(const CivilDay& day)
{
    const Date start = day.interval(zone()).start;
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the new zone, so it is not deleted here.
    icu::GregorianCalendar calendar(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone().id)), status);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar.setTime(static_cast<UDate>(std::chrono::floor<std::chrono::milliseconds>(start.time_since_epoch()).count()),
                     status);
    calendar.set(UCAL_HOUR_OF_DAY, 12);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    const UDate millis = calendar.getTime(status);
    // Noon of a day that exists always exists; the start of the day is the only sane answer otherwise.
    if (U_FAILURE(status)) return start + std::chrono::hours(12);
    // ICU counts milliseconds in a double; rounding gives a whole number before the scaling to
    // microseconds.
    return Date(std::chrono::microseconds(static_cast<std::int64_t>(std::llround(millis)) * 1000));
}

} // namespace tirak::TehranMarketDay
