#pragma once

// What the engine's tests share: a rule's times as the engine gives them within the work of one
// calendar read, how two lists of times differ, and random rules of every frequency.

#include "TirakCore/platform/CalendarStoreLimits.h"
#include "TirakCore/recurrence/DateParts.h"
#include "TirakCore/recurrence/Recurrence.h"
#include "TirakCore/testing/RecurrenceWalk.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tirak::recurrence {

using testing::RuleText;
using Times = testing::WalkedTimes;

constexpr WallSeconds day = 86400;

struct Found {
    Times times;
    bool complete = true;
};

// The work the engine is granted: what one calendar read grants (calendarexpansion::stepsPerRead), or
// ten times that, which tells a rule the read cuts short from one the engine does not follow.
enum class Work { ofARead, ofTenReads };

inline Found engineTimes(const RuleText& text, WallSeconds from, WallSeconds through, Work work = Work::ofARead)
{
    const testing::ParsedRule rule(text.rule);
    calendarexpansion::ReadLimits limits({}, calendarexpansion::stepsPerRead * (work == Work::ofARead ? 1 : 10));
    Found found;
    found.complete = forEachTime(
        *rule, icaltime_from_string(text.start.c_str()), from, through,
        [&](std::int64_t count) { return limits.take(count); },
        [&](WallSeconds at, int times) {
            found.times[at] += times;
            return true;
        });
    return found;
}

// What a sweep compared and what it left out, and why.
struct Tally {
    int compared = 0;
    int cutShort = 0;   // reads that one read's work did not finish, read again with more
    int unfollowed = 0; // rules the engine says it does not follow
    int unsettled = 0;  // rules it finds nothing for whose libical walk did not end in time
};

// The engine's times within one read's work; a read cut short there is counted and read again with more.
inline Found engineRead(const RuleText& rule, WallSeconds from, WallSeconds through, Tally& tally)
{
    Found found = engineTimes(rule, from, through);
    if (found.complete) return found;
    found = engineTimes(rule, from, through, Work::ofTenReads);
    if (found.complete) {
        ++tally.cutShort;
        std::printf("cut short within one read's work: %s %s\n", rule.start.c_str(), rule.rule.c_str());
    }
    return found;
}

inline Times between(const Times& all, WallSeconds from, WallSeconds through)
{
    return Times(all.lower_bound(from), all.upper_bound(through));
}

// Whether a timed rule lists hours, minutes or seconds out of order: libical then gives, counts and
// bounds each date's times in the listed order, the engine in time order as RFC 5545 does.
inline bool listsTimesOutOfOrder(const RuleText& text)
{
    if (icaltime_from_string(text.start.c_str()).is_date) return false;
    const testing::ParsedRule rule(text.rule);
    for (const auto& list : {listOf<int>(rule->by_hour), listOf<int>(rule->by_minute), listOf<int>(rule->by_second)})
        if (!std::is_sorted(list.begin(), list.end())) return true;
    return false;
}

// RFC 5545's set of a timed rule from libical's walk: the walk without COUNT and UNTIL gives the same
// times, each date's one after another; those put in time order, then bounded by UNTIL (a date-time)
// and counted by COUNT in that order. A date walked to twice (a weekday listed twice) gives its times
// twice, each time in order. Times through `through`; the walk goes on for `late` past it.
inline Times walkedInTimeOrder(const RuleText& text, WallSeconds through, int late = 400)
{
    const testing::ParsedRule parsed(text.rule);
    icalrecurrencetype rule = *parsed;
    const int count = rule.count;
    const icaltimetype until = rule.until;
    rule.count = 0;
    rule.until = icaltime_null_time();
    std::vector<WallSeconds> walked;
    int past = 0;
    testing::walkRule(rule, icaltime_from_string(text.start.c_str()), 400'000, [&](const icaltimetype& next) {
        walked.push_back(wallSecondsOf(next));
        return walked.back() <= through || ++past <= late;
    });
    // How often one walk to a date gives a time of day: as often as the lists name its values.
    const std::vector<int> lists[] = {listOf(rule.by_hour), listOf(rule.by_minute), listOf(rule.by_second)};
    const auto timesPerWalk = [&](WallSeconds at) {
        const auto clock = static_cast<int>(at - floorDivide(at, day) * day);
        const int values[] = {clock / 3600, clock / 60 % 60, clock % 60};
        std::ptrdiff_t times = 1;
        for (int field = 0; field < 3; ++field)
            if (!lists[field].empty()) times *= std::count(lists[field].begin(), lists[field].end(), values[field]);
        return std::max<std::ptrdiff_t>(1, times);
    };
    for (auto run = walked.begin(); run != walked.end();) {
        const DayNumber date = floorDivide(*run, day);
        std::map<WallSeconds, std::ptrdiff_t> given;
        auto end = run;
        while (end != walked.end() && floorDivide(*end, day) == date && ++given[*end] <= timesPerWalk(*end)) ++end;
        std::sort(run, end);
        run = end;
    }
    Times times;
    int counted = 0;
    for (const WallSeconds at : walked) {
        if (!icaltime_is_null_time(until) && at > wallSecondsOf(until)) break;
        if (count > 0 && counted++ == count) break;
        if (at <= through) ++times[at];
    }
    return times;
}

