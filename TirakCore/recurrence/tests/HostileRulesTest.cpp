// Rules whose walks once ran for seconds to minutes, in every calendar scale ICU knows, read for a
// month with the work a calendar read grants: each read ends within that work, and says it was cut
// short exactly when the work ran out.

#include "TirakCore/platform/CalendarStoreLimits.h"
#include "TirakCore/recurrence/Recurrence.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tirak::recurrence {
namespace {

// A read's whole work, counted as the read counts it.
struct Budget {
    std::int64_t left = calendarexpansion::stepsPerRead;
    bool ranOut = false;
    std::int64_t askedAfter = 0; // takes asked for once the work had run out

    Take take()
    {
        return [this](std::int64_t count) {
            if (ranOut) {
                ++askedAfter;
                return false;
            }
            left -= count;
            ranOut = left < 0;
            return !ranOut;
        };
    }
    std::int64_t used() const { return calendarexpansion::stepsPerRead - left; }
};

struct Hostile {
    const char* start; // a date for an all-day series
    const char* rule;
};

const Hostile hostileRules[] = {
    {"19760127", "FREQ=MONTHLY;BYMONTH=4L"},
    {"08261205T090558", "FREQ=MONTHLY;BYDAY=TH,-47MO,SU;COUNT=285035"},
    {"19000101T090000", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR,SA,SU;COUNT=2000000000"},
    {"20240315T090000", "FREQ=MONTHLY;INTERVAL=7;BYMONTH=12L"},
    {"20240315T090000", "FREQ=MONTHLY;BYMONTH=2L"},
    {"19690512", "FREQ=YEARLY;INTERVAL=32378;BYDAY=MO;BYWEEKNO=39"},
    {"08261205T090558", "FREQ=YEARLY;BYWEEKNO=1,-1;BYDAY=MO,TH,SU;BYSETPOS=1,-1,2;COUNT=2000000000"},
    {"08261205", "FREQ=MONTHLY;INTERVAL=5;BYMONTHDAY=-1,1,15;BYSETPOS=-2;COUNT=2000000000"},
    {"15820101T000000", "FREQ=SECONDLY;INTERVAL=599;BYMINUTE=0,17,29,36,43;COUNT=8507"},
    {"15820101T000000", "FREQ=SECONDLY;INTERVAL=599;BYMINUTE=0,17,29,36,43;COUNT=2000000000"},
    // Days and hours counted from centuries back, month by month of the scale, or a day that some scales
    // never have.
    {"08261205", "FREQ=DAILY;BYMONTHDAY=1,15;COUNT=2000000000"},
    {"00010101T000000", "FREQ=MINUTELY;INTERVAL=13;BYMONTHDAY=29;BYHOUR=0;COUNT=2000000000"},
    {"19000101", "FREQ=DAILY;INTERVAL=7;BYMONTH=2;BYMONTHDAY=30"},
};

const char* const scales[] = {"",           "GREGORIAN",      "BUDDHIST",     "CHINESE",      "COPTIC",
                              "DANGI",      "ETHIOPIC",       "ETHIOPIC-AMETE-ALEM", "HEBREW", "INDIAN",
                              "ISLAMIC",    "ISLAMIC-CIVIL",  "ISLAMIC-RGSA", "ISLAMIC-TBLA", "ISLAMIC-UMALQURA",
                              "ISO8601",    "JAPANESE",       "PERSIAN",      "ROC"};

struct Read {
    bool complete = true;
    std::vector<WallSeconds> times;
};

Read readBetween(const std::string& start, const std::string& text, Budget& budget, const char* fromText,
                 const char* throughText)
{
    icalrecurrencetype rule = icalrecurrencetype_from_string(text.c_str());
    const icaltimetype first = icaltime_from_string(start.c_str());
    const WallSeconds from = wallSecondsOf(icaltime_from_string(fromText));
    const WallSeconds through = wallSecondsOf(icaltime_from_string(throughText));
    Read read;
    read.complete = forEachTime(rule, first, from, through, budget.take(), [&](WallSeconds at, int) {
        read.times.push_back(at);
        return true;
    });
    icalmemory_free_buffer(rule.rscale);
    return read;
}

Read readMarch2026(const std::string& start, const std::string& text, Budget& budget)
{
    return readBetween(start, text, budget, "20260301T000000", "20260331T235959");
}

TEST(HostileRulesTest, EveryScaleEndsWithinTheReadsWorkAndIsCutShortExactlyWhenItRunsOut)
{
    for (const char* scale : scales) {
        for (const Hostile& hostile : hostileRules) {
            const std::string text = (*scale ? std::string("RSCALE=") + scale + ";" : std::string()) + hostile.rule;
            SCOPED_TRACE(std::string(hostile.start) + " " + text);
            Budget budget;
            const Read read = readMarch2026(hostile.start, text, budget);
            EXPECT_EQ(read.complete, !budget.ranOut) << "used " << budget.used() << " steps";
            EXPECT_EQ(budget.askedAfter, 0);
        }
    }
}

// A leap month the scale never has gives nothing, and at once; where a scale has leap months the
// rule is walked as any other.
TEST(HostileRulesTest, ALeapMonthAScaleNeverHasGivesNothingAtOnce)
{
    struct Case {
        const char* start;
        const char* rule;
    };
    const Case cases[] = {
        {"19760127", "RSCALE=ISLAMIC-UMALQURA;FREQ=MONTHLY;BYMONTH=4L"},
        {"20240315T090000", "FREQ=MONTHLY;BYMONTH=2L"},
        {"20240315T090000", "RSCALE=PERSIAN;FREQ=MONTHLY;BYMONTH=4L;SKIP=FORWARD"},
        {"20240315T090000", "RSCALE=GREGORIAN;FREQ=YEARLY;BYMONTH=2L"},
        {"20240315T090000", "RSCALE=ISLAMIC-CIVIL;FREQ=YEARLY;BYMONTH=12L;BYMONTHDAY=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.rule);
        Budget budget;
        const Read read = readMarch2026(c.start, c.rule, budget);
        EXPECT_TRUE(read.complete);
        EXPECT_TRUE(read.times.empty());
        EXPECT_LT(budget.used(), 100);
    }
    // The Chinese calendar has a leap second month in 2023, 22 March to 19 April: the rule meets it on
    // the start's day of the month, the 10th, and never again by March 2026.
    Budget budget;
    const Read leap = readMarch2026("20230301T090000", "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTH=2L", budget);
    EXPECT_TRUE(leap.complete);
    EXPECT_TRUE(leap.times.empty());
    Budget budget2023;
    const Read in2023 = readBetween("20230301T090000", "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTH=2L", budget2023,
                                    "20230101T000000", "20231231T235959");
    EXPECT_TRUE(in2023.complete);
    EXPECT_EQ(in2023.times, std::vector<WallSeconds>{wallSecondsOf(icaltime_from_string("20230331T090000"))});
}

// A series whose COUNT ran out long before the window costs what one that ran out near it does.
TEST(HostileRulesTest, ACountLongRunOutCostsNoMoreThanOneRunOutNearTheWindow)
{
    Budget early, late;
    const Read fromLongAgo =
        readMarch2026("15820101T000000", "FREQ=SECONDLY;INTERVAL=599;BYMINUTE=0,17,29,36,43;COUNT=8507", early);
    const Read fromNear =
        readMarch2026("20240101T000000", "FREQ=SECONDLY;INTERVAL=599;BYMINUTE=0,17,29,36,43;COUNT=8507", late);
    EXPECT_TRUE(fromLongAgo.complete);
    EXPECT_TRUE(fromLongAgo.times.empty());
    EXPECT_TRUE(fromNear.complete);
    EXPECT_TRUE(fromNear.times.empty());
    EXPECT_LE(early.used(), 2 * late.used() + 100);
}

} // namespace
} // namespace tirak::recurrence
