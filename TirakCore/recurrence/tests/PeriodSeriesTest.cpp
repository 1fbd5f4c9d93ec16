// Rules of weeks, months and years against libical's own walk from their start: the engine must give
// the same times, each as often, counted the same way, in every calendar scale.

#include "TirakCore/recurrence/tests/RecurrenceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace tirak::recurrence {
namespace {

using testing::walkedTimes;

// The engine's times from before the start (a start left out by the calendar's change counts from ten
// days later) to a horizon, within one read's work where it can.
Found wholeRead(const RuleText& c, WallSeconds horizon, Tally& tally)
{
    return engineRead(c, startOf(c) - 12 * day, startOf(c) + horizon, tally);
}

// libical's walk of weeks slips a week in January 1583, where ICU's year of the calendar's change is
// shorter than its days say; the engine keeps the step from the start's week. Weekly rules are
// compared with libical up to then.
const WallSeconds weeksSlip = wallSecondsOf(icaltime_from_string("15821225T000000"));

// Past a month of thirteen (Pagume, of five or six days) without dates, libical's walk of months moves on
// from the new year's first month and skips one; the engine steps each interval from the month before.
// Monthly rules of those calendars are compared with libical up to their first Pagume.
bool thirteenMonths(const RuleText& c)
{
    return c.rule.find("FREQ=MONTHLY") != std::string::npos
           && (c.rule.find("RSCALE=ETHIOPIC") != std::string::npos || c.rule.find("RSCALE=COPTIC") != std::string::npos);
}

WallSeconds comparedThrough(const RuleText& c, WallSeconds horizon)
{
    WallSeconds through = startOf(c) + horizon;
    if (c.rule.find("FREQ=WEEKLY") != std::string::npos && startOf(c) < weeksSlip) through = std::min(through, weeksSlip);
    if (thirteenMonths(c)) {
        // Pagume begins on 6 September in modern years, in the last days of August (Julian) around 1582.
        const icaltimetype start = icaltime_from_string(c.start.c_str());
        const int year = start.month > 8 || (start.month == 8 && start.day >= 20) ? start.year + 1 : start.year;
        through = std::min(through, wallSecondsOf(icaltime_from_string((std::to_string(year) + "0820T000000").c_str())));
    }
    return through;
}

// Compares the engine's whole read with libical's walk, and a window in its middle reached without the
// walk before it.
void expectSameAsLibical(const RuleText& c, const Found& whole, WallSeconds horizon, Tally& tally)
{
    SCOPED_TRACE(::testing::PrintToString(c));
    const WallSeconds first = startOf(c), last = comparedThrough(c, horizon);
    const Times reference = walkedTimes(c, last);
    const Times found = between(whole.times, first - 12 * day, last);
    EXPECT_TRUE(found == reference) << difference(found, reference);
    // A window from a midnight, as an all-day read gives whole days.
    const WallSeconds from = first + (last - first) / 2 / day * day, through = from + (last - first) / 8;
    const Found middle = engineRead(c, from, through, tally);
    ASSERT_TRUE(middle.complete);
    const Times inMiddle = between(reference, from, through);
    EXPECT_TRUE(middle.times == inMiddle) << difference(middle.times, inMiddle);
}

TEST(PeriodSeriesTest, KnownRulesGiveWhatLibicalGives)
{
    const RuleText cases[] = {
        {"20260302T090000", "FREQ=WEEKLY"},
        {"20260304T090000", "FREQ=WEEKLY;BYDAY=MO,FR;INTERVAL=2;COUNT=30"},
        {"20260301T090000", "FREQ=WEEKLY;BYDAY=SA,MO;WKST=SU"},
        {"20260301T090000", "FREQ=WEEKLY;BYDAY=TU,WE;WKST=WE;BYHOUR=17,8;BYMINUTE=30,0"},
        {"20251229", "FREQ=WEEKLY;BYDAY=MO,TH,SU;BYMONTH=1,12"},
        {"20260131T100000", "FREQ=MONTHLY"},
        {"20260131T100000", "FREQ=MONTHLY;SKIP=BACKWARD;RSCALE=GREGORIAN"},
        {"20260131T100000", "FREQ=MONTHLY;SKIP=FORWARD;RSCALE=GREGORIAN;COUNT=20"},
        {"20260101T100000", "FREQ=MONTHLY;BYDAY=-1FR,2MO;BYSETPOS=-1"},
        {"20260101T100000", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13"},
        {"20260101", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1,-1;COUNT=40"},
        {"20260101T100000", "FREQ=MONTHLY;INTERVAL=5;BYMONTH=2,3,7;BYMONTHDAY=-1"},
        {"20240229T120000", "FREQ=YEARLY"},
        {"20240229T120000", "FREQ=YEARLY;COUNT=5"},
        {"20260101T100000", "FREQ=YEARLY;BYWEEKNO=1,20,-1;BYDAY=MO,SU;WKST=SU"},
        {"20260101T100000", "FREQ=YEARLY;BYWEEKNO=10,-2"},
        {"20260101T100000", "FREQ=YEARLY;BYYEARDAY=1,-1,100;BYDAY=TU,FR"},
        {"20260101T100000", "FREQ=YEARLY;BYMONTH=3,11;BYDAY=2SU,-1SU"},
        {"20260101T100000", "FREQ=YEARLY;BYDAY=20MO,-1FR"},
        {"20260101", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;INTERVAL=3"},
        {"15800301T100000", "FREQ=MONTHLY;BYMONTHDAY=1,10,31;COUNT=60"},
        {"15820101", "FREQ=WEEKLY;BYDAY=MO,FR;UNTIL=15830301"},
        {"15810615T090000", "FREQ=YEARLY;BYYEARDAY=280,-1;COUNT=8"},
        {"20240101T090000", "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=1"},
        {"20240101T090000", "RSCALE=HEBREW;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=FORWARD"},
        {"20250321", "RSCALE=PERSIAN;FREQ=YEARLY"},
        {"20250321T080000", "RSCALE=PERSIAN;FREQ=MONTHLY;BYMONTHDAY=31;SKIP=BACKWARD"},
        {"20250301T080000", "RSCALE=ISLAMIC-CIVIL;FREQ=MONTHLY;BYMONTHDAY=1"},
        {"20250129T080000", "RSCALE=CHINESE;FREQ=YEARLY"},
        {"20230322T080000", "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=2L;SKIP=FORWARD"},
        {"20230322T080000", "RSCALE=CHINESE;FREQ=MONTHLY;COUNT=30"},
        // A month of five days skips on to the next year, and libical moves on from there.
        {"19900522T131656", "RSCALE=ETHIOPIC;FREQ=MONTHLY;INTERVAL=4;BYDAY=FR,SU;BYMONTHDAY=24;SKIP=FORWARD"},
        // Across the change: a week's days placed in 1582's and 1583's years as ICU counts them (compared
        // up to the week libical slips, and pinned past it below).
        {"15820212", "FREQ=WEEKLY;BYDAY=SU,TH;BYSECOND=25,47;UNTIL=15910101T000000"},
        {"15820606T174034", "FREQ=WEEKLY;BYDAY=SU,FR;BYSECOND=14"},
        // A start and an UNTIL on days the change left out.
        {"15821011", "FREQ=WEEKLY;INTERVAL=4;BYDAY=TU,FR,MO"},
        {"15821008T084244", "FREQ=WEEKLY;WKST=TU;BYHOUR=0;BYMINUTE=26"},
        {"15820901T084244", "FREQ=WEEKLY;BYDAY=MO,TH;UNTIL=15821012T000000"},
    };
    Tally tally;
    for (const RuleText& c : cases) {
        const Found whole = wholeRead(c, 20 * 366 * day, tally);
        ASSERT_TRUE(whole.complete) << c;
        expectSameAsLibical(c, whole, 20 * 366 * day, tally);
    }
    EXPECT_EQ(tally.cutShort, 0);
}

// Where libical's walk slips a week in January 1583 (giving a Thursday, say, for a Sunday), every
// listed weekday of every week comes.
TEST(PeriodSeriesTest, WeeksAcrossTheCalendarsChangeComeEveryWeekWhereLibicalSlips)
{
    struct Case {
        RuleText rule;
        int second; // of each date's times
        int times;  // a date's times
        std::vector<int> januaryDays;
    };
    const Case cases[] = {
        {{"15820212", "FREQ=WEEKLY;BYDAY=SU,TH;BYSECOND=25,47;UNTIL=15910101T000000"}, 0, 2,
         {2, 6, 9, 13, 16, 20, 23, 27, 30}},
        {{"15820606T174034", "FREQ=WEEKLY;BYDAY=SU,FR;BYSECOND=14"}, 17 * 3600 + 40 * 60 + 14, 1,
         {2, 7, 9, 14, 16, 21, 23, 28, 30}},
    };
    Tally tally;
    const WallSeconds january = wallSecondsOf(icaltime_from_string("15830101T000000"));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rule));
        Times expected;
        for (const int date : c.januaryDays) expected[january + (date - 1) * day + c.second] = c.times;
        for (const WallSeconds from : {startOf(c.rule) - 12 * day, january}) {
            const Found read = engineRead(c.rule, from, january + 31 * day - 1, tally);
            ASSERT_TRUE(read.complete);
            const Times inJanuary = between(read.times, january, january + 31 * day - 1);
            EXPECT_TRUE(inJanuary == expected) << difference(inJanuary, expected);
        }
    }
}

// Random rules of weeks, months and years, timed and all-day, in several scales, from starts around
// 1582 and in modern years, each read within one read's work. TIRAK_RECURRENCE_SWEEP sets how many (a
// few hundred by default), TIRAK_RECURRENCE_SEED another draw.
TEST(PeriodSeriesTest, RandomRulesGiveWhatLibicalGives)
{
    const int rules = sweptRules(300);
    RuleDraw draw = RuleDraw::seeded(20260301u);
    Tally tally;
    std::vector<testing::WalkRequest> empty;
    for (int i = 0; i < rules; ++i) {
        const auto [c, horizon] = draw.period();
        const Found whole = wholeRead(c, horizon, tally);
        // Week numbers that mark days past the year's reach are left out, and said to be.
        if (!whole.complete) {
            ++tally.unfollowed;
            continue;
        }
        // libical may look for a time of these for minutes: walked apart, below.
        if (whole.times.empty()) {
            empty.push_back({c, startOf(c) + horizon});
            continue;
        }
        ++tally.compared;
        expectSameAsLibical(c, whole, horizon, tally);
        if (sweepStops()) break;
    }
    // Parts that never meet keep libical looking to its last year: a few seconds, in some scales far longer.
    const auto walked = testing::walkedApart(empty, std::chrono::seconds(5));
    for (std::size_t i = 0; i < empty.size(); ++i) {
        if (!walked[i]) {
            ++tally.unsettled;
            std::printf("libical's walk did not end in time: %s %s\n", empty[i].rule.start.c_str(),
                        empty[i].rule.rule.c_str());
            continue;
        }
        ++tally.compared;
        EXPECT_TRUE(walked[i]->empty()) << empty[i].rule << ": the engine finds nothing, libical\n"
                                        << difference({}, *walked[i]);
    }
    std::printf("%d rules compared (%zu found empty), %d reads cut short within one read's work, %d unfollowed, %d "
                "found empty whose libical walk did not end in time\n",
                tally.compared, empty.size(), tally.cutShort, tally.unfollowed, tally.unsettled);
    EXPECT_GT(tally.compared, rules / 2);
    EXPECT_LT(tally.unfollowed, rules / 50 + 1);
    EXPECT_LT(tally.cutShort, rules / 50 + 1);
    EXPECT_LT(tally.unsettled, rules / 50 + 1);
}

} // namespace
} // namespace tirak::recurrence
