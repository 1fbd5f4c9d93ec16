// Reads of random weekly, monthly and yearly series, compared with libical's own
// walk of each series from its start (RecurrenceReference.h). Rules, zones,
// windows and the changes to single occurrences are drawn from fixed seeds;
// TIRAK_RECURRENCE_CASES sets how many series a sweep draws (a broad local run
// takes tens of thousands), TIRAK_RECURRENCE_SEED the first seed.

#include "TirakCore/events/tests/RecurrenceReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tirak {
namespace {

using namespace testing;
using namespace std::chrono;

// libical's steps a reference may take: a walk past it is left out of the sweep.
constexpr std::int64_t referenceSteps = 50'000;

int fromEnvironment(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

const char* const weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
const char* const zonesWithChanges[] = {"Europe/Berlin",  "America/New_York",    "Asia/Tehran",
                                        "Pacific/Auckland", "Australia/Lord_Howe"};

// In ICU's calendar: Julian leap years before 1582.
int daysInMonth(int year, int month)
{
    const bool leap = year < 1582 ? year % 4 == 0 : year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return lengths[month - 1];
}

// A day ICU's calendar has: not one of the ten days the change of 1582 left out.
bool calendarHas(int year, int month, int day)
{
    return day <= daysInMonth(year, month) && !(year == 1582 && month == 10 && day >= 5 && day <= 14);
}

class Draw {
public:
    explicit Draw(std::uint64_t seed) : random_(seed) {}

    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    template <class T, std::size_t n>
    const T& pick(const T (&values)[n])
    {
        return values[below(static_cast<int>(n))];
    }

    template <class T>
    const T& pick(const std::vector<T>& values)
    {
        return values[static_cast<std::size_t>(below(static_cast<int>(values.size())))];
    }

    // `count` distinct values of `pool` (or as many as it has), sorted.
    std::vector<int> some(std::vector<int> pool, int count)
    {
        std::shuffle(pool.begin(), pool.end(), random_);
        pool.resize(std::min<std::size_t>(pool.size(), static_cast<std::size_t>(count)));
        std::sort(pool.begin(), pool.end());
        return pool;
    }

private:
    std::mt19937_64 random_;
};

std::vector<int> range(int low, int high)
{
    std::vector<int> values(static_cast<std::size_t>(high - low + 1));
    std::iota(values.begin(), values.end(), low);
    return values;
}

std::string listed(const std::vector<int>& values)
{
    std::string text;
    for (const int value : values) text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
}

std::string part(const char* name, const std::vector<int>& values)
{
    return values.empty() ? "" : std::string(";") + name + "=" + listed(values);
}

// "MO,WE", "1MO,-2FR": weekdays 0 (Sunday) … 6, with an ordinal where one is given.
std::string weekdayList(const std::vector<int>& days, const std::vector<int>& ordinals = {})
{
    std::string text;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (!text.empty()) text += ",";
        if (i < ordinals.size() && ordinals[i] != 0) text += std::to_string(ordinals[i]);
        text += weekdays[days[i]];
    }
    return text;
}

// What a drawn series is read in and through.
struct Case {
    RecurringEvent event;
    TimeZoneID floatingZone;
    std::vector<std::pair<Date, Date>> windows;
};

// The zone whose clock a series' wall times are read in.
std::string clockZone(const Case& c)
{
    return c.event.allDay() || c.event.zone.empty() ? c.floatingZone.id : c.event.zone;
}

// --- Rules ------------------------------------------------------------------

// Parts that always meet somewhere within the calendar's cycle, so that libical's walk finds the next
// time within a call: a month day some reachable month has, a 5th weekday or 29 February only where
// leap years come, a set position no larger than the smallest set.
struct RuleDraw {
    Draw& draw;
    icaltimetype start;
    bool allDay;

    std::string times()
    {
        std::string text;
        if (allDay ? !draw.chance(0.05) : !draw.chance(0.35)) return text;
        if (draw.chance(0.6)) text += part("BYHOUR", draw.some(range(0, 23), draw.between(1, 3)));
        if (draw.chance(0.5)) text += part("BYMINUTE", draw.some(range(0, 59), draw.between(1, 2)));
        if (draw.chance(0.4)) text += part("BYSECOND", draw.some(range(0, 59), draw.between(1, 2)));
        return text;
    }

    std::string setPositions(int smallestSet)
    {
        if (smallestSet < 1) return "";
        std::vector<int> positions;
        for (const int position : draw.some(range(1, smallestSet), draw.between(1, 2)))
            positions.push_back(draw.chance(0.5) ? position : -position);
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        return part("BYSETPOS", positions);
    }

    std::string weekStart() { return draw.chance(0.4) ? std::string(";WKST=") + draw.pick(weekdays) : ""; }

