#pragma once

// The calendar a rule of weeks, months or years is counted in, asked what
// libical's iterator asks ICU: a position moved by years, months and days,
// the day numbers and lengths of years and months, weeks of the year that
// begin on the rule's week start and count from the first of four days or
// more. Gregorian rules (Julian before 15 October 1582, as ICU has it) are
// answered by arithmetic (GregorianScale), their years of the change and every
// other scale by an ICU calendar, created once for a series (IcuScale), whose
// answers are found once for every series of the calendar type
// (SharedIcuScale). Each keeps the work its answers took, at what they cost in
// that calendar (ICU's Hebrew calendar takes thirty times what arithmetic
// does), or what looking up one found before costs.

#include "TirakCore/recurrence/DayNumbers.h"

#include <libical/ical.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tirak::recurrence {

// libical's mark of a leap month in a month number ("5L").
constexpr int leapMonth = 0x1000;

// A date in the scale; its month may carry the leap-month mark.
struct ScaleDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const ScaleDate&) const = default;
};

// The largest values a scale gives a field, which libical checks a rule's parts against.
struct ScaleLimits {
    int month = 11; // counted from 0
    int weekOfYear = 53;
    int dayOfMonth = 31;
    int dayOfYear = 366;
    int shortestMonth = 28; // days in the shortest month
};

class Scale {
public:
    virtual ~Scale() = default;

    // The Gregorian scale, or the one `rscale` names (any case); none for a scale ICU does not know.
    // `weekStart` is libical's weekday number (Sunday 1).
    static std::unique_ptr<Scale> of(const char* rscale, int weekStart);
    // An ICU calendar of `name` ("gregorian", "hebrew" …); none when ICU has no such calendar. A shared
    // one answers from what every scale of the type found before (on any thread, kept between reads, in
    // 10.5 MiB in all) and asks ICU only the rest; an unshared one asks ICU everything. Unless told, a
    // scale shares where ICU's answers cost well above finding one again: not in the calendars ICU
    // answers by arithmetic.
    static std::unique_ptr<Scale> icu(const std::string& name, int weekStart);
    static std::unique_ptr<Scale> icu(const std::string& name, int weekStart, bool shared);
    // Whether the scales made from now on share their answers where it pays: they do, but where a test
    // compares them with scales that ask ICU everything.
    static bool sharing();
    static void setSharing(bool shared);
    // Forgets every answer shared scales found, as a process that has read no scale yet.
    static void forgetSharedAnswers();

    virtual ScaleLimits limits() = 0;
    virtual bool hebrew() const { return false; }
    // Whether a month may carry the leap-month mark: Chinese and Dangi. Hebrew's are numbered as months.
    virtual bool marksLeapMonths() const { return false; }
    // The work its answers took since last asked, in units of a walk's work.
    std::int64_t spent()
    {
        settle();
        return std::exchange(spent_, 0);
    }

    virtual void moveTo(DayNumber day) = 0;
    // Sets the date's fields, as libical returns to a period's start.
    virtual void moveTo(const ScaleDate& date) = 0;
    virtual DayNumber day() = 0;
    virtual ScaleDate date() = 0;
    // The position's year counted on from a fixed one, where the scale names years within cycles or eras.
    virtual int runningYear() = 0;
    virtual int weekday() = 0; // Sunday 1
    virtual int dayOfYear() = 0;
    // The day of the position's year where its week (from the week start) begins; below 1 in the year before.
    int startOfWeek();
    // Moves to a day of the position's year; one below 1 counts back from the year's length.
    virtual void setDayOfYear(int day) = 0;
    virtual void addDays(int count) = 0;
    virtual void addMonths(int count) = 0;
    virtual void addYears(int count) = 0;

    // Moves to the date and gives its day of the year, and its weekday when asked; a day below 1
    // counts from the month's end.
    virtual int dayOfYear(int year, int month, int day, int* weekday) = 0;
    virtual int daysInMonth(int month, int year) = 0;
    // Of the position's year when `year` is 0.
    virtual int daysInYear(int year) = 0;
    virtual int monthsInYear(int year) = 0;
    // Moves to the first of `month` in the position's year and gives the month it is in (unmarked); for a
    // month the year lacks, SKIP decides: 0 (leave it out), the month before, or the one after.
    virtual int setMonth(int month, icalrecurrencetype_skip skip) = 0;
    // Moves to a day of `year` (from its end when below 0) and gives its week of the year.
    virtual int weekOfYear(int year, int day) = 0;

protected:
    explicit Scale(int weekStart)
        : weekStart_(weekStart)
    {
    }
    // Brings spent_ up to date before it is read.
    virtual void settle() {}
    int weekStart_;
    std::int64_t spent_ = 0;
};

// The months `rule` lists, numbered as `scale` numbers them: Hebrew months as ICU numbers them, with
// Adar I (5L) the sixth.
std::vector<int> monthsOf(const icalrecurrencetype& rule, const Scale& scale);
// Whether libical refuses `rule` for a part past the scale's largest values; `months` as monthsOf gives.
bool beyondLimits(const icalrecurrencetype& rule, const std::vector<int>& months, const ScaleLimits& limits);

} // namespace tirak::recurrence
