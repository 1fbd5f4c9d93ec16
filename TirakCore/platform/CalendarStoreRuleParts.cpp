/*
 * Converts between calendar dates and day numbers counted from 1 January 1970, and tests a libical
 * recurrence rule's parts against them. The two conversions switch between Julian and Gregorian at
 * the same day, so a date taken through both comes back unchanged. DateParts holds a rule's lists
 * as bitsets, and its keeps turns a day number back into a date to look it up there.
 * datesNeverCome needs no date at all: it weighs the rule's parts against each other through the
 * helpers above it. The rule's lists are fixed arrays, so loops over them end at the
 * ICAL_RECURRENCE_ARRAY_MAX marker or at the array's size, whichever comes first.
 */
#include "TirakCore/platform/CalendarStoreRuleParts.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <tuple>

namespace tirak::calendarexpansion {

namespace {

// ICU's calendar is Gregorian from 15 October 1582, Julian before.
const DayNumber gregorianFrom =
    std::chrono::sys_days(std::chrono::year{1582} / std::chrono::October / 15).time_since_epoch().count();

// The Julian day number of 1 January 1970.
constexpr std::int64_t julianDayOfEpoch = 2440588;

DayNumber julianDayNumberOf(const CalendarDate& date)
{
    // Years are counted from March, which puts the leap day last: January and February become
    // months 10 and 11 of the year before. For 4 October 1582, a is 0, y 6382 and m 7, giving
    // -141428, one below the -141427 of 15 October, the first Gregorian day.
    const std::int64_t a = (14 - date.month) / 12;
    const std::int64_t y = std::int64_t{date.year} + 4800 - a;
    const std::int64_t m = date.month + 12 * a - 3;
    return date.day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083 - julianDayOfEpoch;
}

CalendarDate julianDateOf(DayNumber day)
{
    // Undoes julianDayNumberOf: d is the year from March, e the day within it from 0, m the month
    // with March as 0. Day -141428 gives d 6382, e 217 and m 7, so 4 October 1582.
    const std::int64_t c = day + julianDayOfEpoch + 32082;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    return {static_cast<int>(d - 4800 + m / 10), static_cast<int>(m + 3 - 12 * (m / 10)),
            static_cast<int>(e - (153 * m + 2) / 5 + 1)};
}

// Indexed by month from 1. February has 29, so a date found only in leap years still counts as
// possible.
constexpr int longestMonth[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The months a rule names, or all of them.
std::bitset<13> monthsOf(const icalrecurrencetype& rule)
{
    std::bitset<13> months;
    if (!has(rule.by_month)) {
        months.set();
        months.reset(0);
        return months;
    }
    // Values outside 1 to 12 are dropped, so a list holding nothing else leaves the set empty.
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (rule.by_month[i] >= 1 && rule.by_month[i] <= 12) months.set(static_cast<std::size_t>(rule.by_month[i]));
    return months;
}

// Whether some listed day of the month exists in some listed month.
bool someMonthDayExists(const icalrecurrencetype& rule, const std::bitset<13>& months)
{
    for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        for (int month = 1; month <= 12; ++month)
            if (months.test(static_cast<std::size_t>(month)) && rule.by_month_day[i] != 0
                && std::abs(rule.by_month_day[i]) <= longestMonth[month])
                return true;
    return false;
}

// Whether some listed day of the year falls in a listed month, in a common or a leap year.
bool someYearDayExists(const icalrecurrencetype& rule, const std::bitset<13>& months)
{
    // Both lengths are tried because the same number can change month: day 60 is 1 March in a
    // common year but 29 February in a leap year.
    for (int length : {365, 366}) {
        for (int i = 0; i < ICAL_BY_YEARDAY_SIZE && rule.by_year_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const int listed = rule.by_year_day[i];
            // Negative days count back from the year's end: -1 is day 365 or 366, and -366 exists
            // only in a leap year.
            const int ofYear = listed > 0 ? listed : length + 1 + listed;
            if (listed == 0 || ofYear < 1 || ofYear > length) continue;
            int month = 1, first = 1;
            for (; month <= 12; ++month) {
                const int days = month == 2 ? (length == 366 ? 29 : 28) : longestMonth[month];
                if (ofYear < first + days) break;
                first += days;
            }
            if (months.test(static_cast<std::size_t>(month))) return true;
        }
    }
    return false;
}

// At most how many dates one period of a monthly or yearly rule holds, and so how far a set position reaches.
std::int64_t mostDatesInAPeriod(const icalrecurrencetype& rule, const std::bitset<13>& months)
{
    const std::int64_t monthCount = static_cast<std::int64_t>(months.count());
    const bool yearly = rule.freq == ICAL_YEARLY_RECURRENCE;
    // A monthly rule with neither month days nor weekdays keeps this single date.
    std::int64_t dates = 1;
    if (yearly && (has(rule.by_year_day) || has(rule.by_week_no))) {
        dates = 366;
    } else if (has(rule.by_month_day)) {
        dates = countOf(rule.by_month_day) * (yearly ? monthCount : 1);
    } else if (has(rule.by_day)) {
        dates = 0;
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const bool positioned = icalrecurrencetype_day_position(rule.by_day[i]) != 0;
            // A weekday comes at most 5 times in a month and 53 times in a year, one with a
            // position once. Monthly MO,TU gives 10 dates, and two listed hours make that 20.
            const std::int64_t perMonth = positioned ? 1 : 5;
            dates += yearly ? (has(rule.by_month) ? perMonth * monthCount : (positioned ? 1 : 53)) : perMonth;
        }
    } else if (yearly) {
        dates = has(rule.by_month) ? monthCount : 1;
    }
    // Each date's times, listed or not, may be positions of the set too.
    const auto timesOf = [](const short* parts, std::int64_t count) { return has(parts) ? count : 1; };
    return dates * timesOf(rule.by_hour, countOf(rule.by_hour)) * timesOf(rule.by_minute, countOf(rule.by_minute))
           * timesOf(rule.by_second, countOf(rule.by_second));
}

// Whether a listed weekday can occur: "6MO" is in no month, "54MO" in no year.
bool someWeekdayExists(const icalrecurrencetype& rule)
{
    // A weekday without a position has position 0 and so passes either limit.
    const int furthest = rule.freq == ICAL_MONTHLY_RECURRENCE || has(rule.by_month) ? 5 : 53;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (std::abs(icalrecurrencetype_day_position(rule.by_day[i])) <= furthest) return true;
    return false;
}

} // namespace

DayNumber dayNumberOf(const CalendarDate& date)
{
    using namespace std::chrono;
    // The ten dates skipped in October 1582 also go the Julian way and share numbers with real
    // days: the 5th gets that of the 15th. Use exists to tell them apart.
    if (std::tie(date.year, date.month, date.day) < std::make_tuple(1582, 10, 15)) return julianDayNumberOf(date);
    const year_month_day gregorian{year{date.year}, month{static_cast<unsigned>(date.month)},
                                   day{static_cast<unsigned>(date.day)}};
    return sys_days(gregorian).time_since_epoch().count();
}

bool exists(const CalendarDate& date)
{
    // Rules out only the skipped days; a date such as 30 February passes.
    return !(date.year == 1582 && date.month == 10 && date.day >= 5 && date.day <= 14);
}

bool exists(const icaltimetype& date) { return exists(CalendarDate{date.year, date.month, date.day}); }

CalendarDate calendarDateOf(DayNumber day)
{
    using namespace std::chrono;
    if (day < gregorianFrom) return julianDateOf(day);
    const year_month_day date{sys_days(days(day))};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

// 1 January 1970 was a Thursday.
int weekdayOf(DayNumber day) { return static_cast<int>(((day + 4) % 7 + 7) % 7) + 1; }

bool has(const short* parts) { return parts[0] != ICAL_RECURRENCE_ARRAY_MAX; }

DateParts DateParts::of(const icalrecurrencetype& rule)
{
    DateParts parts;
    // Each size is one past the largest value, so that a weekday, day or month serves directly as
    // the index in keeps.
    parts.weekdays_ = valuesOf<8>(rule.by_day);
    parts.monthDays_ = valuesOf<32>(rule.by_month_day);
    parts.months_ = valuesOf<13>(rule.by_month);
    parts.yearDays_ = valuesOf<367>(rule.by_year_day);
    return parts;
}

bool DateParts::keeps(DayNumber day) const
{
    // The weekday needs only arithmetic on the day number, so it is tested before the costlier
    // conversion to a date. A part that is not set restricts nothing.
    if (weekdays_ && !weekdays_->test(static_cast<std::size_t>(weekdayOf(day)))) return false;
    if (!monthDays_ && !months_ && !yearDays_) return true;
    const CalendarDate date = calendarDateOf(day);
    if (monthDays_ && !monthDays_->test(static_cast<std::size_t>(date.day))) return false;
    if (months_ && !months_->test(static_cast<std::size_t>(date.month))) return false;
    if (yearDays_) {
        // Counts days that really passed: in 1582, 4 October is day 277 and 15 October day 278.
        const DayNumber ofYear = day - dayNumberOf({date.year, 1, 1}) + 1;
        if (ofYear < 1 || ofYear >= 367 || !yearDays_->test(static_cast<std::size_t>(ofYear))) return false;
    }
    return true;
}

bool stepsByFixedTime(const icalrecurrencetype& rule)
{
    return rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
           || rule.freq == ICAL_HOURLY_RECURRENCE || rule.freq == ICAL_DAILY_RECURRENCE;
}

// True means that some part rules out every date; false only that no check here did. Parts are
// mostly checked one at a time against the months, not in full combination.
bool datesNeverCome(const icalrecurrencetype& rule)
{
    if (rule.freq != ICAL_WEEKLY_RECURRENCE && rule.freq != ICAL_MONTHLY_RECURRENCE
        && rule.freq != ICAL_YEARLY_RECURRENCE)
        return false;
    const std::bitset<13> months = monthsOf(rule);
    if (months.none()) return true;
    // For weekly rules only the months are checked.
    if (rule.freq == ICAL_WEEKLY_RECURRENCE) return false;
    if (has(rule.by_month_day) && !someMonthDayExists(rule, months)) return true;
    if (rule.freq == ICAL_YEARLY_RECURRENCE && has(rule.by_year_day) && has(rule.by_month)
        && !someYearDayExists(rule, months))
        return true;
    if (has(rule.by_day) && !someWeekdayExists(rule)) return true;
    // One position within reach is enough, counted from either end: with at most 10 dates, -10 can
    // be met but 11 cannot. Position 0 never counts.
    if (has(rule.by_set_pos)) {
        const std::int64_t most = mostDatesInAPeriod(rule, months);
        bool reached = false;
        for (int i = 0; i < ICAL_BY_SETPOS_SIZE && rule.by_set_pos[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            reached = reached || (rule.by_set_pos[i] != 0 && std::abs(rule.by_set_pos[i]) <= most);
        if (!reached) return true;
    }
    return false;
}

} // namespace tirak::calendarexpansion