    // COUNT, UNTIL as a date, in UTC or as a local time, or neither.
    std::string end(const std::string& zone)
    {
        const int kind = draw.below(10);
        if (kind < 3) return ";COUNT=" + std::to_string(draw.chance(0.7) ? draw.between(1, 30) : draw.between(31, 400));
        if (kind >= 6) return "";
        const int later = draw.chance(0.7) ? draw.between(0, 400) : draw.between(401, 9000);
        const icaltimetype until = addingCalendarTime(start, later, allDay ? 0 : draw.between(-43200, 43200));
        if (kind == 3 || allDay) return ";UNTIL=" + icalText(dateOnly(until));
        if (kind == 4) {
            const Date instant = wallsOf(zone).instant(until);
            icaltimetype utc = wallsOf("UTC").wall(instant);
            utc.zone = icaltimezone_get_utc_timezone();
            return ";UNTIL=" + icalText(utc);
        }
        return ";UNTIL=" + icalText(until);
    }

    std::string weekly()
    {
        std::string rule = "FREQ=WEEKLY";
        if (draw.chance(0.3)) rule += ";INTERVAL=" + std::to_string(draw.between(2, 4));
        std::vector<int> days;
        if (draw.chance(0.6)) {
            days = draw.some(range(0, 6), draw.between(1, 3));
            rule += ";BYDAY=" + weekdayList(days);
        }
        // Weeks of at most four apart meet every month.
        if (draw.chance(0.15)) rule += part("BYMONTH", draw.some(range(1, 12), draw.between(1, 3)));
        if (draw.chance(0.1)) rule += setPositions(std::max<int>(1, static_cast<int>(days.size())));
        return rule + weekStart() + times();
    }

    std::string monthly()
    {
        std::string rule = "FREQ=MONTHLY";
        const int intervals[] = {2, 3, 4, 6, 12};
        const int interval = draw.chance(0.7) ? 1 : draw.pick(intervals);
        if (interval > 1) rule += ";INTERVAL=" + std::to_string(interval);
        // The months a walk with this interval comes to.
        std::vector<int> reachable;
        for (int month = 1; month <= 12; ++month)
            if ((month - start.month + 12) % std::gcd(interval, 12) == 0) reachable.push_back(month);
        std::vector<int> months = reachable;
        if (draw.chance(0.2)) {
            months = draw.some(reachable, draw.between(1, 2));
            std::vector<int> named = months;
            if (draw.chance(0.3)) named.push_back(draw.between(1, 12)); // one the walk never comes to
            std::sort(named.begin(), named.end());
            named.erase(std::unique(named.begin(), named.end()), named.end());
            rule += part("BYMONTH", named);
        }
        int longest = 0;
        for (const int month : months) longest = std::max(longest, month == 2 ? 29 : daysInMonth(2001, month));
        const int kind = draw.below(10);
        if (kind < 4) {
            const std::vector<int> pool = {1, 2, 10, 15, 28, 29, 30, 31, -1, -2, -3, -10, -28, -29, -30, -31};
            std::vector<int> days = draw.some(pool, draw.between(1, 3));
            days.push_back(draw.pick(std::vector<int>{1, 15, -1, 28, -28}));
            std::sort(days.begin(), days.end());
            days.erase(std::unique(days.begin(), days.end()), days.end());
            std::erase_if(days, [&](int day) { return std::abs(day) > longest && draw.chance(0.5); });
            rule += part("BYMONTHDAY", days);
            int everyMonth = 0;
            for (const int day : days) everyMonth += std::abs(day) <= 28;
            if (draw.chance(0.25)) rule += setPositions(everyMonth > 0 ? everyMonth : 1);
        } else if (kind < 6) {
            const auto days = draw.some(range(0, 6), draw.between(1, 3));
            rule += ";BYDAY=" + weekdayList(days);
            if (draw.chance(0.3)) rule += setPositions(4 * static_cast<int>(days.size()));
        } else if (kind < 8) {
            const auto days = draw.some(range(0, 6), draw.between(1, 2));
            std::vector<int> ordinals;
            for (std::size_t i = 0; i < days.size(); ++i) {
                int ordinal = draw.between(1, longest >= 29 ? 5 : 4);
                ordinals.push_back(draw.chance(0.4) ? -ordinal : ordinal);
            }
            rule += ";BYDAY=" + weekdayList(days, ordinals);
        } else if (kind < 9) {
            rule += ";BYDAY=" + weekdayList(draw.some(range(0, 6), draw.between(1, 3)));
            rule += part("BYMONTHDAY", draw.some(std::vector<int>{1, 13, 28, -1, -7}, draw.between(1, 2)));
            if (draw.chance(0.3)) rule += setPositions(1);
        }
        return rule + weekStart() + times();
    }

