#pragma once

// ICU's calendars as the scales ask them: the types ICU knows, a calendar of a
// type made as libical makes it, what its answers cost, and what a calendar
// asked as libical asks it is charged, from what ICU has worked out so far.

#include "TirakCore/recurrence/DayNumbers.h"
#include "TirakCore/recurrence/Work.h"

#include <unicode/uversion.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace tirak::recurrence {

// The calendar types ICU knows, numbered from 0 in a fixed order; -1 for a name it does not know.
int icuCalendarType(const std::string& name);
const std::string& icuCalendarName(int type);
constexpr int mostIcuCalendarTypes = 32;

// An ICU calendar of `type` in the unknown zone (no clock changes), its weeks starting on `weekStart`
// (Sunday 1) and counted from the first of four days or more; none when ICU cannot make it.
std::unique_ptr<icu::Calendar> makeCalendar(const std::string& type, int weekStart);

// What ICU's answers cost in a calendar, in nanoseconds of a release build: the fields worked out
// from a time and a time from fields, a time set (its fields are then worked out afresh), a field
// added to, a field's largest value in the month or year (worked out on a copy), and making the
// calendar. Measured in walks of months, years, days and weeks from the eighth century to 2500, and
// charged at what they cost when the machine is slowest: the same walk takes up to 1.4 times as long
// from one hour to the next (bench_calendar_read shows each scale's charge beside its cost). The
// Chinese and Dangi calendars are our own, answered from tables (LunarCalendar): a month added costs a
// third of what a year added does, both charged alike, so their walks of months are charged up to 1.3
// times what their walks of years are.
struct IcuCosts {
    std::int64_t fields = 630;
    std::int64_t time = 410;
    std::int64_t move = 500;
    std::int64_t add = 980;
    std::int64_t maximum = 950;
    std::int64_t create = 2'500;
    // The Umm al-Qura calendar sums its years from 1300 AH (1882): this much more for each year past
    // 1880, to work out fields (and after a time set), and to add to a field or find its largest value.
    std::int64_t fieldsPerYear = 0;
    std::int64_t otherPerYear = 0;
};

IcuCosts costsOf(const std::string& type);

// A walk's units of work a cost in nanoseconds comes to.
constexpr std::int64_t unitsOf(std::int64_t nanoseconds)
{
    return (nanoseconds * unitsPerStep + nanosecondsPerStep - 1) / nanosecondsPerStep;
}

// What each kind of ICU answer costs in a calendar near a year, in units of a walk's work.
struct AnswerPrices {
    std::int64_t fields = 0;
    std::int64_t time = 0;
    std::int64_t move = 0;
    std::int64_t add = 0;
    std::int64_t maximum = 0;

    static AnswerPrices at(const IcuCosts& costs, std::int64_t year);
};

// What an ICU calendar asked as libical asks it is charged. ICU works out fields and time lazily: a
// field set leaves the time to be worked out, a time set or a field added leaves the fields; the work
// is charged when an answer needs it. Each call gives the units the step it names is charged.
class IcuCharges {
public:
    explicit IcuCharges(const IcuCosts& costs);

    std::int64_t made() const { return unitsOf(costs_.create); }
    // A time set, but where the calendar already stands at that day with its time worked out.
    std::int64_t moveTo(DayNumber day);
    // A field set: ICU works out the fields of a time before it changes one.
    std::int64_t set();
    // A field read: ICU works out what is unknown first.
    std::int64_t complete();
    // The time read, which falls on `day`.
    std::int64_t time(DayNumber day);
    // A field's largest value; one that never changes is answered at once.
    std::int64_t maximum(bool fixed) const { return fixed ? 1 : prices_.maximum; }
    // A field added to: the position worked out, then the add; the time is known after it.
    std::int64_t add();
    // Where the calendar now is, for what its answers there cost.
    void near(DayNumber day);
    bool pricedByYear() const { return costs_.fieldsPerYear != 0; }

private:
    IcuCosts costs_;
    AnswerPrices prices_;
    bool timeKnown_ = true;
    bool fieldsKnown_ = false;
    std::optional<DayNumber> knownDay_; // the day of the time, where asked since it was set
};

} // namespace tirak::recurrence
