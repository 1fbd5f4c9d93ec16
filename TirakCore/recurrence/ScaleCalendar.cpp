/*
 * Gives each caller a calendar of its own: "chinese" and "dangi" are cloned from prototypes kept
 * for the whole process, and other types go to ICU's factory through a locale keyword.
 */
#include "TirakCore/recurrence/ScaleCalendar.h"

#include "TirakCore/recurrence/LunarCalendar.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace tirak::recurrence {

namespace {

// Made once and copied, as ICU copies the calendars it keeps by locale: making one reads the locale's
// week data, which takes ten times as long as a copy.
const LunarCalendar* lunarPrototype(bool ofDangi)
{
    const auto make = [](bool dangi) -> const LunarCalendar* {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(dangi ? "@calendar=dangi" : "@calendar=chinese");
        icu::TimeZone* zone = icu::TimeZone::getUnknown().clone();
        std::unique_ptr<LunarCalendar> calendar(dangi ? LunarCalendar::dangi(zone, locale, status)
                                                      : LunarCalendar::chinese(zone, locale, status));
        return U_SUCCESS(status) ? calendar.release() : nullptr;
    };
    // The first call makes both, whichever type it asked for, and C++ lets one thread do it while
    // others wait. A null from a failed making stays, so that type gives none from then on.
    static const LunarCalendar* const chinese = make(false);
    static const LunarCalendar* const dangi = make(true);
    return ofDangi ? dangi : chinese;
}

} // namespace

std::unique_ptr<icu::Calendar> calendarOfType(const std::string& type)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar;
    if (type == "chinese" || type == "dangi") {
        const LunarCalendar* prototype = lunarPrototype(type == "dangi");
        if (!prototype) return nullptr;
        calendar.reset(prototype->clone());
        // A clone carries its prototype's time, while createInstance starts at the present.
        calendar->setTime(icu::Calendar::getNow(), status);
    } else {
        // createInstance adopts the zone, so it gets a clone.
        calendar.reset(icu::Calendar::createInstance(icu::TimeZone::getUnknown().clone(),
                                                     icu::Locale(("@calendar=" + type).c_str()), status));
    }
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

} // namespace tirak::recurrence
