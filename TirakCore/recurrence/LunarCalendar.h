#pragma once

// ICU's Chinese or Dangi calendar, answered from the months the build asked ICU for (LunarMonths)
// rather than from ICU's astronomy: the same fields, times, additions and largest values, worked out
// by the steps ICU's own calendar takes (ICU 72), through ICU's hooks for a calendar of its own. ICU's
// calendars keep their new years and winter solstices in one store, so that within a process one
// calendar's answers hang on what the other was asked before; these hang on nothing, and cost what a
// table look-up costs rather than some 50 microseconds of astronomy.
//
// Where ICU's own calendar errs on a day (its search for a new moon misses one on a day of 4744 and
// of 5372, say), this answers with the month as it is. A month rolled wraps within the year from new
// year to new year, where ICU's wraps within the year from winter solstice; no walk rolls months.

#include "TirakCore/recurrence/LunarMonths.h"

#include <unicode/calendar.h>

namespace tirak::recurrence {

class LunarCalendar final : public icu::Calendar {
public:
    // In `zone`, which it adopts, with the week data of `locale`, at the present time.
    static LunarCalendar* chinese(icu::TimeZone* zone, const icu::Locale& locale, UErrorCode& status);
    static LunarCalendar* dangi(icu::TimeZone* zone, const icu::Locale& locale, UErrorCode& status);

    LunarCalendar(const LunarCalendar& other) = default;
    LunarCalendar* clone() const override { return new LunarCalendar(*this); }
    const char* getType() const override { return dangi_ ? "dangi" : "chinese"; }

    // Months are added by new moons, the day of the month kept where the month has it.
    void add(UCalendarDateFields field, int32_t amount, UErrorCode& status) override;
    void add(EDateFields field, int32_t amount, UErrorCode& status) override;
    void roll(UCalendarDateFields field, int32_t amount, UErrorCode& status) override;
    void roll(EDateFields field, int32_t amount, UErrorCode& status) override;
    using icu::Calendar::roll;
    UBool inDaylightTime(UErrorCode& status) const override;

    static UClassID U_EXPORT2 getStaticClassID();
    UClassID getDynamicClassID() const override;

protected:
    int32_t handleGetLimit(UCalendarDateFields field, ELimitType limitType) const override;
    int32_t handleComputeMonthStart(int32_t extendedYear, int32_t month, UBool useMonth) const override;
    int32_t handleGetExtendedYear() override;
    int32_t handleGetMonthLength(int32_t extendedYear, int32_t month) const override;
    void handleComputeFields(int32_t julianDay, UErrorCode& status) override;
    const icu::UFieldResolutionTable* getFieldResolutionTable() const override;
    // Two-digit years are never parsed with these.
    UBool haveDefaultCentury() const override { return false; }
    UDate defaultCenturyStart() const override { return 0; }
    int32_t defaultCenturyStartYear() const override { return 0; }

private:
    LunarCalendar(bool dangi, icu::TimeZone* zone, const icu::Locale& locale, UErrorCode& status);

    // The month, leap mark and, when `allFields`, the other date fields of `day` (from 1970).
    void computeLunarFields(int32_t day, bool allFields);
    // Moves `delta` months on from the month beginning on `firstDay`, to day `dayOfMonth` or the month's last.
    void offsetMonth(int32_t firstDay, int32_t dayOfMonth, int32_t delta);
    int32_t field(UCalendarDateFields which, int32_t fallback) const { return fStamp[which] > kUnset ? fFields[which] : fallback; }

    bool dangi_;
    const LunarMonths* months_;
    int32_t epochYear_; // the Gregorian year before the calendar's year 1
};

} // namespace tirak::recurrence
