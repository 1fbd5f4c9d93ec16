// Series that began long before the window read: the walk starts close to the
// window, and counted series still end where their count ends.

#include "TirakCore/events/tests/RecurrenceReference.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using namespace std::chrono;

// Year 1 began on a Monday, as 2 March 2026 does.
constexpr sys_days yearOne = year{1} / January / 1;
constexpr sys_days monday = year{2026} / March / 2;

std::string utcText(sys_days day, int hour = 0)
{
    const year_month_day ymd(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02uT%02d0000Z", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hour);
    return text;
}

// One event "S" from `start` by `rule`, with more lines after the rule.
std::string oneSeries(const std::string& start, const std::string& rule, const std::string& more = "")
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:long\r\nSUMMARY:S\r\nDTSTART:" + start + "\r\nRRULE:"
           + rule + "\r\n" + more + "END:VEVENT\r\n" + "END:VCALENDAR\r\n";
}

// Every `step` from `first`, as far as the window reaches.
std::vector<Date> every(Date first, microseconds step, Date from, Date through)
{
    std::vector<Date> starts;
    Date at = first + ((from - first + step - microseconds(1)) / step) * step;
    for (; at <= through; at += step) starts.push_back(at);
    return starts;
}

TEST_F(CalendarStoreTest, LongSeriesShowTheirOccurrencesInAFarWindowForEveryFrequency)
{
    const Date from = utcOf(monday, hours(12));
    const std::int64_t daysSince = (monday - yearOne).count();
    // Year 1 began two days earlier in the calendar libical steps in, Julian before 1582: its steps of
    // weeks and less count from there.
    const Date julianYearOne = utcOf(yearOne) - days(2);
    const std::int64_t julianDaysSince = daysSince + 2;
    const struct {
        const char* rule;
        Date through;
        std::vector<Date> starts;
    } cases[] = {
        {"FREQ=SECONDLY;INTERVAL=7", from + seconds(30),
         every(julianYearOne, seconds(7), from, from + seconds(30))},
        {"FREQ=MINUTELY;INTERVAL=13", from + hours(1), every(julianYearOne, minutes(13), from, from + hours(1))},
        {"FREQ=HOURLY;INTERVAL=5", from + days(1), every(julianYearOne, hours(5), from, from + days(1))},
        {"FREQ=HOURLY", from + hours(3), every(julianYearOne, hours(1), from, from + hours(3))},
        // Hours of Mondays in March only, a cycle of whole days.
        {"FREQ=HOURLY;BYMONTH=3;BYDAY=MO", utcOf(monday + days(7), hours(2)),
         {utcOf(monday, hours(12)), utcOf(monday, hours(13)), utcOf(monday, hours(14)), utcOf(monday, hours(15)),
          utcOf(monday, hours(16)), utcOf(monday, hours(17)), utcOf(monday, hours(18)), utcOf(monday, hours(19)),
          utcOf(monday, hours(20)), utcOf(monday, hours(21)), utcOf(monday, hours(22)), utcOf(monday, hours(23)),
          utcOf(monday + days(7)), utcOf(monday + days(7), hours(1)), utcOf(monday + days(7), hours(2))}},
        {"FREQ=DAILY;INTERVAL=3", from + days(9), every(julianYearOne, days(3), from, from + days(9))},
        // Weeks too count from the start's Julian date, a Saturday.
        {"FREQ=WEEKLY;INTERVAL=2", from + days(30), every(julianYearOne, days(14), from, from + days(30))},
        {"FREQ=MONTHLY;BYMONTHDAY=2,20", utcOf(monday + days(20)),
         {utcOf(monday + days(18))}}, // the 2nd at midnight is before noon
        {"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=3", from + days(400),
         {utcOf(monday + days(1)), utcOf(monday + days(366))}},
        // Counted series that end inside the window, each one way of counting: a plain daily count,
        // two a week, the hours of Mondays, a plain hourly one and a monthly one.
        {"FREQ=DAILY;COUNT=", from + days(10), {}},
        {"FREQ=WEEKLY;BYDAY=MO,WE;COUNT=", from + days(20), {}},
        {"FREQ=HOURLY;BYDAY=MO;COUNT=", from + days(10), {}},
        {"FREQ=HOURLY;COUNT=", from + days(1), {}},
        {"FREQ=MONTHLY;COUNT=", from + days(90), {}},
    };
    // The counts, and what they leave in the window.
    const std::map<std::string, std::pair<std::int64_t, std::vector<Date>>> counted = {
        // Up to Thursday 5 March.
        {"FREQ=DAILY;COUNT=", {julianDaysSince + 4, {utcOf(monday + days(1)), utcOf(monday + days(2)), utcOf(monday + days(3))}}},
        // Up to Wednesday 4 March: two a week before it, then Monday and Wednesday.
        {"FREQ=WEEKLY;BYDAY=MO,WE;COUNT=", {daysSince / 7 * 2 + 2, {utcOf(monday + days(2))}}},
        // The Mondays' hours up to 2 March 14:00.
        {"FREQ=HOURLY;BYDAY=MO;COUNT=", {julianDaysSince / 7 * 24 + 15, {utcOf(monday, hours(12)), utcOf(monday, hours(13)),
                                                                  utcOf(monday, hours(14))}}},
        // Up to 2 March 13:00.
        {"FREQ=HOURLY;COUNT=", {julianDaysSince * 24 + 14, {utcOf(monday, hours(12)), utcOf(monday, hours(13))}}},
        // Every month from January of year 1 up to April 2026.
        {"FREQ=MONTHLY;COUNT=", {2025 * 12 + 4, {utcOf(monday + days(31))}}},
    };
    for (const auto& c : cases) {
        std::string rule = c.rule;
        std::vector<Date> expected = c.starts;
        if (const auto found = counted.find(rule); found != counted.end()) {
            rule += std::to_string(found->second.first);
            expected = found->second.second;
        }
        SCOPED_TRACE(rule);
        // Monthly from the 2nd, so that the count's last lands in the window.
        const std::string start = rule.starts_with("FREQ=MONTHLY;COUNT") ? "00010102T000000Z" : "00010101T000000Z";
        const StartsRead read = readStarts(oneSeries(start, rule), preferences, from, c.through);
        EXPECT_FALSE(read.cutShort);
        EXPECT_EQ(read.starts, expected);
    }
}

