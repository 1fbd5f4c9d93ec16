// Rules of days and shorter steps in calendar scales other than the Gregorian against libical's own
// walk from their start: the days stepped as in the Gregorian, the months, days of the month and days
// of the year listed read in the scale's own.

#include "TirakCore/recurrence/tests/RecurrenceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tirak::recurrence {
namespace {

// libical's walk of these rules looks at every step: in the Chinese scale a third of a millisecond
// each. The rules meet their parts within months, so a walk to a little past the horizon ends soon.
Times walkedThrough(const RuleText& c, WallSeconds through) { return testing::walkedTimes(c, through, 0); }

// The engine's whole read from the start, and a window late in it reached without the days before it
// (COUNT counted from the start), against libical's walk.
void expectSameAsLibical(const RuleText& c, WallSeconds horizon, Tally& tally)
{
    SCOPED_TRACE(::testing::PrintToString(c));
    const WallSeconds first = startOf(c), last = first + horizon;
    const Times reference = walkedThrough(c, last);
    const Found whole = engineRead(c, first - day, last, tally);
    ASSERT_TRUE(whole.complete);
    EXPECT_TRUE(whole.times == reference) << difference(whole.times, reference);
    const WallSeconds from = (first + horizon * 3 / 4) / day * day;
    const Found late = engineRead(c, from, last, tally);
    ASSERT_TRUE(late.complete);
    const Times inLate = between(reference, from, last);
    EXPECT_TRUE(late.times == inLate) << difference(late.times, inLate);
}

TEST(ScaleDaysTest, DailyFirstOfThePersianMonthShowsNowruzInMarch2026)
{
    const RuleText rule{"20250321", "RSCALE=PERSIAN;FREQ=DAILY;BYMONTHDAY=1"};
    const WallSeconds from = wallSecondsOf(icaltime_from_string("20260301")),
                      through = wallSecondsOf(icaltime_from_string("20260331T235959"));
    const Found march = engineTimes(rule, from, through);
    EXPECT_TRUE(march.complete);
    const Times nowruz = {{wallSecondsOf(icaltime_from_string("20260321")), 1}};
    EXPECT_TRUE(march.times == nowruz) << difference(march.times, nowruz);
}

TEST(ScaleDaysTest, KnownRulesGiveWhatLibicalGives)
{
    struct Case {
        RuleText rule;
        int days; // read from the start
    };
    const Case cases[] = {
        {{"20250321", "RSCALE=PERSIAN;FREQ=DAILY;BYMONTHDAY=1"}, 800},
        {{"20190101T083000", "RSCALE=PERSIAN;FREQ=DAILY;BYMONTH=1;BYMONTHDAY=1,2,13"}, 8 * 365},
        // Day 30 in the months that have it; a day from the month's end matches no date.
        {{"20240101T083000", "RSCALE=PERSIAN;FREQ=DAILY;BYMONTHDAY=30,-1;COUNT=20"}, 4 * 365},
        {{"20240101", "RSCALE=PERSIAN;FREQ=DAILY;INTERVAL=3;BYMONTH=12;UNTIL=20280101"}, 5 * 365},
        {{"20240101T000000", "RSCALE=PERSIAN;FREQ=HOURLY;INTERVAL=5;BYYEARDAY=1,366,-1;BYMINUTE=0,30"}, 4 * 365},
        {{"20250320T235950", "RSCALE=PERSIAN;FREQ=SECONDLY;INTERVAL=7;BYMONTHDAY=1;COUNT=50"}, 2},
        // Adar I, in leap years only, and Adar (or Adar II).
        {{"20240101", "RSCALE=HEBREW;FREQ=DAILY;BYMONTH=5L;BYMONTHDAY=1,15"}, 8 * 365},
        {{"20240101T090000", "RSCALE=HEBREW;FREQ=HOURLY;INTERVAL=7;BYMONTH=6;BYDAY=FR"}, 2 * 365},
        {{"20230901T090000", "RSCALE=HEBREW;FREQ=DAILY;BYMONTH=1;BYMONTHDAY=1,2,10;COUNT=12"}, 5 * 365},
        {{"20240101", "RSCALE=HEBREW;FREQ=DAILY;BYMONTHDAY=30;BYDAY=SA"}, 4 * 365},
        {{"20200101", "RSCALE=ISLAMIC-CIVIL;FREQ=DAILY;BYMONTH=9;BYMONTHDAY=1"}, 8 * 365},
        {{"20200101T120000", "RSCALE=ISLAMIC-CIVIL;FREQ=HOURLY;INTERVAL=11;BYYEARDAY=1,100,355;COUNT=30"}, 8 * 365},
        {{"20200101", "RSCALE=ISLAMIC-UMALQURA;FREQ=DAILY;BYMONTHDAY=29,30"}, 3 * 365},
        {{"20230101T180000",
          "RSCALE=ISLAMIC-UMALQURA;FREQ=DAILY;INTERVAL=2;BYMONTH=10,12;BYMONTHDAY=1,10;UNTIL=20270101T000000"},
         5 * 365},
        // The new year, a leap second month (2023 has one), the thirtieth where a month has it.
        {{"20230101", "RSCALE=CHINESE;FREQ=DAILY;BYMONTH=1;BYMONTHDAY=1"}, 4 * 365},
        {{"20230301T080000", "RSCALE=CHINESE;FREQ=DAILY;BYMONTH=2L;BYMONTHDAY=1,15;UNTIL=20240101T000000"}, 365},
        {{"20250101T090000", "RSCALE=CHINESE;FREQ=HOURLY;INTERVAL=6;BYMONTHDAY=1;COUNT=10"}, 365},
        {{"20200101T090000", "RSCALE=CHINESE;FREQ=DAILY;BYMONTHDAY=30,-1;COUNT=40"}, 4 * 365},
        {{"20240101", "RSCALE=CHINESE;FREQ=DAILY;INTERVAL=10;COUNT=30"}, 365},
        // Pagume, the thirteenth month of five or six days.
        {{"20200101", "RSCALE=ETHIOPIC;FREQ=DAILY;BYMONTH=13"}, 5 * 365},
        {{"20200101T070000", "RSCALE=ETHIOPIC;FREQ=DAILY;BYMONTHDAY=6,30;BYDAY=MO,TU,WE"}, 3 * 365},
        {{"20200101T000000", "RSCALE=COPTIC;FREQ=HOURLY;INTERVAL=13;BYYEARDAY=365,366"}, 5 * 365},
        {{"20200101", "RSCALE=COPTIC;FREQ=DAILY;BYMONTH=13;BYMONTHDAY=6"}, 9 * 365},
        {{"20200101", "RSCALE=INDIAN;FREQ=DAILY;BYMONTH=1;BYMONTHDAY=1,31"}, 8 * 365},
        {{"20200101T100000", "RSCALE=INDIAN;FREQ=MINUTELY;INTERVAL=45;BYMONTHDAY=1;BYHOUR=10,11"}, 200},
        // October 1582 leaps from the 4th to the 15th in the scales that share the Gregorian change.
        {{"15820901", "RSCALE=BUDDHIST;FREQ=DAILY;BYMONTHDAY=3,4,5,15,16"}, 120},
        // A daily rule of several days' interval begins where libical reckons its interval begins: from
        // the start's date in the scale to its Gregorian date read as one of the scale (later or earlier,
        // past the end of the scale's month, the start in a leap month, the years between across 1582).
        {{"20241231", "RSCALE=PERSIAN;FREQ=DAILY;INTERVAL=4"}, 400},
        {{"20241231T080000", "RSCALE=ISLAMIC-CIVIL;FREQ=DAILY;INTERVAL=6;BYMONTHDAY=1,2,3,4,5,6"}, 400},
        {{"20240615", "RSCALE=HEBREW;FREQ=DAILY;INTERVAL=9"}, 400},
        {{"20231231", "RSCALE=CHINESE;FREQ=DAILY;INTERVAL=3;BYMONTH=12"}, 400},
        {{"20230401T090000", "RSCALE=CHINESE;FREQ=DAILY;INTERVAL=7;BYMONTHDAY=1,8,15,22,29"}, 400},
        {{"20240301T100000", "RSCALE=BUDDHIST;FREQ=DAILY;INTERVAL=11;COUNT=20"}, 400},
        {{"20230101", "RSCALE=ETHIOPIC;FREQ=DAILY;INTERVAL=5;BYMONTH=13"}, 3 * 365},
        {{"20200101T120000", "RSCALE=COPTIC;FREQ=DAILY;INTERVAL=13;UNTIL=20230101T000000"}, 4 * 365},
        {{"20200101T120000", "RSCALE=INDIAN;FREQ=DAILY;INTERVAL=2;BYHOUR=9,21"}, 400},
        // What libical refuses gives nothing: a day of the year in a daily rule, a day past the scale's
        // months, a scale ICU does not know.
        {{"20200101", "RSCALE=COPTIC;FREQ=DAILY;BYYEARDAY=1"}, 365},
        {{"20200101", "RSCALE=HEBREW;FREQ=DAILY;BYMONTHDAY=1,31"}, 365},
        {{"20200101T100000", "RSCALE=PERSIAN;FREQ=HOURLY;BYMONTH=1,13"}, 365},
        {{"20200101", "RSCALE=NOSUCH;FREQ=DAILY"}, 365},
    };
    Tally tally;
    for (const Case& c : cases) expectSameAsLibical(c.rule, c.days * day, tally);
    EXPECT_EQ(tally.cutShort, 0);
}

// Random rules of days and hours in other scales, all-day and timed, each read within one read's work.
// TIRAK_RECURRENCE_SWEEP sets how many, TIRAK_RECURRENCE_SEED another draw.
TEST(ScaleDaysTest, RandomRulesGiveWhatLibicalGives)
{
    const int rules = sweptRules(100);
    RuleDraw draw = RuleDraw::seeded(20260321u);
    Tally tally;
    for (int i = 0; i < rules; ++i) {
        const auto [c, horizon] = draw.inScale();
        expectSameAsLibical(c, horizon, tally);
        if (sweepStops()) break;
    }
    std::printf("%d rules, %d reads cut short within one read's work\n", rules, tally.cutShort);
    EXPECT_EQ(tally.cutShort, 0);
}

} // namespace
} // namespace tirak::recurrence
