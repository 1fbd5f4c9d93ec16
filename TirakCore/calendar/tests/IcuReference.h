/*
 * Asks ICU directly for Persian and Gregorian dates, using two GMT calendars kept as long as the
 * object. An instant at noon links them: fields go in through one calendar, and the resulting
 * milliseconds can be read back through the other. Each question moves a calendar, so one object
 * must not be used by several threads at once.
 */
#pragma once

// Plain ICU conversions on calendars of the test's own, the answers the
// calendar core must give exactly.

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>

namespace tirak::testing {

using Triple = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

class IcuReference {
public:
    IcuReference()
    {
        UErrorCode status = U_ZERO_ERROR;
        // The locale keyword selects the Persian calendar.
        persian_.reset(icu::Calendar::createInstance(*icu::TimeZone::getGMT(), icu::Locale("fa_IR@calendar=persian"),
                                                     status));
        gregorian_ = std::make_unique<icu::GregorianCalendar>(*icu::TimeZone::getGMT(), status);
    }

    // Noon UTC of the date in milliseconds, none when ICU moves the date.
    std::optional<UDate> persianNoon(std::int64_t y, std::int64_t m, std::int64_t d) { return noon(*persian_, y, m, d); }
    std::optional<UDate> gregorianNoon(std::int64_t y, std::int64_t m, std::int64_t d) { return noon(*gregorian_, y, m, d); }

    Triple persianAt(UDate millis) { return fields(*persian_, millis); }
    Triple gregorianAt(UDate millis) { return fields(*gregorian_, millis); }

    int weekdayAt(UDate millis)
    {
        UErrorCode status = U_ZERO_ERROR;
        persian_->setTime(millis, status);
        return persian_->get(UCAL_DAY_OF_WEEK, status);
    }

    int persianMonthLength(std::int64_t y, std::int64_t m)
    {
        UErrorCode status = U_ZERO_ERROR;
        // The month must exist, as its first noon is dereferenced. The maximum is that of the
        // month the calendar stands on.
        persian_->setTime(*persianNoon(y, m, 1), status);
        return persian_->getActualMaximum(UCAL_DATE, status);
    }

private:
    static std::optional<UDate> noon(icu::Calendar& calendar, std::int64_t y, std::int64_t m, std::int64_t d)
    {
        UErrorCode status = U_ZERO_ERROR;
        // Without this, fields such as milliseconds would remain from the previous question.
        calendar.clear();
        calendar.set(int32_t(y), int32_t(m - 1), int32_t(d), 12, 0, 0);
        const UDate millis = calendar.getTime(status);
        // ICU rolls impossible dates over, 1404-12-30 to 1405-1-1; reading the fields back exposes
        // that.
        if (U_FAILURE(status) || fields(calendar, millis) != Triple{y, m, d})
            return std::nullopt;
        return millis;
    }

    static Triple fields(icu::Calendar& calendar, UDate millis)
    {
        UErrorCode status = U_ZERO_ERROR;
        calendar.setTime(millis, status);
        // The extended year runs on through zero and below without eras. ICU counts months from
        // zero.
        return {calendar.get(UCAL_EXTENDED_YEAR, status), calendar.get(UCAL_MONTH, status) + 1,
                calendar.get(UCAL_DATE, status)};
    }

    std::unique_ptr<icu::Calendar> persian_;
    std::unique_ptr<icu::Calendar> gregorian_;
};

} // namespace tirak::testing
