// Rules of weeks, months and years against libical's own walk from their start: the engine must give
// the same times, each as often, counted the same way, in every calendar scale.

#include "TirakCore/recurrence/Scale.h"
#include "TirakCore/recurrence/tests/RecurrenceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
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
    // Where COUNT or UNTIL ends among times listed out of order, the engine gives RFC 5545's set.
    const Times reference = listsTimesOutOfOrder(c) ? walkedInTimeOrder(c, last) : walkedTimes(c, last);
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

// Lunar birthdays and yearly days of other calendars kept for decades: a month's read in 2026 passes
// over the years before it, whatever SKIP says, and gives what libical's walk from the start gives.
TEST(PeriodSeriesTest, DecadesOfOtherCalendarsPeriodsArePassedOverWithinAReadsWork)
{
    struct Case {
        RuleText rule;
        const char* inMarch2026; // the times libical gives, as "YYYYMMDDTHHMMSS" with spaces between
    };
    const Case cases[] = {
        {{"19900301", "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=FORWARD"}, "20260318T000000"},
        {{"19600212", "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=30;SKIP=FORWARD"}, "20260318T000000"},
        {{"19500101", "RSCALE=ISLAMIC-UMALQURA;FREQ=YEARLY;BYMONTH=9;BYMONTHDAY=30;SKIP=FORWARD"},
         "20260319T000000"},
        {{"19500101T090000", "RSCALE=ISLAMIC-UMALQURA;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=BACKWARD"},
         "20260319T090000"},
        {{"19450101", "RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=5L;BYMONTHDAY=30;SKIP=FORWARD"}, "20260319T000000"},
        {{"19520321", "RSCALE=PERSIAN;FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=30;SKIP=BACKWARD"}, "20260320T000000"},
        {{"19700101T080000", "RSCALE=CHINESE;FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7;SKIP=FORWARD"},
         "20260323T080000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.rule));
        const WallSeconds from = wallSecondsOf(icaltime_from_string("20260301T000000"));
        const WallSeconds through = wallSecondsOf(icaltime_from_string("20260331T235959"));
        const Found found = engineTimes(c.rule, from, through);
        ASSERT_TRUE(found.complete);
        const Times reference = between(walkedTimes(c.rule, through), from, through);
        Times pinned;
        std::istringstream listed(c.inMarch2026);
        for (std::string at; listed >> at;) pinned[wallSecondsOf(icaltime_from_string(at.c_str()))] = 1;
        EXPECT_TRUE(reference == pinned) << difference(pinned, reference, "pinned ");
        EXPECT_TRUE(found.times == reference) << difference(found.times, reference);
    }
}

// Random rules of months and years in every scale, with every SKIP, from 1940 to 2000, read for a
// month and a year in 2026: what libical's walk from the start gives there.
TEST(PeriodSeriesTest, RandomRulesFarFromTheirStartGiveWhatLibicalGives)
{
    const char* const allScales[] = {"BUDDHIST", "CHINESE", "COPTIC", "DANGI", "ETHIOPIC", "ETHIOPIC-AMETE-ALEM",
                                     "HEBREW", "INDIAN", "ISLAMIC", "ISLAMIC-CIVIL", "ISLAMIC-RGSA", "ISLAMIC-TBLA",
                                     "ISLAMIC-UMALQURA", "ISO8601", "JAPANESE", "PERSIAN", "ROC", "GREGORIAN"};
    const char* const skips[] = {"", ";SKIP=FORWARD", ";SKIP=BACKWARD"};
    const int rules = sweptRules(150);
    RuleDraw draw = RuleDraw::seeded(20261217u);
    const WallSeconds through = wallSecondsOf(icaltime_from_string("20261231T235959"));
    std::vector<RuleText> drawn;
    std::vector<testing::WalkRequest> walks;
    for (int i = 0; i < rules; ++i) {
        const std::string scale = allScales[draw.pick(18)];
        const bool monthly = draw.pick(2) == 0;
        std::string rule = "RSCALE=" + scale + (monthly ? ";FREQ=MONTHLY" : ";FREQ=YEARLY");
        const bool interval = draw.pick(4) == 0;
        if (interval) rule += ";INTERVAL=" + std::to_string(2 + draw.pick(3));
        const bool leapy = scale == "CHINESE" || scale == "DANGI" || scale == "HEBREW";
        if (!monthly || draw.pick(3) == 0)
            rule += ";BYMONTH=" + std::to_string(1 + draw.pick(12)) + (leapy && draw.pick(3) == 0 ? "L" : "");
        const int monthDays[] = {1, 15, 28, 29, 30, 31, -1, -30};
        if (draw.pick(4) != 0) rule += ";BYMONTHDAY=" + std::to_string(monthDays[draw.pick(8)]);
        if (draw.pick(5) == 0) rule += std::string(";BYDAY=") + (draw.pick(2) ? "MO,TH" : "-1FR");
        if (draw.pick(6) == 0) rule += ";BYSETPOS=" + std::string(draw.pick(2) ? "1" : "-1");
        if (draw.pick(5) == 0) rule += ";BYHOUR=7,19";
        rule += skips[draw.pick(3)];
        char start[32];
        std::snprintf(start, sizeof start, draw.pick(2) ? "%04d%02d%02d" : "%04d%02d%02dT083000", 1940 + draw.pick(61),
                      1 + draw.pick(12), 1 + draw.pick(28));
        // libical reads a Japanese year in the era it stands in and jumps decades at a change of era (below);
        // the scale's months and days are the Gregorian ones.
        if (scale == "JAPANESE" && interval) continue;
        // Months of thirteen are compared up to their first Pagume (above).
        if (monthly && (scale == "COPTIC" || scale.starts_with("ETHIOPIC"))) continue;
        // A day counted back past a Chinese month's start and skipped on is placed, in libical's walk, by what
        // the walk passed before it (the year's leap month): only a walk from the start tells.
        if (monthly && scale == "CHINESE" && rule.find("BYMONTHDAY=-30") != std::string::npos
            && rule.find("SKIP=FORWARD") != std::string::npos)
            continue;
        drawn.push_back({start, rule});
        RuleText walked = drawn.back();
        if (scale == "JAPANESE") walked.rule.replace(walked.rule.find("JAPANESE"), 8, "GREGORIAN");
        walks.push_back({walked, through});
    }
    // Parts that never meet keep libical looking to its last year, in some scales for minutes. ICU's Chinese
    // and Dangi calendars keep one store of new years between them, so that in one process libical's walk
    // of either hangs on what the other was asked before: Dangi rules are walked in processes of their own.
    std::vector<testing::WalkRequest> dangiWalks, otherWalks;
    for (const testing::WalkRequest& walk : walks)
        (walk.rule.rule.find("DANGI") != std::string::npos ? dangiWalks : otherWalks).push_back(walk);
    const auto dangiReferences = testing::walkedApart(dangiWalks, std::chrono::seconds(5));
    const auto otherReferences = testing::walkedApart(otherWalks, std::chrono::seconds(5));
    std::vector<std::optional<Times>> references;
    for (std::size_t i = 0, dangi = 0, other = 0; i < walks.size(); ++i)
        references.push_back(walks[i].rule.rule.find("DANGI") != std::string::npos ? dangiReferences[dangi++]
                                                                                    : otherReferences[other++]);
    int cutShort = 0, compared = 0, unsettled = 0;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const RuleText& c = drawn[i];
        SCOPED_TRACE(::testing::PrintToString(c));
        if (!references[i]) {
            ++unsettled;
            continue;
        }
        for (const char* fromText : {"20260301T000000", "20260101T000000"}) {
            const WallSeconds from = wallSecondsOf(icaltime_from_string(fromText));
            const WallSeconds to = fromText[5] == '3' ? wallSecondsOf(icaltime_from_string("20260331T235959")) : through;
            const Found found = engineTimes(c, from, to);
            if (!found.complete) {
                ++cutShort;
                std::printf("cut short within one read's work: %s %s\n", c.start.c_str(), c.rule.c_str());
                continue;
            }
            ++compared;
            const Times expected = between(*references[i], from, to);
            EXPECT_TRUE(found.times == expected) << difference(found.times, expected);
        }
        if (sweepStops()) break;
    }
    std::printf("%d reads compared, %d cut short within one read's work, %d rules whose libical walk did not end "
                "in time\n",
                compared, cutShort, unsettled);
    // Only set positions over skipped days, and weekdays of leap months, make a walk go from the start.
    EXPECT_LT(cutShort, rules / 10 + 1);
    EXPECT_LT(unsettled, rules / 10 + 1);
}