inline WallSeconds startOf(const RuleText& rule) { return wallSecondsOf(icaltime_from_string(rule.start.c_str())); }

// "1583-05-27 17:28:26", readable in a failure.
inline std::string wallText(WallSeconds at)
{
    const icaltimetype wall = wallOf(at);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", wall.year, wall.month, wall.day, wall.hour,
                  wall.minute, wall.second);
    return text;
}

// The times one side gives and the other does not (or as often), the first few of each, readable in a failure.
inline std::string difference(const Times& found, const Times& expected, const char* foundSide = "engine ",
                              const char* expectedSide = "libical")
{
    std::string text;
    const auto show = [&](const Times& these, const Times& others, const char* side) {
        int shown = 0;
        for (const auto& [at, times] : these)
            if (const auto other = others.find(at); other == others.end() || other->second != times)
                if (++shown <= 8) text += side + (" " + wallText(at)) + " x" + std::to_string(times) + "\n";
    };
    show(found, expected, foundSide);
    show(expected, found, expectedSide);
    return text;
}

// How many rules a sweep draws: TIRAK_RECURRENCE_SWEEP, or its own number. A sweep of its own number
// stops at the first rule that fails.
inline int sweptRules(int fallback)
{
    const char* count = std::getenv("TIRAK_RECURRENCE_SWEEP");
    return count ? std::max(1, std::atoi(count)) : fallback;
}

inline bool sweepStops() { return std::getenv("TIRAK_RECURRENCE_SWEEP") == nullptr && ::testing::Test::HasFailure(); }

// A drawn rule and how far from its start a sweep reads it.
struct DrawnRule {
    RuleText rule;
    WallSeconds horizon = 0;
};

// Random rules from a fixed seed.
class RuleDraw {
public:
    explicit RuleDraw(unsigned seed) : random_(seed) {}

    // From TIRAK_RECURRENCE_SEED, or the sweep's own seed.
    static RuleDraw seeded(unsigned fallback)
    {
        const char* seed = std::getenv("TIRAK_RECURRENCE_SEED");
        return RuleDraw(seed ? static_cast<unsigned>(std::atol(seed)) : fallback);
    }