    std::string yearly()
    {
        std::string rule = "FREQ=YEARLY";
        // Leap days, 5th weekdays of February and 53rd weeks come only to walks of some intervals.
        bool leapOnly = false;
        std::string parts;
        const int kind = draw.below(20);
        if (kind < 2) {
            if (draw.chance(0.5)) {
                std::vector<int> months = draw.some(range(1, 12), draw.between(1, 3));
                months.push_back(start.month);
                std::sort(months.begin(), months.end());
                months.erase(std::unique(months.begin(), months.end()), months.end());
                parts += part("BYMONTH", months);
            }
        } else if (kind < 7) {
            const auto months = draw.some(range(1, 12), draw.between(1, 3));
            const bool februaryOnly = months == std::vector<int>{2};
            int longest = 0;
            for (const int month : months) longest = std::max(longest, month == 2 ? 29 : daysInMonth(2001, month));
            std::vector<int> days = draw.some({1, 10, 28, 29, 30, 31, -1, -2, -28, -29, -30, -31}, draw.between(1, 3));
            std::erase_if(days, [&](int day) { return std::abs(day) > longest; });
            if (days.empty()) days.push_back(draw.chance(0.5) ? 1 : -1);
            leapOnly = februaryOnly && std::all_of(days.begin(), days.end(), [](int d) { return std::abs(d) == 29; });
            parts += part("BYMONTH", months) + part("BYMONTHDAY", days);
            int everyMonth = 0;
            for (const int day : days) everyMonth += std::abs(day) <= 28;
            if (draw.chance(0.25)) parts += setPositions(std::max(1, everyMonth * static_cast<int>(months.size())));
        } else if (kind < 11) {
            const auto months = draw.some(range(1, 12), draw.between(1, 2));
            const auto days = draw.some(range(0, 6), draw.between(1, 2));
            parts += part("BYMONTH", months);
            if (draw.chance(0.5)) {
                parts += ";BYDAY=" + weekdayList(days);
                if (draw.chance(0.3))
                    parts += setPositions(4 * static_cast<int>(days.size() * months.size()));
            } else {
                std::vector<int> ordinals;
                for (std::size_t i = 0; i < days.size(); ++i) {
                    const int ordinal = draw.between(1, 5);
                    ordinals.push_back(draw.chance(0.4) ? -ordinal : ordinal);
                }
                // A 5th weekday of February comes in leap years alone.
                leapOnly = months == std::vector<int>{2} && std::all_of(ordinals.begin(), ordinals.end(), [](int o) {
                               return std::abs(o) == 5;
                           });
                parts += ";BYDAY=" + weekdayList(days, ordinals);
            }
        } else if (kind < 13) {
            const auto days = draw.some(range(0, 6), draw.between(1, 2));
            std::vector<int> ordinals;
            for (std::size_t i = 0; i < days.size(); ++i) {
                const int ordinal = draw.chance(0.2) ? 53 : draw.between(1, 52);
                ordinals.push_back(draw.chance(0.4) ? -ordinal : ordinal);
            }
            leapOnly = std::all_of(ordinals.begin(), ordinals.end(), [](int o) { return std::abs(o) == 53; });
            parts += ";BYDAY=" + weekdayList(days, ordinals);
        } else if (kind < 16) {
            const auto days =
                draw.some({1, 2, 59, 60, 100, 180, 365, 366, -1, -2, -59, -60, -365, -366}, draw.between(1, 3));
            leapOnly = std::all_of(days.begin(), days.end(), [](int d) { return std::abs(d) == 366; });
            parts += part("BYYEARDAY", days);
            int everyYear = 0;
            for (const int day : days) everyYear += std::abs(day) <= 365;
            if (draw.chance(0.25)) parts += setPositions(std::max(1, everyYear));
        } else {
            const auto weeks = draw.some({1, 2, 10, 26, 52, 53, -1, -2, -52, -53}, draw.between(1, 2));
            leapOnly = std::all_of(weeks.begin(), weeks.end(), [](int w) { return std::abs(w) == 53; });
            // With weekdays: without, libical 3.0.16 counts the weeks from the start's day of the year,
            // and past the year's end writes outside its mask of days.
            parts += part("BYWEEKNO", weeks);
            const auto days = draw.some(range(0, 6), draw.between(1, 3));
            parts += ";BYDAY=" + weekdayList(days);
            int everyYear = 0;
            for (const int week : weeks) everyYear += std::abs(week) <= 52;
            if (draw.chance(0.25)) parts += setPositions(std::max(1, everyYear * static_cast<int>(days.size())));
            parts += weekStart();
        }
        const int interval = draw.chance(0.7) ? 1 : (leapOnly ? 3 : draw.between(2, 4));
        if (interval > 1) rule += ";INTERVAL=" + std::to_string(interval);
        return rule + parts + times();
    }