// Exclusions, extra dates and moved occurrences of a long series apply in a far window, counted or not.
TEST_F(CalendarStoreTest, LongSeriesKeepTheirExceptions)
{
    const std::string exceptions = "EXDATE:" + utcText(monday + days(1), 10) + "\r\nRDATE:" + utcText(monday + days(2), 15)
                                   + "\r\n";
    const std::string moved = "BEGIN:VEVENT\r\nUID:long\r\nSUMMARY:Moved\r\nRECURRENCE-ID:" + utcText(monday + days(3), 10)
                              + "\r\nDTSTART:" + utcText(monday + days(3), 18) + "\r\nEND:VEVENT\r\n";
    const std::vector<Date> expected = {utcOf(monday, hours(10)), utcOf(monday + days(2), hours(10)),
                                        utcOf(monday + days(2), hours(15)), utcOf(monday + days(3), hours(18)),
                                        utcOf(monday + days(4), hours(10))};
    for (const std::string rule : {"FREQ=DAILY", "FREQ=DAILY;COUNT=1000000", "FREQ=HOURLY;BYHOUR=10;COUNT=1000000"}) {
        SCOPED_TRACE(rule);
        std::string text = oneSeries("00010101T100000Z", rule, exceptions);
        text.insert(text.find("END:VCALENDAR"), moved);
        const StartsRead read = readStarts(text, preferences, utcOf(monday), utcOf(monday + days(5)));
        EXPECT_FALSE(read.cutShort);
        EXPECT_EQ(read.starts, expected);
    }
}

// One series as a walk from its start reads it: DTSTART a date (all day, lasting `days`) or a UTC time.
struct Walked {
    std::string start;
    std::string rule;
    std::vector<std::string> excluded = {};   // EXDATE values, of the start's kind
    std::string movedFrom = {}, movedTo = {}; // one occurrence moved by an override
    int days = 1;
};

bool isDate(const std::string& value) { return value.size() == 8; }

Date instantOf(const icaltimetype& time)
{
    const sys_days day = year{time.year} / time.month / time.day;
    return time.is_date ? utcOf(day) : utcOf(day, hours(time.hour) + minutes(time.minute) + seconds(time.second));
}

Date instantOf(const std::string& value) { return instantOf(icaltime_from_string(value.c_str())); }

// Seconds since 1970, which a failure prints readably.
std::vector<std::int64_t> secondsOf(const std::vector<Date>& starts)
{
    std::vector<std::int64_t> counts;
    for (const Date start : starts) counts.push_back(duration_cast<seconds>(start.time_since_epoch()).count());
    return counts;
}

