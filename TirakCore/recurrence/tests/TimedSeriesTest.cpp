// Timed series of days, hours, minutes and seconds against libical's own walk from their start.

#include "TirakCore/recurrence/tests/RecurrenceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace tirak::recurrence {
namespace {

// The steps libical takes: each field but the rule's own at its list's first value, the first step from
// the start's own value, lists of smaller units multiplied, larger units' lists keeping or dropping whole
// steps; a count taken from before the window as from the start. Rules whose parts refuse few steps in a
// row, so that libical's own walk ends: random ones, and the cases that show each of its ways.
TEST(TimedSeriesTest, GivesWhatLibicalsWalkGives)
{
    std::vector<RuleText> cases = {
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
        // Smaller units listed out of order, counted and bounded in time order.
        {"20200101T101507", "FREQ=HOURLY;INTERVAL=3;BYMINUTE=40,20;BYSECOND=30,0,15;COUNT=40"},
        {"20200101T235959", "FREQ=DAILY;BYHOUR=23,0,12;BYSECOND=59,0;UNTIL=20200110T120000"},
        {"20200101T101540", "FREQ=MINUTELY;INTERVAL=7;BYSECOND=40,10;BYHOUR=10,9;COUNT=25"},
    };
    RuleDraw draw(2026);
    for (int i = 0; i < 150; ++i) cases.push_back(draw.timed().rule);
    Tally tally;
    for (const RuleText& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const testing::ParsedRule rule(c.rule);
        ASSERT_NE(rule->freq, ICAL_NO_RECURRENCE);
        const WallSeconds horizon = (rule->freq == ICAL_SECONDLY_RECURRENCE   ? 1
                                     : rule->freq == ICAL_MINUTELY_RECURRENCE ? 4
                                     : rule->freq == ICAL_HOURLY_RECURRENCE   ? 40
                                                                              : 400)
                                    * day;
        const WallSeconds first = startOf(c), through = first + horizon;
        // A list out of order may give an earlier time after many later ones; where COUNT or UNTIL ends
        // among them, the engine gives RFC 5545's set.
        const Times all =
            listsTimesOutOfOrder(c) ? walkedInTimeOrder(c, through, 1000) : testing::walkedTimes(c, through, 1000);
        const Found whole = engineRead(c, first - day, through, tally);
        ASSERT_TRUE(whole.complete);
        EXPECT_TRUE(whole.times == all) << difference(whole.times, all);
        // A window in the middle, COUNT counted from the start: libical's walk stops at the count.
        const WallSeconds from = first + horizon / 2;
        const Found later = engineRead(c, from, through, tally);
        ASSERT_TRUE(later.complete);
        const Times inLater = between(all, from, through);
        EXPECT_TRUE(later.times == inLater) << difference(later.times, inLater);
    }
    std::printf("%zu rules, %d reads cut short within one read's work\n", cases.size(), tally.cutShort);
    EXPECT_EQ(tally.cutShort, 0);
}

} // namespace
} // namespace tirak::recurrence
