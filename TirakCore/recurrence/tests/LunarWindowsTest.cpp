// Chinese and Dangi rules give the same times whatever window they are read in and whatever was read
// before: a long window's times are those of its parts read apart, and a Chinese rule reads the same
// after Dangi rules have walked the same years (ICU's own calendars keep both calendars' new years in
// one store, whose first answers then decide the other's).

#include "TirakCore/recurrence/LunarMonths.h"
#include "TirakCore/recurrence/tests/RecurrenceTestSupport.h"

#include "TirakCore/testing/ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tirak::recurrence {
namespace {

WallSeconds at(const char* wall) { return wallSecondsOf(icaltime_from_string(wall)); }

// Rules whose reads hung on the window: the times in a span, and windows read across it.
struct Windows {
    const char* name;
    RuleText rule;
    const char* from; // the span
    const char* through;
    std::vector<const char*> times;
    std::vector<std::pair<const char*, const char*>> windows;
};

const Windows rows[] = {
    // A twelfth leap month the years lack: its days are counted from the year's start but fall in the
    // next year's first month (libical's walk gives Sundays and Wednesdays from 2005). Setting the number
    // of the year that ends a sixty-year cycle (2043) moves libical's walk a cycle on each time: none after.
    {"TwelfthLeapMonthSundaysEndWithTheCycle",
     {"20040811T093000Z", "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=12L;BYDAY=SU"},
     "20430101T000000",
     "22001231T235959",
     {"20430111T093000", "20430118T093000", "20430125T093000", "20430201T093000", "20430208T093000"},
     {{"20800101T000000", "20811231T235959"},
      {"20440101T000000", "22001231T235959"},
      {"20430101T000000", "20901231T235959"},
      {"20040801T000000", "22001231T235959"}}},
    // The 30th of a leap month of 29 days, skipped forward, is the first day of the next year: 1990's
    // fifth leap month gives 15 February 1991.
    {"ThirtiethOfALeapMonthSkippedToTheNextNewYear",
     {"19121009T093000Z", "RSCALE=DANGI;FREQ=MONTHLY;BYMONTHDAY=10,30;SKIP=FORWARD"},
     "19910101T000000",
     "19910228T235959",
     {"19910115T093000", "19910125T093000", "19910214T093000", "19910215T093000", "19910224T093000"},
     {{"19910101T000000", "19910228T235959"},
      {"19910201T000000", "19910215T235959"},
      {"19890101T000000", "19921231T235959"},
      {"19121001T000000", "19911231T235959"}}},
};

TEST(LunarWindowsTest, RulesThatHungOnTheWindowGiveTheSameTimesInEach)
{
    for (const Windows& row : rows) {
        SCOPED_TRACE(row.name);
        Times pinned;
        for (const char* time : row.times) pinned[at(time)] = 1;
        for (const auto& [from, through] : row.windows) {
            SCOPED_TRACE(std::string(from) + " through " + through);
            const Found found = engineTimes(row.rule, at(from), at(through), Work::ofTenReads);
            ASSERT_TRUE(found.complete);
            const WallSeconds shownFrom = std::max(at(from), at(row.from));
            const WallSeconds shownThrough = std::min(at(through), at(row.through));
            const Times shown = between(found.times, shownFrom, shownThrough);
            const Times expected = between(pinned, shownFrom, shownThrough);
            EXPECT_TRUE(shown == expected) << difference(shown, expected, "read    ", "expected");
        }
    }
}

// Where libical counts a leap month the year lacks from another year's start, some of the days it
// gives are Wednesdays of a rule of Sundays: the read gives only Sundays, whatever the window.
TEST(LunarWindowsTest, ALeapMonthTheYearsLackGivesOnlyTheWeekdaysTheRuleNames)
{
    const RuleText rule{"20040811T093000Z", "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=12L;BYDAY=SU"};
    for (const auto& [from, through] : {std::pair{"20040801T000000", "20421231T235959"},
                                        std::pair{"20200101T000000", "20211231T235959"}}) {
        SCOPED_TRACE(from);
        const Found found = engineTimes(rule, at(from), at(through), Work::ofTenReads);
        ASSERT_TRUE(found.complete);
        EXPECT_FALSE(found.times.empty());
        for (const auto& [time, times] : found.times) {
            if (time == at("20040811T093000")) continue; // the start, whatever its weekday
            const auto day = recurrence::floorDivide(time, recurrence::secondsPerDay);
            EXPECT_EQ(((day % 7) + 11) % 7, 0) << time; // 1970-01-01 was a Thursday
        }
    }
}

// Random rules of years, months, weeks and days in `rscale`, leap months and SKIP among them.
RuleText lunarRule(RuleDraw& draw, const char* rscale)
{
    static constexpr const char* weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    const int frequency = draw.pick(10);
    const bool yearly = frequency < 4, monthly = frequency >= 4 && frequency < 8, weekly = frequency == 8;
    std::string rule = std::string("RSCALE=") + rscale + ";FREQ="
                       + (yearly ? "YEARLY" : monthly ? "MONTHLY" : weekly ? "WEEKLY" : "DAILY");
    if (draw.pick(4) == 0) rule += ";INTERVAL=" + std::to_string(2 + draw.pick(weekly || !yearly ? 3 : 6));
    const auto month = [&] { return std::to_string(1 + draw.pick(12)) + (draw.pick(3) == 0 ? "L" : ""); };
    const auto monthDay = [&] {
        const int kind = draw.pick(4);
        return std::to_string(kind == 0 ? 29 + draw.pick(2) : kind == 1 ? -1 - draw.pick(30) : 1 + draw.pick(30));
    };
    if (yearly ? draw.pick(3) != 0 : draw.pick(4) == 0 || frequency == 9) {
        rule += ";BYMONTH=" + month();
        if (draw.pick(3) == 0) rule += "," + month();
    }
    if (!weekly && (draw.pick(2) == 0 || frequency == 9)) {
        rule += ";BYMONTHDAY=" + monthDay();
        if (draw.pick(3) == 0) rule += "," + monthDay();
    }
    if (draw.pick(3) == 0 || weekly) {
        const bool positioned = (yearly || monthly) && draw.pick(2) == 0;
        rule += ";BYDAY=";
        for (int i = 0, n = 1 + draw.pick(2); i < n; ++i)
            rule += std::string(i ? "," : "") + (positioned ? std::to_string(draw.pick(2) ? 1 + draw.pick(4) : -1 - draw.pick(4)) : "")
                    + weekdays[draw.pick(7)];
    }
    if (yearly && rule.find("BYMONTH") == std::string::npos && draw.pick(4) == 0)
        rule += ";BYYEARDAY=" + std::to_string(draw.pick(2) ? 1 + draw.pick(384) : -1 - draw.pick(384));
    if ((yearly || monthly) && draw.pick(6) == 0) rule += ";BYSETPOS=" + std::string(draw.pick(2) ? "1" : "-1");
    if (draw.pick(2) == 0) rule += draw.pick(2) ? ";SKIP=FORWARD" : ";SKIP=BACKWARD";
    const int year = draw.pick(5) == 0 ? 1500 + draw.pick(400) : 1900 + draw.pick(130);
    if (draw.pick(6) == 0) rule += ";COUNT=" + std::to_string(1 + draw.pick(300));
    else if (draw.pick(6) == 0) rule += ";UNTIL=" + std::to_string(year + 1 + draw.pick(150)) + "0101T000000";
    // A third of the starts in the year's leap month, where it has one, or on a month's 30th: the days
    // a walk moves on from.
    CalendarDate date{year, 1 + draw.pick(12), 1 + draw.pick(28)};
    if (draw.pick(3) == 0) {
        const LunarMonths& months = std::string(rscale) == "DANGI" ? LunarMonths::dangi() : LunarMonths::chinese();
        std::vector<DayNumber> leapDays, thirtieths;
        const DayNumber yearBegins = months.newYear(year);
        for (DayNumber month = yearBegins; month < months.newYear(year + 1); month = months.monthFrom(month + 25)) {
            const DayNumber next = months.monthFrom(month + 25);
            if (months.nameOf(month).leap)
                for (DayNumber day = month; day < next; ++day) leapDays.push_back(day);
            if (next - month == 30) thirtieths.push_back(next - 1);
        }
        const std::vector<DayNumber>& days = leapDays.empty() || draw.pick(2) ? thirtieths : leapDays;
        date = calendarDateOf(days[static_cast<std::size_t>(draw.pick(static_cast<int>(days.size())))]);
    }
    char start[64];
    if (draw.pick(3) == 0)
        std::snprintf(start, sizeof start, "%04d%02d%02d", date.year, date.month, date.day);
    else
        std::snprintf(start, sizeof start, "%04d%02d%02dT%02d%02d00", date.year, date.month, date.day, draw.pick(24),
                      draw.pick(60));
    return {start, rule};
}

// A long window's times are the times of three windows that make it up, each read apart: at the start or
// decades on, over months, years or decades. TIRAK_RECURRENCE_SWEEP sets how many rules, TIRAK_RECURRENCE_SEED
// another draw.
void expectLongWindowsGiveTheTimesOfTheirParts(const char* rscale, unsigned seed)
{
    const int rules = sweptRules(1500);
    RuleDraw draw = RuleDraw::seeded(seed);
    int compared = 0, withTimes = 0, cutShort = 0;
    for (int i = 0; i < rules; ++i) {
        const RuleText rule = lunarRule(draw, rscale);
        const WallSeconds year = 366 * day;
        const WallSeconds from = startOf(rule) - 12 * day + (draw.pick(3) == 0 ? 0 : draw.pick(150) * year + draw.pick(366) * day);
        const WallSeconds through = from + (draw.pick(6) == 0 ? 40 * year : (1 + draw.pick(20)) * year / 2);
        WallSeconds cuts[2] = {from + (through - from) / 1000 * draw.pick(1000), from + (through - from) / 1000 * draw.pick(1000)};
        if (cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
        SCOPED_TRACE(::testing::PrintToString(rule) + " from " + wallText(from) + " through " + wallText(through)
                     + ", cut at " + wallText(cuts[0]) + " and " + wallText(cuts[1]));
        const Found whole = engineTimes(rule, from, through, Work::ofTenReads);
        Times parts;
        bool complete = whole.complete;
        for (const auto& [partFrom, partThrough] :
             {std::pair{from, cuts[0]}, std::pair{cuts[0] + 1, cuts[1]}, std::pair{cuts[1] + 1, through}}) {
            if (partFrom > partThrough) continue;
            const Found part = engineTimes(rule, partFrom, partThrough, Work::ofTenReads);
            complete = complete && part.complete;
            for (const auto& [time, count] : between(part.times, partFrom, partThrough)) parts[time] += count;
        }
        if (!complete) {
            ++cutShort;
            continue;
        }
        ++compared;
        const Times inWhole = between(whole.times, from, through);
        withTimes += !inWhole.empty();
        EXPECT_TRUE(inWhole == parts) << difference(inWhole, parts, "whole  ", "parts  ");
        if (sweepStops()) break;
    }
    std::printf("%d %s rules compared (%d with times), %d cut short within ten reads' work\n", compared, rscale,
                withTimes, cutShort);
    EXPECT_GT(compared, rules * 9 / 10);
    EXPECT_GT(withTimes, rules / 2);
}

TEST(LunarWindowsTest, ALongChineseWindowGivesTheTimesOfItsPartsReadApart)
{
    expectLongWindowsGiveTheTimesOfTheirParts("CHINESE", 20920530u);
}

TEST(LunarWindowsTest, ALongDangiWindowGivesTheTimesOfItsPartsReadApart)
{
    expectLongWindowsGiveTheTimesOfTheirParts("DANGI", 19910215u);
}

// Chinese rules of the years 2060-2170, the third leap month of 2092 skipped forward first.
std::vector<RuleText> chineseRules()
{
    std::vector<RuleText> rules{{"20920302", "RSCALE=CHINESE;FREQ=YEARLY;BYMONTH=3L;SKIP=FORWARD"}};
    RuleDraw draw = RuleDraw::seeded(2165u);
    while (rules.size() < 40) {
        RuleText rule = lunarRule(draw, "CHINESE");
        rule.start.replace(0, 4, std::to_string(2060 + draw.pick(60)));
        rules.push_back(rule);
    }
    return rules;
}

std::vector<Times> chineseReads()
{
    std::vector<Times> reads;
    for (const RuleText& rule : chineseRules()) {
        const Found found = engineTimes(rule, at("20800101T000000"), at("21701231T235959"), Work::ofTenReads);
        EXPECT_TRUE(found.complete) << rule;
        reads.push_back(found.times);
    }
    return reads;
}

// The Chinese rules read in a process that reads nothing else, written to a file: each rule's number of
// times, then each time and how often.
TIRAK_CHILD_ROLE("lunar-chinese-reads")
{
    std::ofstream out(args.at(0), std::ios::binary);
    for (const Times& read : chineseReads()) {
        out << read.size() << '\n';
        for (const auto& [time, count] : read) out << time << ' ' << count << '\n';
    }
    return out ? 0 : 1;
}

// ICU's Chinese and Dangi calendars keep the new years and winter solstices they work out in one store,
// keyed by the year: in a process that has walked Dangi rules over 2092, ICU's Chinese third leap month of
// 2092, skipped forward, comes two months late (28 July). Chinese rules read after Dangi rules have walked
// their years give what they give in a process that reads nothing else, and libical's walk there.
TEST(LunarWindowsTest, ChineseRulesReadTheSameAfterDangiRulesWalkedTheirYears)
{
    const std::string written = ::testing::TempDir() + "lunar-chinese-reads-" + std::to_string(::getpid());
    testing::ChildProcess alone = testing::ChildProcess::start("lunar-chinese-reads", {written});
    for (const RuleText& dangi : {RuleText{"20000101", "RSCALE=DANGI;FREQ=MONTHLY;BYMONTHDAY=30;SKIP=FORWARD;COUNT=3000"},
                                  RuleText{"19000101", "RSCALE=DANGI;FREQ=MONTHLY;BYMONTH=3L;BYMONTHDAY=-1"},
                                  RuleText{"20800101T090000", "RSCALE=DANGI;FREQ=DAILY;BYMONTHDAY=1,29"}})
        EXPECT_TRUE(engineTimes(dangi, at("20800101T000000"), at("21701231T235959"), Work::ofTenReads).complete) << dangi;
    const std::vector<Times> afterDangi = chineseReads();

    ASSERT_EQ(alone.wait(), 0);
    std::ifstream in(written);
    const std::vector<RuleText> rules = chineseRules();
    for (std::size_t i = 0; i < rules.size(); ++i) {
        Times readAlone;
        std::size_t times = 0;
        in >> times;
        for (WallSeconds time = 0; times > 0 && in >> time; --times) in >> readAlone[time];
        EXPECT_TRUE(afterDangi[i] == readAlone) << rules[i] << "\n" << difference(afterDangi[i], readAlone, "after Dangi ", "alone       ");
    }
    std::remove(written.c_str());

    const Times expected{{at("20920530T000000"), 1}};
    const Times in2092 = between(afterDangi[0], at("20920101T000000"), at("20921231T235959"));
    EXPECT_TRUE(in2092 == expected) << difference(in2092, expected, "read    ", "expected");
    const auto libical = testing::walkedApart({{rules[0], at("20921231T235959")}}, std::chrono::seconds(20));
    ASSERT_TRUE(libical[0]);
    const Times walked = between(*libical[0], at("20920101T000000"), at("20921231T235959"));
    EXPECT_TRUE(walked == expected) << difference(walked, expected, "libical ", "expected");
}

} // namespace
} // namespace tirak::recurrence
