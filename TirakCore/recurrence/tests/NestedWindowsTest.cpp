// A window read alone gives the times that a read of a wider window gives in it: a calendar shows a
// month and the year around it from the same series, and COUNT counts from the start either way.

#include "TirakCore/recurrence/tests/RecurrenceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tirak::recurrence {
namespace {

WallSeconds at(const char* wall) { return wallSecondsOf(icaltime_from_string(wall)); }

struct Pinned {
    const char* name;
    RuleText rule;
    const char* wideFrom; // the wider read runs from here through `through`
    const char* from;
    const char* through;
    std::vector<const char*> times;
};

const Pinned pinned[] = {
    // Every other week from the start's own week, across the calendar's change: libical's walk slips a
    // week in January 1583, which a read from the start must not follow.
    {"EveryOtherWeekFromAJulianStart",
     {"15820926T190000Z", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,WE"},
     "15820901T000000",
     "16000101T000000",
     "16000131T235959",
     {"16000105T190000", "16000109T190000", "16000119T190000", "16000123T190000"}},
    {"EveryOtherWeekFromAJulianDate",
     {"15820926", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,WE"},
     "15820901T000000",
     "16000101T000000",
     "16000131T235959",
     {"16000105T000000", "16000109T000000", "16000119T000000", "16000123T000000"}},
    {"EveryOtherWeekFromAModernStart",
     {"20260304T090000", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,WE"},
     "20260301T000000",
     "20270101T000000",
     "20270131T235959",
     {"20270106T090000", "20270110T090000", "20270120T090000", "20270124T090000"}},
    // Every third month of thirteen, Mondays: past a Pagume of five days without one, libical's walk moves
    // on from the new year's first month and skips a month; every third month from the start's is Hidar,
    // Yekatit and Ginbot of 2001.
    {"EveryThirdEthiopicMonthPastAPagumeWithoutAMonday",
     {"20021126T221331", "RSCALE=ETHIOPIC;FREQ=MONTHLY;INTERVAL=3;BYDAY=MO"},
     "20021101T000000",
     "20081201T000000",
     "20090531T235959",
     {"20081201T221331", "20081208T221331", "20090209T221331", "20090216T221331", "20090223T221331",
      "20090302T221331", "20090309T221331", "20090511T221331", "20090518T221331", "20090525T221331"}},
    {"TheFourthOfFiveCounted",
     {"20260130T100000", "FREQ=MONTHLY;BYDAY=-1FR;COUNT=5"},
     "20260101T000000",
     "20260401T000000",
     "20260430T235959",
     {"20260424T100000"}},
    {"PastTheCount",
     {"20260130T100000", "FREQ=MONTHLY;BYDAY=-1FR;COUNT=5"},
     "20260101T000000",
     "20260601T000000",
     "20261231T235959",
     {}},
};

TEST(NestedWindowsTest, PinnedWindowsGiveTheSameTimesReadAloneAndWithinAWiderRead)
{
    for (const Pinned& c : pinned) {
        SCOPED_TRACE(c.name);
        Times expected;
        for (const char* time : c.times) expected[at(time)] = 1;
        const Found alone = engineTimes(c.rule, at(c.from), at(c.through));
        const Found wide = engineTimes(c.rule, at(c.wideFrom), at(c.through));
        ASSERT_TRUE(alone.complete);
        ASSERT_TRUE(wide.complete);
        EXPECT_TRUE(alone.times == expected) << difference(alone.times, expected, "alone   ", "expected");
        const Times inWide = between(wide.times, at(c.from), at(c.through));
        EXPECT_TRUE(inWide == expected) << difference(inWide, expected, "in wide ", "expected");
    }
}

// Random rules of every frequency, timed and all-day, in several scales, from starts around 1582 and in
// modern years; a wide window from the start or later, and a narrower one anywhere in it.
// TIRAK_RECURRENCE_SWEEP sets how many, TIRAK_RECURRENCE_SEED another draw.
TEST(NestedWindowsTest, RandomRulesGiveTheSameTimesInANarrowerWindow)
{
    const int rules = sweptRules(600);
    RuleDraw draw = RuleDraw::seeded(20260402u);
    Tally tally;
    int withTimes = 0;
    for (int i = 0; i < rules; ++i) {
        // Days and shorter steps, weeks to years, and days and hours of other scales in turn.
        const int kind = i % 3;
        auto [rule, horizon] = kind == 0 ? draw.timed() : kind == 1 ? draw.period() : draw.inScale();
        if (kind == 0) {
            // Rules of days and shorter steps from the same starts as the others.
            const int year = draw.pick(6) == 0 ? 1578 + draw.pick(8) : 1990 + draw.pick(50);
            char start[80];
            if (draw.pick(4) == 0)
                std::snprintf(start, sizeof start, "%04d%02d%02d", year, 1 + draw.pick(12), 1 + draw.pick(28));
            else
                std::snprintf(start, sizeof start, "%04d%02d%02dT%02d%02d%02d", year, 1 + draw.pick(12),
                              1 + draw.pick(28), draw.pick(24), draw.pick(60), draw.pick(60));
            rule.start = start;
        }
        const WallSeconds first = startOf(rule);
        // Weeks, months and years, and days of other scales, now and then decades from the start, where the
        // engine no longer walks from it (or only counts).
        const WallSeconds reach = kind != 0 && draw.pick(3) == 0 ? 10 * horizon : horizon;
        const auto within = [&](WallSeconds span) {
            return static_cast<WallSeconds>(static_cast<double>(span) * draw.pick(1 << 30) / (1 << 30));
        };
        const WallSeconds wideFrom = draw.pick(2) ? first - 12 * day : first + within(reach);
        const WallSeconds wideThrough = wideFrom + within(reach);
        const WallSeconds from = wideFrom + within(wideThrough - wideFrom);
        const WallSeconds through = from + within(wideThrough - from);
        SCOPED_TRACE(::testing::PrintToString(rule) + ", wide from " + wallText(wideFrom) + " through "
                     + wallText(wideThrough) + ", narrow from " + wallText(from) + " through " + wallText(through));
        const Found wide = engineRead(rule, wideFrom, wideThrough, tally);
        const Found narrow = engineRead(rule, from, through, tally);
        if (!wide.complete || !narrow.complete) {
            ++tally.unfollowed;
            continue;
        }
        ++tally.compared;
        // An all-day series of days gives the midnight of a date the window starts within.
        const Times alone = between(narrow.times, from, through), inWide = between(wide.times, from, through);
        withTimes += !alone.empty();
        EXPECT_TRUE(alone == inWide) << difference(alone, inWide, "alone  ", "in wide");
        if (sweepStops()) break;
    }
    std::printf("%d rules compared (%d with times in the narrower window), %d reads cut short within one read's "
                "work, %d unfollowed\n",
                tally.compared, withTimes, tally.cutShort, tally.unfollowed);
    EXPECT_GT(tally.compared, rules / 2);
    EXPECT_GT(withTimes, rules / 4);
    EXPECT_LT(tally.cutShort, rules / 50 + 1);
}

} // namespace
} // namespace tirak::recurrence