    // Now and then a part libical refuses for the frequency: the series is its start alone.
    std::string refused()
    {
        return draw.chance(0.5) ? "FREQ=WEEKLY;BYMONTHDAY=" + std::to_string(draw.between(1, 28))
                                : "FREQ=MONTHLY;BYYEARDAY=" + std::to_string(draw.between(1, 200));
    }
};

// Rules of other calendars: months of 29 to 31 days, leap months (Hebrew 5L is Adar I, Chinese 4L a
// leap fourth month), and what SKIP does with a day a month or year lacks.
const std::vector<std::string> otherScaleRules = {
    "RSCALE=PERSIAN;FREQ=YEARLY",
    "RSCALE=PERSIAN;FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=1",
    "RSCALE=PERSIAN;FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=30",
    "RSCALE=PERSIAN;FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=30;SKIP=FORWARD",
    "RSCALE=PERSIAN;FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=30;SKIP=BACKWARD",
    "RSCALE=PERSIAN;FREQ=MONTHLY;BYMONTHDAY=31",
    "RSCALE=PERSIAN;FREQ=MONTHLY;BYMONTHDAY=31;SKIP=BACKWARD",
    "RSCALE=PERSIAN;FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=31;SKIP=FORWARD",
    "RSCALE=PERSIAN;FREQ=MONTHLY;BYDAY=-1FR",
    "RSCALE=HEBREW;FREQ=YEARLY",
    "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=1",
    "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=1;SKIP=FORWARD",
    "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=1;SKIP=BACKWARD",
    "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=14",
    "RSCALE=HEBREW;FREQ=MONTHLY;BYMONTHDAY=30",
    "RSCALE=HEBREW;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=BACKWARD",
    "RSCALE=ISLAMIC-CIVIL;FREQ=YEARLY",
    "RSCALE=ISLAMIC-CIVIL;FREQ=YEARLY;BYMONTH=9;BYMONTHDAY=1",
    "RSCALE=ISLAMIC-CIVIL;FREQ=MONTHLY",
    "RSCALE=ISLAMIC-CIVIL;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=FORWARD",
    "RSCALE=ISLAMIC-CIVIL;FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=30;SKIP=BACKWARD",
    "RSCALE=CHINESE;FREQ=YEARLY",
    "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=1",
    "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=4L;BYMONTHDAY=1;SKIP=FORWARD",
    "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=30",
    "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=BACKWARD",
    "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;SKIP=FORWARD",
    "RSCALE=GREGORIAN;FREQ=MONTHLY;BYMONTHDAY=31;SKIP=BACKWARD",
};

// --- Series -----------------------------------------------------------------

// A wall time of the series' clock that a change skips or repeats, in a year near `year`.
std::optional<icaltimetype> wallAtAChange(Draw& draw, const std::string& zone, int year)
{
    const ZoneWalls& walls = wallsOf(zone);
    const auto changes = walls.changes(utcAt(year, 1, 1), utcAt(year + 1, 1, 1));
    if (changes.empty()) return std::nullopt;
    const Date change = draw.pick(changes);
    // Within half an hour of the change, on either side's wall clock.
    icaltimetype wall = walls.wall(change + minutes(draw.between(-40, 40)));
    if (draw.chance(0.5)) wall = walls.wall(change - minutes(draw.between(-40, 40)) - hours(1));
    wall.minute = wall.minute / 15 * 15;
    wall.second = 0;
    return wall;
}

// Where a sweep looks: anywhere, or mostly at clock changes.
enum class Focus { anywhere, clockChanges };

icaltimetype drawnStart(Draw& draw, const std::string& zone, bool allDay, Focus focus)
{
    int year = draw.between(1995, 2035);
    const int era = focus == Focus::clockChanges && draw.chance(0.5) ? 3 : draw.below(10);
    if (era == 0) year = draw.between(1575, 1590);
    if (era == 1) year = draw.between(1900, 1990);
    int month = draw.between(1, 12);
    int day = draw.chance(0.3) ? daysInMonth(year, month) - draw.below(3) : draw.between(1, 28);
    if (era == 2) { // a leap day
        year = 1996 + 4 * draw.below(10);
        month = 2, day = 29;
    }
    while (!calendarHas(year, month, day)) --day;
    icaltimetype start = wallTime(year, month, day);
    if (allDay) return dateOnly(start);
    if (era == 3 && zone != "UTC")
        if (const auto atChange = wallAtAChange(draw, zone, year)) return *atChange;
    start.hour = draw.below(24);
    start.minute = draw.chance(0.5) ? 30 * draw.below(2) : draw.below(60);
    start.second = draw.chance(0.7) ? 0 : draw.below(60);
    return start;
}

// Windows of a day to some months: at the start, within some years of it, decades later, and at a
// change of the clock the series is read in.
std::vector<std::pair<Date, Date>> drawnWindows(Draw& draw, const Case& c, int count, Focus focus)
{
    const ZoneWalls& walls = wallsOf(clockZone(c));
    const Date first = walls.instant(c.event.start);
    std::vector<std::pair<Date, Date>> windows;
    for (int i = 0; i < count; ++i) {
        const int lengthKind = draw.below(10);
        const seconds length = lengthKind < 3   ? seconds(days(1))
                               : lengthKind < 6 ? seconds(days(draw.between(2, 10))) + seconds(draw.below(86400))
                               : lengthKind < 8 ? seconds(days(draw.between(14, 35)))
                                                : seconds(days(draw.between(36, 120)));
        const int place = focus == Focus::clockChanges && draw.chance(0.6) ? 5 + draw.below(3) : draw.below(8);
        Date from = first - seconds(draw.below(3 * 86400));
        if (place == 2 || place == 3) from = first + days(draw.below(5 * 366)) + seconds(draw.below(86400));
        if (place == 4) from = first + days(366 * draw.between(10, 60)) + seconds(draw.below(366 * 86400));
        if (place >= 5) {
            const auto changes = walls.changes(first, first + days(366 * (place == 7 ? 40 : 4)));
            if (!changes.empty()) {
                const Date change = draw.pick(changes) + minutes(draw.between(-180, 180));
                from = draw.chance(0.5) ? change : change - length;
            }
        }
        windows.emplace_back(from, from + length);
    }
    return windows;
}

// EXDATEs, RDATEs and overrides, of occurrences the windows hold and of times no occurrence has.
void drawChanges(Draw& draw, Case& c)
{
    RecurringEvent& event = c.event;
    const ZoneWalls& walls = wallsOf(clockZone(c));
    std::vector<Date> starts;
    for (const auto& [from, through] : c.windows) {
        const auto read = referenceRead(event, from, through, c.floatingZone, referenceSteps);
        for (const auto& occurrence : read.occurrences) starts.push_back(occurrence.start);
    }
    const auto inUTC = [](Date instant) {
        icaltimetype wall = wallsOf("UTC").wall(instant);
        wall.zone = icaltimezone_get_utc_timezone();
        return wall;
    };
    const auto inAWindow = [&]() {
        const auto& [from, through] = draw.pick(c.windows);
        return from + seconds(draw.below(static_cast<int>(duration_cast<seconds>(through - from).count()) + 1));
    };
    const auto someStart = [&]() { return !starts.empty() && draw.chance(0.85) ? draw.pick(starts) : inAWindow(); };
    // The value naming an occurrence: its wall time, its instant in UTC, or its date.
    const auto named = [&](Date start, bool dateAllowed) {
        const icaltimetype wall = walls.wall(start);
        if (event.allDay()) return dateOnly(wall);
        const int form = draw.below(10);
        if (form < 2 && event.zone != "UTC") return inUTC(start);
        if (form < 3 && dateAllowed) return dateOnly(wall);
        return wall;
    };
    if (draw.chance(0.3))
        for (int i = draw.between(1, 2); i > 0; --i) event.excluded.push_back(named(someStart(), true));
    if (draw.chance(0.25))
        for (int i = draw.between(1, 2); i > 0; --i) {
            icaltimetype wall = named(inAWindow(), true);
            if (!wall.is_date && !icaltime_is_utc(wall)) wall.second = 0;
            event.extra.push_back(wall);
        }
    if (draw.chance(0.3)) {
        std::set<Date> originals;
        for (int i = draw.between(1, 2); i > 0; --i) {
            const Date original = someStart();
            if (!originals.insert(original).second) continue;
            RecurringEvent::Override moved;
            moved.original = named(original, false);
            moved.cancelled = draw.chance(0.3);
            const icaltimetype wall = walls.wall(original);
            if (event.allDay()) {
                moved.start = dateOnly(addingCalendarTime(wall, draw.between(-2, 2)));
                moved.minutes = draw.between(1, 2);
            } else {
                moved.start = addingCalendarTime(wall, 0, 60 * 30 * draw.between(-96, 96));
                moved.minutes = draw.between(15, 180);
            }
            event.overrides.push_back(moved);
        }
    }
}

Case drawnCase(std::uint64_t seed, Focus focus, const std::vector<std::string>& scaleRules = {})
{
    Draw draw(seed);
    Case c;
    const int zone = focus == Focus::clockChanges ? 3 + draw.below(7) : draw.below(10);
    c.event.zone = zone < 2 ? "" : zone < 3 ? "UTC" : draw.pick(zonesWithChanges);
    const char* const floating[] = {"UTC", "Europe/Berlin", "America/New_York", "Asia/Tehran", "Pacific/Auckland",
                                    "Australia/Lord_Howe"};
    c.floatingZone = TimeZoneID{focus == Focus::clockChanges ? draw.pick(zonesWithChanges) : draw.pick(floating)};
    const bool allDay = draw.chance(focus == Focus::clockChanges ? 0.1 : 0.25);
    c.event.start = drawnStart(draw, allDay || c.event.zone.empty() ? c.floatingZone.id : c.event.zone, allDay, focus);
    if (allDay) {
        c.event.zone.clear();
        c.event.lengthDays = draw.between(1, 3);
    } else if (draw.chance(0.2)) {
        c.event.lengthDays = draw.between(1, 2);
        c.event.lengthSeconds = 60 * draw.between(0, 120);
    } else {
        c.event.lengthSeconds = 60 * draw.between(0, 180);
    }
    c.event.lengthAsDuration = draw.chance(0.4);

    RuleDraw rules{draw, c.event.start, allDay};
    if (!scaleRules.empty()) {
        c.event.rule = draw.pick(scaleRules);
    } else {
        const int frequency = draw.below(20);
        c.event.rule = frequency == 0 ? rules.refused()
                       : frequency < 7 ? rules.weekly()
                       : frequency < 13 ? rules.monthly()
                                        : rules.yearly();
    }
    c.event.rule += rules.end(clockZone(c));
    c.windows = drawnWindows(draw, c, 3, focus);
    // A walk that crashes or hangs in libical shows no failure: this names its series first.
    if (std::getenv("TIRAK_RECURRENCE_TRACE"))
        std::cerr << "seed " << seed << ": " << icalText(c.event.start) << " " << c.event.rule << std::endl;
    drawChanges(draw, c);
    return c;
}

// --- Sweeps -----------------------------------------------------------------

enum class Windows { awayFromChanges, atChanges };

struct Tally {
    int windows = 0;
    int compared = 0;
    int capped = 0;   // the reference's walk reached its cap
    int elsewhere = 0; // windows the other sweep compares
    int disagreed = 0;
};

// One read of a window compared with the reference; a failure shows all it takes to read it by hand.
bool readAgrees(const CalendarStore& store, const std::vector<PersonalCalendar>& calendars, const RecurringEvent& event,
                const TimeZoneID& floatingZone, Date from, Date through, const ReferenceRead& expected,
                const std::string& name)
{
    const auto read = store.read(from, through, calendars, floatingZone);
    auto shown = seen(read.events);
    std::sort(shown.begin(), shown.end(), bySeen);
    if (shown == expected.occurrences && read.cutShort.empty()) return true;
    ADD_FAILURE() << name << ", read in " << floatingZone.id << " from " << utcText(from) << " through "
                  << utcText(through) << (read.cutShort.empty() ? "" : ", cut short") << "\n"
                  << event.text() << "libical's walk gives:\n"
                  << describe(expected.occurrences) << "the store shows:\n"
                  << describe(shown);
    return false;
}

// Reads each drawn series in each of its windows and compares what the store shows with the reference.
Tally sweep(const char* name, Windows which, int cases, const std::vector<std::string>& scaleRules = {})
{
    cases = fromEnvironment("TIRAK_RECURRENCE_CASES", cases);
    const auto firstSeed = static_cast<std::uint64_t>(fromEnvironment("TIRAK_RECURRENCE_SEED", 1));
    TempDir settings;
    Preferences preferences(settings / "preferences.json");
    Tally tally;
    for (int i = 0; i < cases; ++i) {
        const std::uint64_t seed = firstSeed + static_cast<std::uint64_t>(i);
        const Case c = drawnCase(seed, which == Windows::atChanges ? Focus::clockChanges : Focus::anywhere, scaleRules);
        TempDir folder;
        writeCalendar(folder / "c.ics", c.event.text());
        const CalendarStore store({folder / "none", {folder.path()}}, preferences);
        const auto calendars = store.calendars();
        for (const auto& [from, through] : c.windows) {
            ++tally.windows;
            const ReferenceRead expected = referenceRead(c.event, from, through, c.floatingZone, referenceSteps);
            if (expected.capped) {
                ++tally.capped;
                continue;
            }
            if (expected.atChange != (which == Windows::atChanges)) {
                ++tally.elsewhere;
                continue;
            }
            ++tally.compared;
            if (!readAgrees(store, calendars, c.event, c.floatingZone, from, through, expected,
                            "seed " + std::to_string(seed)))
                ++tally.disagreed;
        }
    }
    std::cout << name << ": " << cases << " series, " << tally.windows << " windows, " << tally.compared
              << " compared, " << tally.disagreed
              << " disagreed, " << tally.capped << " past the walk's cap, " << tally.elsewhere
              << " left to the other sweep\n";
    return tally;
}

TEST(CalendarStoreRecurrenceAgreementTest, WeeklyMonthlyAndYearlySeriesShowWhatLibicalsWalkGives)
{
    const Tally tally = sweep("away from clock changes", Windows::awayFromChanges, 120);
    // Some seven windows in ten are the sweep's own; fewer than half means the draws or the reference changed.
    EXPECT_GT(tally.compared, tally.windows / 2);
}

// The reference itself, on cases worked out by hand.
TEST(CalendarStoreRecurrenceAgreementTest, TheReferenceReadsAsWorkedOutByHand)
{
    RecurringEvent weekly;
    weekly.zone = "Europe/Berlin";
    weekly.start = wallTime(2024, 3, 17, 2, 30);
    weekly.lengthSeconds = 3600;
    weekly.rule = "FREQ=WEEKLY;COUNT=4";
    weekly.excluded = {wallTime(2024, 4, 7, 2, 30)};
    weekly.overrides = {{wallTime(2024, 3, 24, 2, 30), wallTime(2024, 3, 24, 10, 0), 30, false}};
    weekly.extra = {dateOnly(wallTime(2024, 4, 20))};
    const auto read = referenceRead(weekly, utcAt(2024, 3, 1), utcAt(2024, 5, 1), TimeZoneID::utc(), referenceSteps);
    // 31 March 02:30 does not exist in Berlin: it is 03:30 CEST, 01:30Z.
    const std::vector<Seen> expected = {
        {"S", utcAt(2024, 3, 17, 1, 30), utcAt(2024, 3, 17, 2, 30), utcAt(2024, 3, 17, 1, 30)},
        {"Moved", utcAt(2024, 3, 24, 9), utcAt(2024, 3, 24, 9, 30), utcAt(2024, 3, 24, 1, 30)},
        {"S", utcAt(2024, 3, 31, 1, 30), utcAt(2024, 3, 31, 2, 30), utcAt(2024, 3, 31, 1, 30)},
        {"S", utcAt(2024, 4, 20, 0, 30), utcAt(2024, 4, 20, 1, 30), utcAt(2024, 4, 20, 0, 30)},
    };
    EXPECT_EQ(read.occurrences, expected);
    EXPECT_TRUE(read.atChange);
    EXPECT_FALSE(read.capped);

    // 1 Adar I, in the leap years 5784 and 5787 alone.
    RecurringEvent adar;
    adar.zone = "UTC";
    adar.start = wallTime(2024, 1, 1, 9);
    adar.rule = "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=1";
    const auto adarRead = referenceRead(adar, utcAt(2024, 1, 2), utcAt(2028, 1, 1), TimeZoneID::utc(), referenceSteps);
    const auto at = [](Date start) { return Seen{"S", start, start, start}; };
    EXPECT_EQ(adarRead.occurrences, (std::vector<Seen>{at(utcAt(2024, 2, 10, 9)), at(utcAt(2027, 2, 8, 9))}));
}

// Where a walk started near the window would land elsewhere: a weekly series from a Julian date moved past
// 15 October 1582 by whole weeks of the proleptic Gregorian calendar (off by the ten days left out), an
// UTC UNTIL before then read as a proleptic Gregorian date (ten days early), and libical started within a
// rule of week numbers (icalrecur_iterator_set_start), which gives other days than its walk from the start
// and a day of the next year's first week before this year's last days.
TEST(CalendarStoreRecurrenceAgreementTest, JulianStartsAndWeekNumbersShowWhatLibicalsWalkGives)
{
    const auto series = [](const std::string& zone, icaltimetype start, const std::string& rule) {
        RecurringEvent event;
        event.zone = zone;
        event.start = start;
        event.lengthDays = start.is_date ? 1 : 0;
        event.rule = rule;
        return event;
    };
    const auto julian = [](int year, int month, int day) { return wallsOf("UTC").instant(wallTime(year, month, day)); };
    const struct {
        const char* name;
        RecurringEvent event;
        Date from, through;
    } cases[] = {
        {"until a Julian date", series("UTC", wallTime(1581, 1, 1, 12), "FREQ=WEEKLY;UNTIL=15810301T000000Z"),
         julian(1581, 2, 15), julian(1581, 3, 1)},
        {"weekly from 1580", series("UTC", wallTime(1580, 1, 1, 12), "FREQ=WEEKLY"), utcAt(1600, 1, 1),
         utcAt(1600, 1, 15)},
        {"all-day weekly from 1581", series("", dateOnly(wallTime(1581, 2, 16)), "FREQ=WEEKLY;WKST=FR"),
         utcAt(1618, 5, 11), utcAt(1618, 7, 19)},
        {"the next year's first week given first",
         series("UTC", wallTime(2013, 8, 28, 16, 0, 14), "FREQ=YEARLY;BYWEEKNO=-52,52;BYDAY=MO,TU,WE;WKST=SA"),
         utcAt(2013, 12, 1), utcAt(2013, 12, 24, 23, 59)},
        {"week numbers walked from within the series",
         series("UTC", wallTime(2011, 7, 7, 11, 30, 58),
                "FREQ=YEARLY;BYWEEKNO=1;BYDAY=MO,WE,SA;WKST=SA;BYMINUTE=9;BYSECOND=21"),
         utcAt(2017, 12, 28), utcAt(2018, 1, 4)},
    };
    TempDir settings;
    Preferences preferences(settings / "preferences.json");
    for (const auto& c : cases) {
        TempDir folder;
        writeCalendar(folder / "c.ics", c.event.text());
        const CalendarStore store({folder / "none", {folder.path()}}, preferences);
        const auto expected = referenceRead(c.event, c.from, c.through, TimeZoneID::utc(), referenceSteps);
        ASSERT_FALSE(expected.occurrences.empty()) << c.name;
        readAgrees(store, store.calendars(), c.event, TimeZoneID::utc(), c.from, c.through, expected, c.name);
    }
}

// A wall time a change skips is read with the offset before it, and the occurrences at a window's
// edge at a change are kept.
TEST(CalendarStoreRecurrenceAgreementTest, SeriesAtClockChangesShowWhatLibicalsWalkGives)
{
    const Tally tally = sweep("at clock changes", Windows::atChanges, 120);
    EXPECT_GT(tally.compared, tally.windows / 2);
}

// Rules of other calendars, leap months and SKIP among them (RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=1).
TEST(CalendarStoreRecurrenceAgreementTest, SeriesOfOtherCalendarsShowWhatLibicalsWalkGives)
{
    // libical's steps in other calendars are slower: fewer series.
    const Tally tally = sweep("other calendars", Windows::awayFromChanges, 50, otherScaleRules);
    EXPECT_GT(tally.compared, tally.windows / 2);

    // 1 Adar I comes in leap years alone: a random window seldom holds one.
    RecurringEvent adar;
    adar.zone = "UTC";
    adar.start = wallTime(2024, 1, 1, 9);
    adar.rule = "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=1";
    TempDir settings, folder;
    Preferences preferences(settings / "preferences.json");
    writeCalendar(folder / "c.ics", adar.text());
    const CalendarStore store({folder / "none", {folder.path()}}, preferences);
    const Date from = utcAt(2024, 1, 2), through = utcAt(2028, 1, 1);
    readAgrees(store, store.calendars(), adar, TimeZoneID::utc(), from, through,
               referenceRead(adar, from, through, TimeZoneID::utc(), referenceSteps), "leap months");
}

// A daily rule of another calendar keeps the months and days it lists in that calendar's: the first of
// every Persian month from Nowruz 1404 shows Nowruz 1405, 21 March 2026, in March.
TEST(CalendarStoreRecurrenceAgreementTest, DailyRuleOfThePersianCalendarShowsNowruzInMarch)
{
    RecurringEvent firsts;
    firsts.start = dateOnly(wallTime(2025, 3, 21));
    firsts.lengthDays = 1;
    firsts.rule = "RSCALE=PERSIAN;FREQ=DAILY;BYMONTHDAY=1";
    TempDir settings, folder;
    Preferences preferences(settings / "preferences.json");
    writeCalendar(folder / "c.ics", firsts.text());
    const CalendarStore store({folder / "none", {folder.path()}}, preferences);
    // March in Tehran, three and a half hours ahead of UTC.
    const TimeZoneID tehran{"Asia/Tehran"};
    const Date from = utcAt(2026, 2, 28, 20, 30), through = utcAt(2026, 3, 31, 20, 29, 59);
    const auto expected = referenceRead(firsts, from, through, tehran, referenceSteps);
    ASSERT_EQ(expected.occurrences.size(), 1u);
    EXPECT_EQ(expected.occurrences[0].start, utcAt(2026, 3, 20, 20, 30));
    readAgrees(store, store.calendars(), firsts, tehran, from, through, expected, "the first of the Persian months");
}

} // namespace
} // namespace tirak
