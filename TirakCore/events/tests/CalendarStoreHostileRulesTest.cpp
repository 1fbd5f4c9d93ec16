// Rules whose parts refuse libical's steps for centuries, or forever: a read
// of them ends with what their parts keep, and nothing where no date exists.
// Each would hold libical inside one call past the tests' time-out.

#include "TirakCore/events/tests/RecurrenceReference.h"
#include "TirakCore/platform/CalendarStoreAllDaySeries.h"
#include "TirakCore/platform/CalendarStoreTimedSeries.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tirak {
namespace {

using namespace testing;
using namespace std::chrono;
using calendarexpansion::WallSeconds;

const Date march = utcOf(year{2026} / March / 1);
const Date april = utcOf(year{2026} / April / 1);

// `count` events by one rule, each from `start` (a date: all-day), in one file.
std::string calendarOf(const std::string& start, const std::string& rule, int count = 1)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < count; ++i)
        text += "BEGIN:VEVENT\r\nUID:h" + std::to_string(i) + "\r\nSUMMARY:H\r\nDTSTART"
                + (start.size() == 8 ? ";VALUE=DATE:" : ":") + start + "\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
    return text + "END:VCALENDAR\r\n";
}

StartsRead readMonth(const std::string& text, Preferences& preferences, Date from = march, Date through = april)
{
    return readStarts(text, preferences, from, through);
}

struct Hostile {
    std::string start;
    std::string rule;
};

TEST_F(CalendarStoreTest, RulesWhoseDatesNeverComeEndWithinTheBound)
{
    const Hostile cases[] = {
        // The two that held a read and the quit.
        {"19200604", "FREQ=SECONDLY;INTERVAL=14;BYDAY=MO,FR,TU;BYMONTHDAY=-17,-25,-19;BYMONTH=1,4,11,8;BYSETPOS=3;"
                     "COUNT=1768708"},
        {"19500101T000000Z", "FREQ=SECONDLY;BYMONTHDAY=30;BYMONTH=2"},
        // 30 February, 31 April, a year day no listed month holds, for every frequency.
        {"20200101T000000Z", "FREQ=MINUTELY;BYMONTHDAY=31;BYMONTH=4,6"},
        {"20200101", "FREQ=MINUTELY;INTERVAL=7;BYMONTHDAY=30;BYMONTH=2"},
        {"20200101T000000Z", "FREQ=HOURLY;BYYEARDAY=100;BYMONTH=1"},
        {"20200101T000000Z", "FREQ=DAILY;BYMONTHDAY=30;BYMONTH=2;COUNT=5"},
        {"20200101", "FREQ=DAILY;BYMONTHDAY=30;BYMONTH=2"},
        {"20200101T100000Z", "FREQ=MONTHLY;BYMONTHDAY=30;BYMONTH=2"},
        {"20200101T100000Z", "FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4,6"},
        {"20200101", "FREQ=YEARLY;BYMONTHDAY=30;BYMONTH=2"},
        {"20200101T100000Z", "FREQ=YEARLY;BYYEARDAY=100;BYMONTH=1"},
        // A set position past every set, a weekday past every month.
        {"20200101T100000Z", "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6"},
        {"20200101T100000Z", "FREQ=MONTHLY;BYDAY=6MO"},
        // Parts that keep no date as libical reads them: from the month's end, a weekday's position.
        {"20200101T000000Z", "FREQ=SECONDLY;BYMONTHDAY=-1"},
        {"20200101T000000Z", "FREQ=MINUTELY;BYDAY=1MO,-1FR;BYSETPOS=1"},
        // Week numbers, and a year day in a rule of days, make libical refuse the rule.
        {"20200101T000000Z", "FREQ=SECONDLY;BYWEEKNO=10"},
        {"20200101T000000Z", "FREQ=DAILY;BYYEARDAY=70"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + " " + c.rule);
        const StartsRead read = readMonth(calendarOf(c.start, c.rule), preferences);
        EXPECT_FALSE(read.cutShort);
        EXPECT_TRUE(read.starts.empty());
    }
}