    int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    // Weeks, months and years, timed and all-day, in several scales, from starts around 1582 and in
    // modern years; read for 3, 12 or 40 years.
    DrawnRule period()
    {
        const int frequency = pick(3);
        std::string rule = std::string("FREQ=") + (frequency == 0 ? "WEEKLY" : frequency == 1 ? "MONTHLY" : "YEARLY");
        const bool otherScale = pick(5) == 0;
        if (otherScale) rule += std::string(";RSCALE=") + scales[pick(6)];
        if (pick(3) == 0) rule += ";INTERVAL=" + std::to_string(1 + pick(4));
        if (pick(4) == 0) rule += std::string(";WKST=") + weekdays[pick(7)];
        const bool positioned = frequency != 0 && pick(2) == 0;
        if (pick(2) == 0)
            rule += list("BYDAY", 1 + pick(3), [&] {
                const int position = positioned ? (pick(2) ? 1 + pick(4) : -1 - pick(4)) : 0;
                return (position ? std::to_string(position) : std::string()) + weekdays[pick(7)];
            });
        if (frequency != 0 && !positioned && pick(3) == 0)
            rule += list("BYMONTHDAY", 1 + pick(3),
                         [&] { return std::to_string(pick(4) ? 1 + pick(28) : -1 - pick(31)); });
        if (pick(4) == 0) rule += list("BYMONTH", 1 + pick(4), [&] { return std::to_string(1 + pick(12)); });
        if (frequency == 2 && rule.find("BYMONTH") == std::string::npos && pick(5) == 0)
            rule += list("BYYEARDAY", 1 + pick(3),
                         [&] { return std::to_string(pick(2) ? 1 + pick(365) : -1 - pick(365)); });
        if (frequency == 2 && rule.find("BYMONTHDAY") == std::string::npos
            && rule.find("BYYEARDAY") == std::string::npos && pick(5) == 0)
            rule += list("BYWEEKNO", 1 + pick(3),
                         [&] { return std::to_string(pick(3) ? 1 + pick(52) : -1 - pick(52)); });
        if (pick(5) == 0)
            rule += list("BYSETPOS", 1 + pick(2), [&] { return std::to_string(pick(2) ? 1 + pick(3) : -1 - pick(3)); });
        if (pick(4) == 0) rule += list("BYHOUR", 1 + pick(3), [&] { return std::to_string(pick(24)); });
        if (pick(5) == 0) rule += list("BYMINUTE", 1 + pick(2), [&] { return std::to_string(pick(60)); });
        if (pick(8) == 0) rule += list("BYSECOND", 1 + pick(2), [&] { return std::to_string(pick(60)); });
        if (otherScale && pick(2) == 0) rule += pick(2) ? ";SKIP=FORWARD" : ";SKIP=BACKWARD";
        const int year = pick(6) == 0 ? 1578 + pick(8) : 1990 + pick(50);
        if (pick(3) == 0) rule += ";COUNT=" + std::to_string(1 + pick(80));
        else if (pick(3) == 0) rule += ";UNTIL=" + std::to_string(year + 1 + pick(15)) + "0101T000000";
        char start[80];
        if (pick(4) == 0)
            std::snprintf(start, sizeof start, "%04d%02d%02d", year, 1 + pick(12), 1 + pick(28));
        else
            std::snprintf(start, sizeof start, "%04d%02d%02dT%02d%02d%02d", year, 1 + pick(12), 1 + pick(28),
                          pick(24), pick(60), pick(60));
        return {{start, rule}, (frequency == 0 ? 3 : frequency == 1 ? 12 : 40) * 366 * day};
    }

    // Seconds, minutes, hours and days whose parts refuse few steps in a row, so that libical's own walk
    // ends, from a timed start in 1990 … 2029; read for 1, 4, 40 or 400 days (more steps, fewer days).
    DrawnRule timed()
    {
        const char* frequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY"};
        const int frequency = pick(4);
        std::string rule = std::string("FREQ=") + frequencies[frequency];
        if (pick(2)) rule += ";INTERVAL=" + std::to_string(1 + (pick(3) == 0 ? pick(200) : pick(5)));
        const auto sorted = [&](const char* name, int values, int count) {
            std::vector<int> listed;
            for (int j = 0; j < count; ++j) listed.push_back(pick(values));
            std::sort(listed.begin(), listed.end());
            listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
            std::string text = std::string(";") + name + "=";
            for (std::size_t j = 0; j < listed.size(); ++j) text += (j ? "," : "") + std::to_string(listed[j]);
            return text;
        };
        if (pick(3) == 0) rule += sorted("BYSECOND", 60, 1 + pick(4));
        if (pick(3) == 0) rule += sorted("BYMINUTE", 60, frequency == 0 ? 20 + pick(40) : 1 + pick(4));
        if (pick(3) == 0 && frequency >= 1) rule += sorted("BYHOUR", 24, frequency == 1 ? 12 + pick(12) : 1 + pick(4));
        if (pick(3) == 0 && frequency >= 2)
            rule += std::string(";BYDAY=") + weekdays[pick(7)] + "," + weekdays[pick(7)];
        if (pick(4) == 0 && frequency >= 2)
            rule += ";BYMONTHDAY=" + std::to_string(1 + pick(31)) + "," + std::to_string(1 + pick(31));
        if (pick(3) == 0) rule += ";COUNT=" + std::to_string(1 + pick(300));
        char start[64];
        std::snprintf(start, sizeof start, "%04d%02d%02dT%02d%02d%02d", 1990 + pick(40), 1 + pick(12), 1 + pick(28),
                      pick(24), pick(60), pick(60));
        const int days[] = {1, 4, 40, 400};
        return {{start, rule}, days[frequency] * day};
    }

