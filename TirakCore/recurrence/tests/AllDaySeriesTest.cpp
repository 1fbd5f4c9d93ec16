// All-day series of days and shorter steps: the times on each date, and COUNT's count of the times
// before a day, taken by whole cycles, equal to the dates counted one by one.

#include "TirakCore/recurrence/AllDaySeries.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <limits>
#include <string>

namespace tirak::recurrence {
namespace {

struct Parsed {
    explicit Parsed(const char* text)
        : rule(icalrecurrencetype_from_string(text))
    {
    }
    ~Parsed() { icalmemory_free_buffer(rule.rscale); }
    icalrecurrencetype rule;
};

const Take unlimited = [](std::int64_t) { return true; };
constexpr std::int64_t all = std::numeric_limits<std::int64_t>::max();

TEST(AllDaySeriesTest, TimesOnADateFollowFromItsDistanceToTheStart)
{
    const CalendarDate start{2026, 1, 5}; // a Monday
    const DayNumber first = dayNumberOf(start);
    struct Case {
        const char* rule;
        int offset;        // days after the start
        std::int64_t times;
    };
    const Case cases[] = {
        {"FREQ=DAILY;INTERVAL=3", 0, 1},
        {"FREQ=DAILY;INTERVAL=3", 1, 0},
        {"FREQ=DAILY;INTERVAL=3", 3, 1},
        {"FREQ=DAILY;INTERVAL=3;BYDAY=MO", 21, 1},
        {"FREQ=DAILY;INTERVAL=3;BYDAY=MO", 3, 0},
        {"FREQ=DAILY;BYHOUR=0,12;BYMINUTE=0,30", 9, 4},
        // Every five hours: steps begin on a date at 0, 5 … 20 h after its midnight, then shift.
        {"FREQ=HOURLY;INTERVAL=5", 0, 5},
        {"FREQ=HOURLY;INTERVAL=5", 1, 5},
        {"FREQ=HOURLY;INTERVAL=5", 4, 4},
        {"FREQ=HOURLY;INTERVAL=5", 5, 5},
        // A time part without midnight keeps no time of a date start.
        {"FREQ=HOURLY;BYHOUR=5", 2, 0},
        {"FREQ=MINUTELY;INTERVAL=7;BYMONTHDAY=10", 5, 206},
        {"FREQ=MINUTELY;INTERVAL=7;BYMONTHDAY=10", 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " +" + std::to_string(c.offset));
        const Parsed parsed(c.rule);
        const auto series = AllDaySeries::of(parsed.rule, start);
        ASSERT_TRUE(series);
        EXPECT_EQ(series->timesOn(first + c.offset), c.times);
        EXPECT_EQ(series->timesOn(first - 1), 0);
    }
}

TEST(AllDaySeriesTest, CountBeforeADayEqualsTheDatesCountedOneByOne)
{
    const char* rules[] = {
        "FREQ=DAILY", "FREQ=DAILY;INTERVAL=4;BYDAY=TU,SA", "FREQ=HOURLY;INTERVAL=7;BYDAY=MO,FR",
        "FREQ=MINUTELY;INTERVAL=1001;BYDAY=SU", "FREQ=SECONDLY;INTERVAL=86399;BYDAY=WE,TH",
        "FREQ=DAILY;BYMONTHDAY=1,31;BYMONTH=1,3", "FREQ=HOURLY;INTERVAL=13;BYYEARDAY=1,100,-1",
        "FREQ=DAILY;UNTIL=20260301",
    };
    const CalendarDate start{2025, 12, 30};
    for (const char* text : rules) {
        SCOPED_TRACE(text);
        const Parsed parsed(text);
        const auto series = AllDaySeries::of(parsed.rule, start);
        ASSERT_TRUE(series);
        std::int64_t counted = 0;
        const DayNumber first = dayNumberOf(start);
        for (DayNumber day = first; day < first + 3 * 366; ++day) {
            if ((day - first) % 97 == 0) {
                const auto before = series->timesBefore(day, all, unlimited);
                ASSERT_TRUE(before);
                ASSERT_EQ(*before, counted) << day - first << " days after the start";
            }
            counted += series->timesOn(day);
        }
    }
}

// COUNT needs only to know whether the times before the window reached it: counting stops there, and
// a series that ran out long ago costs no more than one that ran out lately.
TEST(AllDaySeriesTest, CountingStopsOnceEnoughAreCounted)
{
    const Parsed parsed("FREQ=DAILY;BYMONTHDAY=1,15");
    const CalendarDate start{1, 1, 1};
    const auto series = AllDaySeries::of(parsed.rule, start);
    ASSERT_TRUE(series);
    const DayNumber window = dayNumberOf({2026, 3, 1});
    // Counting from year 1 to 2026 takes some 46,000 steps of work; ten times are found in five months.
    const auto withWork = [](std::int64_t steps) {
        return [steps](std::int64_t count) mutable { return (steps -= count) >= 0; };
    };
    const auto enough = series->timesBefore(window, 10, withWork(100));
    ASSERT_TRUE(enough);
    EXPECT_GE(*enough, 10);
    EXPECT_FALSE(series->timesBefore(window, all, withWork(1000)));
    const auto whole = series->timesBefore(window, all, withWork(100'000));
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, 2 * 12 * 2025 + 4);
}

TEST(AllDaySeriesTest, SecondsPastFiftyNineAndLongerStepsAreNotFollowed)
{
    for (const char* text : {"FREQ=SECONDLY;BYSECOND=60", "FREQ=WEEKLY"}) {
        const Parsed parsed(text);
        EXPECT_FALSE(AllDaySeries::of(parsed.rule, {2026, 1, 1})) << text;
    }
}

} // namespace
} // namespace tirak::recurrence