std::string fileOf(const Walked& series)
{
    const bool allDay = isDate(series.start);
    const std::string kind = allDay ? ";VALUE=DATE:" : ":";
    const std::string length = allDay ? "DURATION:P" + std::to_string(series.days) + "D\r\n" : "";
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:long\r\nSUMMARY:S\r\nDTSTART" + kind
                       + series.start + "\r\n" + length + "RRULE:" + series.rule + "\r\n";
    for (const auto& excluded : series.excluded) text += "EXDATE" + kind + excluded + "\r\n";
    text += "END:VEVENT\r\n";
    if (!series.movedFrom.empty())
        text += "BEGIN:VEVENT\r\nUID:long\r\nSUMMARY:Moved\r\nRECURRENCE-ID" + kind + series.movedFrom
                + "\r\nDTSTART" + kind + series.movedTo + "\r\n" + (allDay ? "DURATION:P1D\r\n" : "")
                + "END:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

// libical's iterator run from the series' start to the window's end, the start shown whatever the rule,
// then the exclusions and the moved occurrence applied: what the read must show without any jump.
std::vector<Date> walkedFromStart(const Walked& series, Date from, Date through)
{
    const microseconds length = isDate(series.start) ? days(series.days) : microseconds(0);
    std::vector<Date> starts = {instantOf(series.start)};
    const icaltimetype start = icaltime_from_string(series.start.c_str());
    walkRule(*ParsedRule(series.rule), start, noStepCap, [&](const icaltimetype& next) {
        const Date at = instantOf(next);
        if (at > through) return false;
        if (at != starts.back()) starts.push_back(at); // an all-day series' hours are one occurrence a day
        return true;
    });
    for (const auto& excluded : series.excluded) std::erase(starts, instantOf(excluded));
    if (!series.movedFrom.empty()) std::erase(starts, instantOf(series.movedFrom));
    std::erase_if(starts, [&](Date at) { return at > through || at + length < from; });
    if (!series.movedFrom.empty()) {
        const Date moved = instantOf(series.movedTo);
        if (moved <= through && moved + (isDate(series.start) ? days(1) : microseconds(0)) >= from)
            starts.push_back(moved);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

// A series that began years before the window starts near it, in whole cycles of its rule and a count
// taken off: every way it may do so shows what a walk from its start shows. All-day series of hours
// keep their dates (the hours of a date are one occurrence), their UNTIL day and libical's odd answer to
// BYHOUR on a date.
TEST_F(CalendarStoreTest, LongSeriesShowWhatAWalkFromTheirStartShows)
{
    const Date from = utcOf(year{2026} / March / 1), through = utcOf(year{2026} / April / 1);
    // 6 January 2025 was a Monday; 10 March 2026 is 428 days later.
    const Walked cases[] = {
        {"20250106", "FREQ=HOURLY;COUNT=10275"}, // ends on 10 March
        {"20250106", "FREQ=HOURLY;COUNT=10275", {}, {}, {}, 40},
        {"20250106", "FREQ=HOURLY;UNTIL=20260310"},
        {"20250106", "FREQ=HOURLY", {"20260305", "20260306"}, "20260312", "20260502"},
        {"20250106", "FREQ=HOURLY;COUNT=100000", {"20260305"}, "20260312", "20260502"},
        {"20250106", "FREQ=HOURLY;INTERVAL=5;COUNT=2058"},
        {"20250106", "FREQ=HOURLY;INTERVAL=25;COUNT=413"},
        {"20250106", "FREQ=HOURLY;INTERVAL=25"},
        {"20250106", "FREQ=HOURLY;BYDAY=MO,TH;COUNT=2940"},
        {"20250108", "FREQ=HOURLY;BYDAY=MO,TH;COUNT=2940"},
        {"20250106", "FREQ=HOURLY;BYHOUR=0,10;COUNT=858"},
        // libical finds no first hour (minute) for a date start whose hours (minutes) leave out midnight's:
        // each is its start alone.
        {"20250106", "FREQ=HOURLY;BYHOUR=1,10;UNTIL=20260320"},
        {"20250106", "FREQ=MINUTELY;BYMINUTE=15;UNTIL=20260320"},
        {"20250106", "FREQ=HOURLY;BYMONTH=3;COUNT=944"},
        {"20250106", "FREQ=MINUTELY;INTERVAL=700;COUNT=885"},
        {"20250106", "FREQ=HOURLY;INTERVAL=7;COUNT=1470"},
        {"20250106", "FREQ=MINUTELY;INTERVAL=90;BYDAY=MO,FR;COUNT=1960"},
        {"20250106", "FREQ=SECONDLY;INTERVAL=7200;UNTIL=20260315"},
        {"20250106", "FREQ=DAILY;BYDAY=MO;COUNT=62", {}, {}, {}, 10},
        {"20250106T100000Z", "FREQ=HOURLY;BYDAY=MO;COUNT=1483"},
        {"20250106T100000Z", "FREQ=HOURLY;BYMINUTE=15;COUNT=10280"},
        {"20250107T100000Z", "FREQ=WEEKLY;BYDAY=MO,WE;COUNT=124"},
        {"20250106T100000Z", "FREQ=HOURLY;INTERVAL=7;COUNT=1500", {"20260305T010000Z"}, "20260305T080000Z",
         "20260305T083000Z"},
        {"20250106T100000Z", "FREQ=HOURLY;INTERVAL=7;UNTIL=20260310T090000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + " " + c.rule);
        const StartsRead read = readStarts(fileOf(c), preferences, from, through);
        EXPECT_FALSE(read.cutShort);
        EXPECT_EQ(secondsOf(read.starts), secondsOf(walkedFromStart(c, from, through)));
    }
}

// All-day series of every hour (or second) from early centuries, as fuzzing found them: the month's days come
// within a few thousand steps of work, and one whose occurrences last millennia stops at the cap with
// its first ten thousand days.
TEST(CalendarStoreHoursOfDates, EarlyAllDaySeriesOfHoursReachTheMonthWithoutWalkingFromTheirStart)
{
    const Date from = utcOf(year{2026} / March / 1), through = utcOf(year{2026} / April / 1);
    const auto allDay = [](const std::string& start, const std::string& end, const std::string& rule) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:h\r\nSUMMARY:H\r\nDTSTART;VALUE=DATE:" + start
               + "\r\n" + (end.empty() ? "" : "DTEND;VALUE=DATE:" + end + "\r\n") + "RRULE:" + rule
               + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    };
    // Each a day long: every day from the one that ends as the window begins to the one it ends on.
    std::vector<Date> month;
    for (sys_days day = year{2026} / February / 28; day <= year{2026} / April / 1; day += days(1))
        month.push_back(utcOf(day));
    for (const std::string& text : {allDay("00010101", "", "FREQ=HOURLY;COUNT=100000000"),
                                    allDay("00010101", "", "FREQ=HOURLY;UNTIL=30000101"),
                                    allDay("10130101", "", "FREQ=HOURLY;COUNT=99999999"),
                                    allDay("10130101", "", "FREQ=HOURLY;INTERVAL=3;UNTIL=25000101"),
                                    allDay("00010101", "", "FREQ=SECONDLY;UNTIL=25000101")}) {
        SCOPED_TRACE(text);
        const BoundedRead read = readWithin(text, from, through, 20'000);
        EXPECT_FALSE(read.workSpent);
        EXPECT_FALSE(read.cutShort);
        std::vector<Date> starts;
        for (const auto& event : read.events) starts.push_back(event.start);
        EXPECT_EQ(secondsOf(starts), secondsOf(month));
    }
    // libical's iterator ends with 2582: so do the days.
    const BoundedRead late = readWithin(allDay("00010101", "", "FREQ=HOURLY;COUNT=100000000"),
                                        utcOf(year{2600} / March / 1), utcOf(year{2600} / April / 1), 20'000);
    EXPECT_FALSE(late.workSpent);
    EXPECT_TRUE(late.events.empty());

    // Lasting three millennia, each of its days overlaps the month: the first ten thousand of them are
    // kept, from the series' start. Year 1 is Julian in the zone's calendar, two days before the
    // proleptic Gregorian date. Each day is 24 steps of the iterator.
    for (const char* rule : {"FREQ=HOURLY;COUNT=100000000", "FREQ=HOURLY;UNTIL=30000101"}) {
        SCOPED_TRACE(rule);
        const BoundedRead read = readWithin(allDay("00010101", "30000101", rule), from, through, 20'000);
        EXPECT_FALSE(read.workSpent);
        EXPECT_TRUE(read.cutShort);
        ASSERT_EQ(read.events.size(), calendarexpansion::maxOccurrencesPerRead);
        const Date first = utcOf(yearOne) - days(2);
        for (std::size_t i = 0; i < read.events.size(); ++i)
            ASSERT_EQ(read.events[i].start, first + days(i)) << i;
    }
}

// All-day series of hours, minutes or seconds whose steps meet a day's or a week's start again only after
// decades or centuries: the month shows what a walk from the start shows, within a few thousand steps of
// work however far the start. INTERVAL=86399 is 20863 to libical, which keeps an interval in a short.
TEST(CalendarStoreLongSeriesTest, AllDaySeriesWithLongCyclesFindEveryOccurrenceAtOnce)
{
    const Date from = utcOf(year{2026} / March / 1), through = utcOf(year{2026} / April / 1);
    const Walked cases[] = {
        {"20240101", "FREQ=SECONDLY;INTERVAL=7919;BYDAY=MO"},
        {"20240101", "FREQ=SECONDLY;INTERVAL=86399;BYHOUR=0"},
        {"20240101", "FREQ=SECONDLY;INTERVAL=86399;BYDAY=MO", {"20260316"}},
        {"19990315", "FREQ=SECONDLY;INTERVAL=7919;BYDAY=MO;COUNT=15390"}, // ends on 16 March
        {"20240101", "FREQ=SECONDLY;INTERVAL=32749;BYDAY=TU,SA;COUNT=610"},
        {"20240101", "FREQ=SECONDLY;INTERVAL=32749;BYDAY=TU,SA;UNTIL=20260321", {"20260310"}, "20260314", "20260402"},
        // One unit short of a day: some days hold two steps, and the hours' and days' every one.
        {"20240101", "FREQ=MINUTELY;INTERVAL=1439;BYMONTHDAY=1,15,31"},
        {"20240101", "FREQ=HOURLY;INTERVAL=23;BYDAY=MO,FR;COUNT=245"},
        {"15000301", "FREQ=HOURLY;INTERVAL=23;BYDAY=MO,FR;COUNT=57282"}, // Julian start, ends in the month
        {"20240101", "FREQ=HOURLY;INTERVAL=23;BYDAY=MO,WE,FR;UNTIL=20260320"},
        // Steps longer than a day leave days out.
        {"20240101", "FREQ=HOURLY;INTERVAL=25;BYMONTH=3;BYMONTHDAY=10,11,12,13,14,15"},
        {"20240101", "FREQ=HOURLY;INTERVAL=49;BYDAY=SU"},
        {"20240101", "FREQ=MINUTELY;INTERVAL=32767;BYDAY=MO,TU,WE"},
        {"20240101", "FREQ=HOURLY;INTERVAL=37;BYYEARDAY=60,70,80,90"},
        // A list of the rule's own unit takes the place of its interval; listed smaller units multiply.
        {"20260105", "FREQ=SECONDLY;INTERVAL=7;BYSECOND=0,30;BYDAY=MO;COUNT=28810"},
        {"20240101", "FREQ=HOURLY;INTERVAL=5;BYHOUR=0,12;BYMINUTE=5,10;COUNT=3218"},
        {"20240101", "FREQ=MINUTELY;BYMINUTE=0;BYSECOND=45,15;COUNT=38600"},
        // Parts that keep no date: a weekday with a position, a day counted from the month's end.
        {"20240101", "FREQ=HOURLY;INTERVAL=5;BYDAY=1MO;UNTIL=20260401"},
        {"20240101", "FREQ=HOURLY;INTERVAL=5;BYMONTHDAY=-1;UNTIL=20260401"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + " " + c.rule);
        const BoundedRead read = readWithin(fileOf(c), from, through, 5'000);
        EXPECT_FALSE(read.workSpent);
        EXPECT_FALSE(read.cutShort);
        std::vector<Date> starts;
        for (const auto& event : read.events) starts.push_back(event.start);
        EXPECT_EQ(secondsOf(starts), secondsOf(walkedFromStart(c, from, through)));
    }
}

// Two hundred such series in one file: every one shows its Mondays, none is cut short by the read's work.
TEST(CalendarStoreLongSeriesTest, AFileOfManyLongCycleSeriesFindsThemAll)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < 200; ++i)
        text += "BEGIN:VEVENT\r\nUID:s" + std::to_string(i) + "\r\nSUMMARY:S\r\nDTSTART;VALUE=DATE:20240101\r\n"
                "RRULE:FREQ=SECONDLY;INTERVAL=" + (i % 2 ? "86399" : "7919") + ";BYDAY=MO\r\nEND:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    const BoundedRead read = readWithin(text, utcOf(year{2026} / March / 1), utcOf(year{2026} / April / 1),
                                        calendarexpansion::stepsPerRead);
    EXPECT_FALSE(read.cutShort);
    std::map<Date, int> perDay;
    for (const auto& event : read.events) ++perDay[event.start];
    const std::map<Date, int> mondays = {{utcOf(monday), 200}, {utcOf(monday + days(7)), 200},
                                         {utcOf(monday + days(14)), 200}, {utcOf(monday + days(21)), 200},
                                         {utcOf(monday + days(28)), 200}};
    EXPECT_EQ(perDay, mondays);
}

} // namespace
} // namespace tirak