    // Days and hours in scales other than the Gregorian, all-day and timed, listing months, days of the
    // month or days of the year that every year of the scale has, so that libical's walk meets them
    // within a year; read for years (days) or months (hours), less where libical's walk is slow.
    DrawnRule inScale()
    {
        // Not the Dangi scale: ICU's Chinese and Dangi calendars share what they keep of the years they
        // worked out, and libical's walk of one changes the other's later answers.
        static constexpr const char* otherScales[] = {"PERSIAN", "HEBREW",   "ISLAMIC-CIVIL", "ISLAMIC-UMALQURA",
                                                      "CHINESE", "ETHIOPIC", "COPTIC",        "INDIAN",
                                                      "ISLAMIC", "BUDDHIST"};
        const std::string scale = otherScales[pick(10)];
        const bool slow = scale == "CHINESE" || scale == "ISLAMIC-UMALQURA";
        const bool hourly = pick(3) == 0;
        std::string rule = "RSCALE=" + scale + (hourly ? ";FREQ=HOURLY" : ";FREQ=DAILY");
        if (pick(2)) rule += ";INTERVAL=" + std::to_string(1 + pick(hourly ? 12 : 4));
        // A listed day every year or month has, and maybe more: from the end, or past most months.
        const auto days = [&](const char* name, int highest) {
            std::string text = std::string(";") + name + "=" + std::to_string(1 + pick(highest));
            for (int more = pick(3); more > 0; --more)
                text += "," + std::to_string(pick(4) == 0   ? -1 - pick(30)
                                             : pick(4) == 0 ? 29 + pick(2)
                                                            : 1 + pick(highest));
            return text;
        };
        const int kind = pick(hourly ? 3 : 2);
        if (kind == 2) {
            rule += days("BYYEARDAY", 350);
        } else {
            const bool months = kind == 1 || pick(4) == 0;
            if (months) rule += list("BYMONTH", 1 + pick(3), [&] { return std::to_string(1 + pick(12)); });
            if (!months || pick(2)) rule += days("BYMONTHDAY", 28);
            if (!months && pick(3) == 0)
                rule += list("BYDAY", 2 + pick(3), [&] { return std::string(weekdays[pick(7)]); });
        }
        if (hourly && pick(2)) {
            const int first = pick(40);
            rule += ";BYMINUTE=" + std::to_string(first) + (pick(2) ? "," + std::to_string(first + 1 + pick(19)) : "");
        }
        const CalendarDate start{1995 + pick(35), 1 + pick(12), 1 + pick(28)};
        const int horizon = hourly ? (slow ? 20 : 120) : (slow ? 300 : 1000);
        const bool counted = pick(3) == 0;
        if (counted) rule += ";COUNT=" + std::to_string(1 + pick(40));
        if ((hourly && slow) || (!counted && pick(3) == 0)) {
            // Hours in a slow scale end soon after the horizon: libical's walk looks at every one of them.
            const CalendarDate until = calendarDateOf(dayNumberOf(start) + horizon + pick(hourly && slow ? 30 : 700));
            char text[32];
            std::snprintf(text, sizeof text, ";UNTIL=%04d%02d%02dT000000", until.year, until.month, until.day);
            rule += text;
        }
        char text[64];
        if (pick(3) == 0)
            std::snprintf(text, sizeof text, "%04d%02d%02d", start.year, start.month, start.day);
        else
            std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", start.year, start.month, start.day, pick(24),
                          pick(60), pick(60));
        return {{text, rule}, horizon * day};
    }

private:
    static constexpr const char* weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    static constexpr const char* scales[] = {"HEBREW", "PERSIAN", "ISLAMIC-CIVIL", "CHINESE", "GREGORIAN", "ETHIOPIC"};

    template <class Value>
    std::string list(const char* name, int count, Value value)
    {
        std::string text = std::string(";") + name + "=";
        for (int j = 0; j < count; ++j) text += (j ? "," : "") + value();
        return text;
    }

    std::mt19937 random_;
};

} // namespace tirak::recurrence