// A Japanese year counts within its era, and eras before 1868 last a few years: a walk gives the
// Gregorian (Julian before 1582) months and days across every change of era, where libical's walk jumps
// back or decades ahead.
TEST(PeriodSeriesTest, JapaneseYearsAreCountedInTheirErasAcrossEveryChange)
{
    struct Case {
        const char* start;
        const char* rule;
        const char* from;
        const char* through;
    };
    const Case cases[] = {
        {"17000101", "FREQ=YEARLY", "18000101T000000", "18101231T235959"},
        {"15000310T090000", "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=10,-1", "15700101T000000", "15901231T235959"},
        {"18500115T090000", "FREQ=MONTHLY;BYMONTHDAY=15", "18670101T000000", "18701231T235959"},
        {"19730205T083000", "FREQ=MONTHLY;BYMONTHDAY=29", "19881001T000000", "19890630T235959"},
        {"19730205T083000", "FREQ=MONTHLY;BYMONTHDAY=29", "20260301T000000", "20260331T235959"},
        {"20150430", "FREQ=YEARLY;BYMONTH=5;BYDAY=1MO", "20180101T000000", "20211231T235959"},
    };
    for (const Case& c : cases) {
        const RuleText japanese{c.start, std::string("RSCALE=JAPANESE;") + c.rule};
        SCOPED_TRACE(::testing::PrintToString(japanese));
        const WallSeconds from = wallSecondsOf(icaltime_from_string(c.from));
        const WallSeconds through = wallSecondsOf(icaltime_from_string(c.through));
        const Found found = engineTimes(japanese, from, through);
        ASSERT_TRUE(found.complete);
        const Times gregorian =
            between(walkedTimes({c.start, std::string("RSCALE=GREGORIAN;") + c.rule}, through), from, through);
        ASSERT_FALSE(gregorian.empty());
        EXPECT_TRUE(found.times == gregorian) << difference(found.times, gregorian, "engine ", "gregorian");
    }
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

namespace tirak::recurrence {
namespace {

// Scales made while it lives ask ICU everything.
struct UnsharedScales {
    UnsharedScales() { Scale::setSharing(false); }
    ~UnsharedScales() { Scale::setSharing(true); }
};

// Random rules of weeks, months and years, and lunar ones, read with scales that share their answers
// and with scales that ask ICU everything: the same times, wherever they are read from.
TEST(PeriodSeriesTest, RandomRulesGiveTheSameTimesWithSharedScaleAnswers)
{
    const int rules = sweptRules(400);
    RuleDraw draw = RuleDraw::seeded(20260215u);
    const char* const lunar[] = {"CHINESE", "DANGI", "HEBREW", "ISLAMIC-UMALQURA", "PERSIAN"};
    int compared = 0;
    for (int i = 0; i < rules; ++i) {
        RuleText rule;
        WallSeconds horizon = 0;
        if (i % 2 == 0) {
            const DrawnRule drawn = draw.period();
            rule = drawn.rule;
            horizon = drawn.horizon;
        } else {
            // Lunar birthdays, yearly and monthly days, leap months skipped forward or back.
            const char* scale = lunar[draw.pick(5)];
            std::string text = std::string("RSCALE=") + scale + (draw.pick(3) ? ";FREQ=YEARLY" : ";FREQ=MONTHLY");
            if (draw.pick(2)) text += ";BYMONTH=" + std::to_string(1 + draw.pick(12)) + (draw.pick(2) ? "L" : "");
            if (draw.pick(2)) text += ";BYMONTHDAY=" + std::to_string(draw.pick(3) ? 29 + draw.pick(2) : -1 - draw.pick(3));
            if (draw.pick(3)) text += draw.pick(2) ? ";SKIP=FORWARD" : ";SKIP=BACKWARD";
            char start[32];
            std::snprintf(start, sizeof start, "%04d%02d%02d", 1900 + draw.pick(130), 1 + draw.pick(12), 1 + draw.pick(28));
            rule = {start, text};
            horizon = 200 * 365 * day;
        }
        const WallSeconds from = startOf(rule) + draw.pick(2) * static_cast<WallSeconds>(draw.pick(1 << 20)) * (horizon >> 20);
        const WallSeconds through = from + 400 * day;
        SCOPED_TRACE(::testing::PrintToString(rule) + " from " + wallText(from));
        const Found shared = engineTimes(rule, from, through, Work::ofTenReads);
        Found asked;
        {
            const UnsharedScales unshared;
            asked = engineTimes(rule, from, through, Work::ofTenReads);
        }
        if (!shared.complete || !asked.complete) continue;
        ++compared;
        EXPECT_TRUE(shared.times == asked.times) << difference(shared.times, asked.times, "shared ", "asked  ");
        if (sweepStops()) break;
    }
    std::printf("%d rules compared\n", compared);
    EXPECT_GT(compared, rules * 3 / 4);
}

// A yearly rule listing a leap month that SKIP moves passes over the years before the window: the
// same times as a read from the start, and within one read's work.
TEST(PeriodSeriesTest, LeapMonthsSkippedArePassedOverAsReadFromTheStart)
{
    RuleDraw draw = RuleDraw::seeded(20260301u);
    int withTimes = 0;
    for (int i = 0; i < 240; ++i) {
        const char* scale = i % 2 ? "CHINESE" : "DANGI";
        std::string text = std::string("RSCALE=") + scale + ";FREQ=YEARLY;BYMONTH=" + std::to_string(1 + draw.pick(12)) + "L";
        if (draw.pick(3) == 0) text += "," + std::to_string(1 + draw.pick(12)) + (draw.pick(2) ? "L" : "");
        text += ";BYMONTHDAY=" + std::to_string(draw.pick(4) ? 1 + draw.pick(30) : -1 - draw.pick(2));
        text += draw.pick(2) ? ";SKIP=FORWARD" : ";SKIP=BACKWARD";
        if (draw.pick(4) == 0) text += ";INTERVAL=" + std::to_string(2 + draw.pick(3));
        char start[32];
        std::snprintf(start, sizeof start, "%04d%02d%02d", 1900 + draw.pick(120), 1 + draw.pick(12), 1 + draw.pick(28));
        const RuleText rule{start, text};
        const WallSeconds from = wallSecondsOf(icaltime_from_string("20200101T000000")) + draw.pick(20 * 365) * day;
        const WallSeconds through = from + (30 + draw.pick(700)) * day;
        SCOPED_TRACE(::testing::PrintToString(rule) + " from " + wallText(from) + " through " + wallText(through));
        const Found alone = engineTimes(rule, from, through);
        const Found walked = engineTimes(rule, startOf(rule) - 12 * day, through, Work::ofTenReads);
        ASSERT_TRUE(alone.complete);
        if (!walked.complete) continue;
        const Times inWalked = between(walked.times, from, through);
        withTimes += !inWalked.empty();
        EXPECT_TRUE(alone.times == inWalked) << difference(alone.times, inWalked, "alone  ", "walked ");
    }
    EXPECT_GT(withTimes, 60);
}

} // namespace
} // namespace tirak::recurrence
