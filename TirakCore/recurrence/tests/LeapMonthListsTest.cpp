// A yearly Chinese or Dangi rule whose BYMONTH list names a leap month gives what its months give one
// by one, in whatever order they are listed. libical looks a year's months up one after another from
// where the last left ICU, so that its answer hangs on the order: a twelfth leap month the year lacks
// leaves ICU in the next year (at a cycle's end, the next cycle), a leap month leaves its mark for the
// month looked up after it.

#include "TirakCore/recurrence/tests/RecurrenceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tirak::recurrence {
namespace {

WallSeconds at(const char* wall) { return wallSecondsOf(icaltime_from_string(wall)); }

// "RSCALE=…;FREQ=YEARLY" `head`, then the months listed in this order, then the rest of the rule.
RuleText listing(const std::string& start, const std::string& head, const std::vector<std::string>& months,
                 const std::string& rest)
{
    std::string list;
    for (const std::string& month : months) list += (list.empty() ? "" : ",") + month;
    return {start, head + ";BYMONTH=" + list + rest};
}

// Times given by either side, each as often as the side that gives it more often.
void unite(Times& united, const Times& times)
{
    for (const auto& [time, count] : times) united[time] = std::max(united[time], count);
}

struct KnownList {
    const char* name;
    const char* head;
    const char* start; // a date, read all-day and at 09:30
    std::vector<std::string> months;
    std::vector<const char*> given; // dates the list gives
    std::vector<const char*> notGiven;
};

const KnownList knownLists[] = {
    // The twelfth leap month, which 1983 (a cycle's last year) lacks, is the next cycle's first month: a
    // walk moving on from there is in 2043, past every fourth leap month.
    {"TwelfthLeapMonthInTheCyclesLastYear",
     "RSCALE=CHINESE;FREQ=YEARLY",
     "19831024",
     {"4L", "12L"},
     {"20010610", "20120608", "20200610"},
     {}},
    // The twelfth leap month the years lack is the next year's first: the year's first date placed there
    // is the eleventh month's day a year late.
    {"EleventhMonthBeforeATwelfthLeapMonth",
     "RSCALE=DANGI;FREQ=YEARLY",
     "19900622",
     {"11", "12L"},
     {"19920104", "19971229"},
     {"19931212", "19981218"}},
    // The fourth leap month leaves ICU's leap mark set: the third month sought after it is a third leap
    // month, which 2001 and 2012 lack.
    {"OrdinaryMonthAfterALeapMonth",
     "RSCALE=CHINESE;FREQ=YEARLY",
     "19831024",
     {"4L", "3"},
     {"20010412", "20010610", "20120409", "20120608"},
     {}},
};

// Each list, in its order and reversed, all-day and timed, gives in 1980-2030 what libical's walks of
// its months alone give together; but for a twelfth leap month, which libical looks for up to the year
// 20000 in years that lack it (minutes of ICU's astronomy), where the engine's own read of it stands.
TEST(LeapMonthListsTest, KnownListsGiveWhatTheirMonthsGiveAloneInEitherOrder)
{
    const WallSeconds from = at("19800101T000000"), through = at("20301231T235959");
    for (const KnownList& list : knownLists) {
        SCOPED_TRACE(list.name);
        for (const std::string clock : {"", "T093000"}) {
            const std::string start = list.start + clock;
            Times alone;
            std::vector<testing::WalkRequest> walks;
            for (const std::string& month : list.months) {
                // UNTIL ends libical's walk past the window.
                const RuleText one = listing(start, list.head, {month}, ";UNTIL=20310101" + clock);
                if (month != "12L") {
                    walks.push_back({one, through});
                    continue;
                }
                const Found read = engineTimes(one, from, through);
                ASSERT_TRUE(read.complete) << one;
                unite(alone, between(read.times, from, through));
            }
            const auto walked = testing::walkedApart(walks, std::chrono::seconds(20));
            for (std::size_t i = 0; i < walks.size(); ++i) {
                ASSERT_TRUE(walked[i]) << walks[i].rule;
                unite(alone, between(*walked[i], from, through));
            }
            for (const char* date : list.given) EXPECT_TRUE(alone.contains(at((date + clock).c_str()))) << date;

            const std::vector<std::string> reversed(list.months.rbegin(), list.months.rend());
            for (const std::vector<std::string>& months : {list.months, reversed}) {
                const RuleText rule = listing(start, list.head, months, "");
                SCOPED_TRACE(::testing::PrintToString(rule));
                const Found read = engineTimes(rule, from, through);
                ASSERT_TRUE(read.complete);
                const Times given = between(read.times, from, through);
                EXPECT_TRUE(given == alone) << difference(given, alone, "list   ", "alone  ");
                for (const char* date : list.notGiven) EXPECT_FALSE(given.contains(at((date + clock).c_str()))) << date;
            }
        }
    }
}

// Random yearly lists of two to four months, a leap month among them, with days of the month, an
// interval and SKIP, from starts in 1970-2030, each read in three orders over 1980-2040 within one
// read's work: what the engine gives for each month alone, together.
//
// Not drawn: weekdays, and a twelfth leap month skipped forward. A leap month the year lacks, read
// alone, has its weekdays counted in the month after it and the first of the year's dates placed in the
// year that look left ICU in, as libical places it; a twelfth skipped forward from a cycle's last year
// (1983) is the next cycle's first month, where the walk of it alone goes on sixty years later. Listed,
// each month's dates stay in their own year.
TEST(LeapMonthListsTest, RandomListsGiveWhatTheirMonthsGiveAloneInEveryOrder)
{
    const int rules = sweptRules(150);
    RuleDraw draw = RuleDraw::seeded(20261024u);
    const WallSeconds from = at("19800101T000000"), through = at("20401231T235959");
    int withTimes = 0;
    for (int i = 0; i < rules; ++i) {
        const std::string head = std::string("RSCALE=") + (draw.pick(2) ? "CHINESE" : "DANGI") + ";FREQ=YEARLY";
        std::vector<std::string> months;
        for (int n = 2 + draw.pick(3); static_cast<int>(months.size()) < n;) {
            const std::string month = std::to_string(1 + draw.pick(12)) + (months.empty() || draw.pick(2) ? "L" : "");
            if (std::find(months.begin(), months.end(), month) == months.end()) months.push_back(month);
        }
        std::swap(months[0], months[static_cast<std::size_t>(draw.pick(static_cast<int>(months.size())))]);
        const bool twelfthLeap = std::find(months.begin(), months.end(), "12L") != months.end();
        std::string rest;
        if (draw.pick(2)) rest += ";BYMONTHDAY=" + std::to_string(draw.pick(3) ? 1 + draw.pick(30) : -1 - draw.pick(2));
        if (draw.pick(5) == 0) rest += ";INTERVAL=" + std::to_string(2 + draw.pick(3));
        if (const int skip = draw.pick(3); skip == 1 || (skip == 2 && !twelfthLeap))
            rest += skip == 1 ? ";SKIP=BACKWARD" : ";SKIP=FORWARD";
        char start[32];
        std::snprintf(start, sizeof start, draw.pick(2) ? "%04d%02d%02d" : "%04d%02d%02dT093000", 1970 + draw.pick(61),
                      1 + draw.pick(12), 1 + draw.pick(28));
        SCOPED_TRACE(::testing::PrintToString(listing(start, head, months, rest)));

        Times alone;
        for (const std::string& month : months) {
            const Found read = engineTimes(listing(start, head, {month}, rest), from, through);
            ASSERT_TRUE(read.complete) << month;
            unite(alone, between(read.times, from, through));
        }
        withTimes += !alone.empty();
        std::vector<std::string> reversed(months.rbegin(), months.rend()), rotated = months;
        std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
        for (const std::vector<std::string>& order : {months, reversed, rotated}) {
            const RuleText rule = listing(start, head, order, rest);
            const Found read = engineTimes(rule, from, through);
            ASSERT_TRUE(read.complete) << rule;
            const Times given = between(read.times, from, through);
            EXPECT_TRUE(given == alone) << rule << "\n" << difference(given, alone, "list   ", "alone  ");
        }
        if (sweepStops()) break;
    }
    EXPECT_GT(withTimes, rules * 3 / 4);
}

} // namespace
} // namespace tirak::recurrence