// Parts that keep a few seconds of a year, or a date of some decades: the month shows exactly those.
TEST_F(CalendarStoreTest, RarelyMatchingRulesShowWhatTheirPartsKeep)
{
    const sys_days tenth = year{2026} / March / 10;
    std::vector<Date> minute;
    for (int second = 0; second < 60; ++second) minute.push_back(utcOf(tenth, hours(9) + minutes(30) + seconds(second)));
    std::vector<Date> everyFifteenth;
    for (int second = 0; second < 60; second += 15) everyFifteenth.push_back(utcOf(tenth, hours(9) + minutes(30) + seconds(second)));
    std::vector<Date> hours7;
    for (int hour = 0; hour < 24; hour += 7) hours7.push_back(utcOf(tenth, hours(hour)));

    struct Case {
        Hostile rule;
        std::vector<Date> starts;
        Date from = march, through = april;
    };
    const Case cases[] = {
        {{"19500101T000000Z", "FREQ=SECONDLY;BYMONTH=3;BYMONTHDAY=10;BYHOUR=9;BYMINUTE=30"}, minute},
        // Counted from 1950: the seconds of 76 years of 10 March 09:30 come before.
        {{"19500101T000000Z", "FREQ=SECONDLY;BYMONTH=3;BYMONTHDAY=10;BYHOUR=9;BYMINUTE=30;COUNT=4620"}, minute},
        {{"19500101T000000Z", "FREQ=SECONDLY;BYMONTH=3;BYMONTHDAY=10;BYHOUR=9;BYMINUTE=30;COUNT=4590"},
         std::vector<Date>(minute.begin(), minute.begin() + 30)},
        {{"19500101T000000Z", "FREQ=SECONDLY;BYMONTH=3;BYMONTHDAY=10;BYHOUR=9;BYMINUTE=30;COUNT=4560"}, {}},
        {{"19500101T000003Z", "FREQ=SECONDLY;INTERVAL=15;BYYEARDAY=69;BYHOUR=9;BYMINUTE=30"},
         {utcOf(tenth, hours(9) + minutes(30) + seconds(3)), utcOf(tenth, hours(9) + minutes(30) + seconds(18)),
          utcOf(tenth, hours(9) + minutes(30) + seconds(33)), utcOf(tenth, hours(9) + minutes(30) + seconds(48))}},
        {{"19500101T093000Z", "FREQ=MINUTELY;BYMONTH=3;BYMONTHDAY=10;BYHOUR=9;BYMINUTE=30;BYSECOND=0,15,30,45"},
         everyFifteenth},
        // 1,632 hours after the start, the steps of 10 March fall on 6, 13 and 20 o'clock.
        {{"20260101T000000Z", "FREQ=HOURLY;INTERVAL=7;BYMONTHDAY=10;BYMONTH=3"},
         {utcOf(tenth, hours(6)), utcOf(tenth, hours(13)), utcOf(tenth, hours(20))}},
        {{"20260310T000000Z", "FREQ=HOURLY;INTERVAL=7;BYMONTHDAY=10;BYMONTH=3"}, hours7},
        // 29 February on a Monday: 2016, then 2044.
        {{"20160229", "FREQ=DAILY;BYMONTHDAY=29;BYMONTH=2;BYDAY=MO"},
         {utcOf(year{2016} / February / 29), utcOf(year{2044} / February / 29)},
         utcOf(year{2016} / January / 1), utcOf(year{2045} / January / 1)},
        {{"20160229T120000Z", "FREQ=DAILY;BYMONTHDAY=29;BYMONTH=2;BYDAY=MO;COUNT=2"},
         {utcOf(year{2016} / February / 29, hours(12)), utcOf(year{2044} / February / 29, hours(12))},
         utcOf(year{2016} / January / 1), utcOf(year{2100} / January / 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule.start + " " + c.rule.rule);
        const StartsRead read = readMonth(calendarOf(c.rule.start, c.rule.rule), preferences, c.from, c.through);
        EXPECT_FALSE(read.cutShort);
        EXPECT_EQ(read.starts, c.starts);
    }
}

// COUNT counts the times of every day from the start: from year 1, that is work for the read's bound.
// One such series is read whole; three hundred spend the read's work, which then says so.
TEST_F(CalendarStoreTest, CountingFromEarlyCenturiesIsChargedForEveryDay)
{
    const std::string rule = "FREQ=HOURLY;INTERVAL=25;BYYEARDAY=60;COUNT=100000000";
    const StartsRead one = readMonth(calendarOf("00010101", rule), preferences);
    EXPECT_FALSE(one.cutShort);
    EXPECT_EQ(one.starts, std::vector<Date>{utcOf(year{2026} / March / 1)});

    const StartsRead many = readMonth(calendarOf("00010101", rule, 300), preferences);
    EXPECT_TRUE(many.cutShort);
    EXPECT_LT(many.starts.size(), 300u);
    for (const Date start : many.starts) EXPECT_EQ(start, utcOf(year{2026} / March / 1));

    const StartsRead timed =
        readMonth(calendarOf("00010101T000000Z", "FREQ=MINUTELY;BYYEARDAY=60;BYHOUR=0;COUNT=100000000", 300),
                  preferences, march, march + hours(1));
    EXPECT_TRUE(timed.cutShort);
}

// From 1 October 1582 (Julian) every 25 hours: ten days are left out at the calendar's change, and the
// series' days in January 1583 are the ones libical steps to.
TEST_F(CalendarStoreTest, ASeriesFromTheYearOfTheChangeKeepsItsDays)
{
    const std::string rule = "FREQ=HOURLY;INTERVAL=25";
    const Date from = utcOf(year{1583} / January / 1), through = utcOf(year{1583} / February / 1);
    std::vector<Date> expected;
    walkRule(*ParsedRule(rule), icaltime_from_string("15821001"), noStepCap, [&](const icaltimetype& next) {
        const Date day = utcOf(year{next.year} / next.month / next.day);
        if (day > through) return false;
        if (day + days(1) >= from && (expected.empty() || expected.back() != day)) expected.push_back(day);
        return true;
    });
    ASSERT_FALSE(expected.empty());
    const StartsRead read = readMonth(calendarOf("15821001", rule), preferences, from, through);
    EXPECT_FALSE(read.cutShort);
    EXPECT_EQ(read.starts, expected);
}

// libical's own walk of a timed rule from its start, as wall seconds, each time with how often it is given.
std::map<WallSeconds, int> walked(const std::string& start, const std::string& rule, WallSeconds through)
{
    std::map<WallSeconds, int> times;
    int past = 0;
    walkRule(*ParsedRule(rule), icaltime_from_string(start.c_str()), noStepCap, [&](const icaltimetype& next) {
        const WallSeconds at = calendarexpansion::wallSecondsOf(next);
        if (at > through) ++past; // a list out of order may give an earlier time after a later one
        else ++times[at];
        return past < 1000;
    });
    return times;
}

std::map<WallSeconds, int> found(const calendarexpansion::TimedSeries& series, const icalrecurrencetype& rule,
                                 WallSeconds from, WallSeconds through)
{
    std::map<WallSeconds, int> times;
    std::int64_t counted = 0;
    series.forEach(from, through, [](std::int64_t) { return true; }, [&](WallSeconds at, int given) {
        if (rule.count > 0 && counted >= rule.count) return false;
        counted += given;
        times[at] += given;
        return true;
    });
    return times;
}

// The steps libical takes: each field but the rule's own at its list's first value, the first step from
// the start's own value, lists of smaller units multiplied, larger units' lists keeping or dropping whole
// steps; a count taken from before the window as from the start. Rules whose parts refuse few steps in a
// row, so that libical's own walk ends: random ones, and the cases that show each of its ways.
TEST(CalendarStoreHostileRulesTest, TimedSeriesGiveWhatLibicalsWalkGives)
{
    std::vector<Hostile> cases = {
        {"19961017T164704", "FREQ=SECONDLY;INTERVAL=3;BYSECOND=12,42;BYMINUTE=59,47,30"},
        {"20200101T101507", "FREQ=SECONDLY;BYSECOND=10,40;COUNT=7"},
        {"20200101T101540", "FREQ=SECONDLY;BYSECOND=10,40;COUNT=7"}, // its start twice
        {"20200101T101507", "FREQ=HOURLY;BYMINUTE=20,40;BYSECOND=0,30;COUNT=9"},
        {"20200101T101507", "FREQ=MINUTELY;BYMINUTE=20,40;BYSECOND=0,30;BYHOUR=9,10,14;COUNT=20"},
        {"20200106T101507", "FREQ=DAILY;INTERVAL=3;BYDAY=MO,TU;BYHOUR=9,10;BYSETPOS=2;COUNT=12"},
        {"20221213T105346", "FREQ=HOURLY;INTERVAL=2;BYSECOND=16,23,33;BYMINUTE=59,34,30,25;BYDAY=TU"},
        {"20200101T235959", "FREQ=MINUTELY;INTERVAL=7;BYHOUR=23,0;UNTIL=20200105T010000"},
        {"15820920T120000", "FREQ=HOURLY;INTERVAL=25;BYDAY=MO,WE;COUNT=40"}, // Julian, across the change
        {"20200229T120000", "FREQ=DAILY;BYMONTHDAY=29;BYMONTH=2;COUNT=3"},
    };
    std::mt19937 random(2026);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* frequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY"};
    const char* weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int i = 0; i < 150; ++i) {
        const int frequency = pick(4);
        std::string rule = std::string("FREQ=") + frequencies[frequency];
        if (pick(2)) rule += ";INTERVAL=" + std::to_string(1 + (pick(3) == 0 ? pick(200) : pick(5)));
        const auto list = [&](const char* name, int values, int count) {
            std::vector<int> listed;
            for (int j = 0; j < count; ++j) listed.push_back(pick(values));
            std::sort(listed.begin(), listed.end());
            listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
            std::string text = std::string(";") + name + "=";
            for (std::size_t j = 0; j < listed.size(); ++j) text += (j ? "," : "") + std::to_string(listed[j]);
            return text;
        };
        if (pick(3) == 0) rule += list("BYSECOND", 60, 1 + pick(4));
        if (pick(3) == 0) rule += list("BYMINUTE", 60, frequency == 0 ? 20 + pick(40) : 1 + pick(4));
        if (pick(3) == 0 && frequency >= 1) rule += list("BYHOUR", 24, frequency == 1 ? 12 + pick(12) : 1 + pick(4));
        if (pick(3) == 0 && frequency >= 2) rule += std::string(";BYDAY=") + weekdays[pick(7)] + "," + weekdays[pick(7)];
        if (pick(4) == 0 && frequency >= 2) rule += ";BYMONTHDAY=" + std::to_string(1 + pick(31)) + "," + std::to_string(1 + pick(31));
        if (pick(3) == 0) rule += ";COUNT=" + std::to_string(1 + pick(300));
        char start[64];
        std::snprintf(start, sizeof start, "%04d%02d%02dT%02d%02d%02d", 1990 + pick(40), 1 + pick(12), 1 + pick(28),
                      pick(24), pick(60), pick(60));
        cases.push_back({start, rule});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + " " + c.rule);
        const icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule.c_str());
        ASSERT_NE(rule.freq, ICAL_NO_RECURRENCE);
        const icaltimetype start = icaltime_from_string(c.start.c_str());
        const auto series = calendarexpansion::TimedSeries::of(rule, start);
        ASSERT_TRUE(series.has_value());
        const WallSeconds first = calendarexpansion::wallSecondsOf(start);
        const std::int64_t days = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                                  : rule.freq == ICAL_MINUTELY_RECURRENCE ? 4
                                  : rule.freq == ICAL_HOURLY_RECURRENCE   ? 40
                                                                          : 400;
        const WallSeconds through = first + days * 86400;
        const auto all = walked(c.start, c.rule, through);
        EXPECT_EQ(found(*series, rule, first - 86400, through), all);
        // A window in the middle, counted from the start.
        const WallSeconds from = first + days * 86400 / 2;
        std::map<WallSeconds, int> later(all.lower_bound(from), all.end());
        std::int64_t before = 0;
        for (auto it = all.begin(); it != all.lower_bound(from); ++it) before += it->second;
        // libical's walk stops at the count; the count before a window goes on.
        const auto counted = series->countBefore(from, [](std::int64_t) { return true; });
        ASSERT_TRUE(counted.has_value());
        EXPECT_EQ(rule.count > 0 ? std::min<std::int64_t>(*counted, rule.count) : *counted, before);
        if (rule.count == 0) {
            EXPECT_EQ(found(*series, rule, from, through), later);
        }
    }
}

} // namespace
} // namespace tirak
