// Rules whose parts refuse libical's steps for centuries, or forever: a read
// of them ends with what their parts keep, and nothing where no date exists.
// Each would hold libical inside one call past the tests' time-out.

#include "TirakCore/events/tests/RecurrenceReference.h"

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

// Ordinal weekdays and days of the month that never meet, a day Mehr lacks: libical looked for their first
// date up to the year 20000 inside one call, seconds for each. A read walks their periods up to the window,
// with UNTIL or without, one in a file or eight, and ends empty; with less work than that it stops where
// the work ran out and says so.
TEST_F(CalendarStoreTest, RulesWhosePartsNeverMeetEndEmptyWithinTheWork)
{
    const std::string rules[] = {
        "FREQ=MONTHLY;BYDAY=1MO;BYMONTHDAY=8",
        "FREQ=MONTHLY;BYDAY=5FR;BYMONTHDAY=13",
        "FREQ=MONTHLY;BYDAY=2TU;BYMONTHDAY=1,2,3,4,5,6,7",
        "FREQ=MONTHLY;BYDAY=-1SU;BYMONTHDAY=1,-31",
        "FREQ=MONTHLY;BYDAY=3WE;BYMONTHDAY=-1,-2,-3",
        "FREQ=MONTHLY;INTERVAL=2;BYDAY=4TH,1TH;BYMONTHDAY=15",
        "FREQ=YEARLY;BYMONTH=2;BYDAY=1MO;BYMONTHDAY=20,21",
        "FREQ=YEARLY;BYDAY=-1FR;BYMONTHDAY=1;BYMONTH=1,6",
        "RSCALE=PERSIAN;FREQ=MONTHLY;BYMONTH=7;BYMONTHDAY=31",
        "RSCALE=PERSIAN;FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=31",
    };
    int spent = 0;
    for (const std::string& rule : rules) {
        for (const std::string& until : {std::string(), std::string(";UNTIL=20300101T000000Z")}) {
            for (const int events : {1, 8}) {
                const std::string text = calendarOf("20200101T100000Z", rule + until, events);
                SCOPED_TRACE(rule + until + " x" + std::to_string(events));
                const BoundedRead whole = readWithin(text, march, april, calendarexpansion::stepsPerRead);
                EXPECT_FALSE(whole.workSpent);
                EXPECT_FALSE(whole.cutShort);
                EXPECT_TRUE(whole.events.empty());
                // A few periods' work: the read stops and says so, and shows nothing it should not.
                for (const std::int64_t steps : {50, 400}) {
                    const BoundedRead bounded = readWithin(text, march, april, steps);
                    EXPECT_EQ(bounded.cutShort, bounded.workSpent) << steps;
                    EXPECT_TRUE(bounded.events.empty()) << steps;
                    spent += bounded.workSpent;
                }
            }
        }
    }
    EXPECT_GT(spent, 0);
    // With COUNT the periods before the window are counted, each charged: from year 1 too.
    const BoundedRead counted =
        readWithin(calendarOf("00010101T100000Z", "FREQ=MONTHLY;BYDAY=5FR;BYMONTHDAY=13;COUNT=3", 8), march, april,
                   calendarexpansion::stepsPerRead);
    EXPECT_FALSE(counted.cutShort);
    EXPECT_TRUE(counted.events.empty());
}

// A daily rule listing every hour, minute and second gives each day 86,400 times: those are charged
// before they are listed. Over before the window, four hundred of them cost nothing; in it, the work
// runs out on them and the read says so.
TEST_F(CalendarStoreTest, ADailyRuleListingEverySecondIsChargedBeforeItsTimesAreListed)
{
    std::string rule = "FREQ=DAILY;BYHOUR=";
    for (int hour = 0; hour < 24; ++hour) rule += (hour ? "," : "") + std::to_string(hour);
    for (const char* part : {";BYMINUTE=", ";BYSECOND="}) {
        rule += part;
        for (int value = 0; value < 60; ++value) rule += (value ? "," : "") + std::to_string(value);
    }
    const BoundedRead over = readWithin(calendarOf("20240101T000000Z", rule + ";UNTIL=20250101T000000Z", 400), march,
                                        april, calendarexpansion::stepsPerRead);
    EXPECT_FALSE(over.cutShort);
    EXPECT_TRUE(over.events.empty());

    const BoundedRead in = readWithin(calendarOf("20240101T000000Z", rule, 20), march, march + seconds(1), 30'000);
    EXPECT_TRUE(in.workSpent);
    EXPECT_TRUE(in.cutShort);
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

// A series that would take all of a read's work (a count walked through the Chinese calendar since 826)
// is cut short before it does: the weekly series beside it, in its file or in another calendar read before
// or after it, still shows its month, and only the hostile calendar says it was cut short.
TEST_F(CalendarStoreTest, ASeriesThatWouldTakeAllTheWorkLeavesTheOthersTheirs)
{
    const std::string hostile = "BEGIN:VEVENT\r\nUID:hostile\r\nSUMMARY:H\r\nDTSTART:08261205T090558\r\n"
                                "RRULE:RSCALE=CHINESE;FREQ=MONTHLY;BYDAY=TH,-47MO,SU;COUNT=285035\r\nEND:VEVENT\r\n";
    const std::string weekly = "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:W\r\nDTSTART:20260107T063000Z\r\n"
                               "RRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\n";
    const auto file = [](const std::string& events) {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n";
    };
    std::vector<Date> wednesdays;
    for (const int day : {4, 11, 18, 25}) wednesdays.push_back(utcOf(year{2026} / March / day, minutes(6 * 60 + 30)));
    const auto weeklyStarts = [](const CalendarStore::Read& read) {
        std::vector<Date> starts;
        for (const auto& event : read.events)
            if (event.title == "W") starts.push_back(event.start);
        std::sort(starts.begin(), starts.end());
        return starts;
    };

    TempDir folder;
    writeCalendar(folder / "hostile.ics", file(hostile));
    writeCalendar(folder / "weekly.ics", file(weekly));
    writeCalendar(folder / "both.ics", file(hostile + weekly));
    const CalendarStore store({folder / "none", {folder.path()}}, preferences);
    const auto calendars = store.calendars();
    const PersonalCalendar alone = calendarTitled(calendars, "hostile"), beside = calendarTitled(calendars, "weekly");
    for (const auto& order : {std::vector{alone, beside}, std::vector{beside, alone}}) {
        SCOPED_TRACE(order.front().title + " first");
        const auto read = store.read(march, april, order, TimeZoneID::utc());
        EXPECT_EQ(weeklyStarts(read), wednesdays);
        EXPECT_EQ(read.cutShort, std::vector<std::string>{alone.identifier});
    }
    const PersonalCalendar both = calendarTitled(calendars, "both");
    const auto read = store.read(march, april, {both}, TimeZoneID::utc());
    EXPECT_EQ(weeklyStarts(read), wednesdays);
    EXPECT_EQ(read.cutShort, std::vector<std::string>{both.identifier});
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

} // namespace
} // namespace tirak
