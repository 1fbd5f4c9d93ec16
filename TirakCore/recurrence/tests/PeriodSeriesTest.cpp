// Rules of weeks, months and years against libical's own walk from their start: the engine must give
// the same times, each as often, counted the same way, in every calendar scale.

#include "TirakCore/recurrence/Recurrence.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tirak::recurrence {
namespace {

using Times = std::map<WallSeconds, int>;

constexpr WallSeconds day = 86400;

struct Rule {
    std::string start;
    std::string rule;
};

std::ostream& operator<<(std::ostream& out, const Rule& rule) { return out << rule.start << " " << rule.rule; }

// libical's iterator from the start, its times up to `through`: what a read from the start shows.
Times walked(const Rule& c, WallSeconds through, std::size_t most = 400'000)
{
    Times times;
    icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule.c_str());
    const std::unique_ptr<char, decltype(&free)> scale(rule.rscale, free);
    const std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)> iterator(
        icalrecur_iterator_new(rule, icaltime_from_string(c.start.c_str())), icalrecur_iterator_free);
    if (!iterator) return times;
    std::size_t seen = 0;
    int past = 0;
    for (icaltimetype next = icalrecur_iterator_next(iterator.get()); !icaltime_is_null_time(next) && seen < most;
         next = icalrecur_iterator_next(iterator.get()), ++seen) {
        const WallSeconds at = wallSecondsOf(next);
        if (at > through) {
            // Times of a date may come out of order: a few more after the first past the end.
            if (++past > 400) break;
            continue;
        }
        ++times[at];
    }
    return times;
}

struct Found {
    Times times;
    bool complete = true;
};

Found engine(const Rule& c, WallSeconds from, WallSeconds through)
{
    icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule.c_str());
    const icaltimetype start = icaltime_from_string(c.start.c_str());
    Found found;
    found.complete = forEachTime(rule, start, from, through, [](std::int64_t) { return true; },
                                 [&](WallSeconds at, int times) {
                                     found.times[at] += times;
                                     return true;
                                 });
    if (rule.rscale) free(rule.rscale);
    return found;
}

// The times one side gives and the other does not (or as often), readable in a failure.
std::string difference(const Times& found, const Times& expected)
{
    std::string text;
    int shown = 0;
    const auto show = [&](const char* side, WallSeconds at, int times) {
        if (++shown > 12) return;
        const icaltimetype wall = wallOf(at);
        char line[96];
        std::snprintf(line, sizeof line, "%s %04d-%02d-%02d %02d:%02d:%02d x%d\n", side, wall.year, wall.month, wall.day,
                      wall.hour, wall.minute, wall.second, times);
        text += line;
    };
    for (const auto& [at, times] : found)
        if (const auto other = expected.find(at); other == expected.end() || other->second != times) show("engine ", at, times);
    for (const auto& [at, times] : expected)
        if (const auto other = found.find(at); other == found.end() || other->second != times) show("libical", at, times);
    return text;
}

Times between(const Times& all, WallSeconds from, WallSeconds through)
{
    return Times(all.lower_bound(from), all.upper_bound(through));
}

WallSeconds startOf(const Rule& c) { return wallSecondsOf(icaltime_from_string(c.start.c_str())); }

// Compares the whole walk to a horizon, and a window in its middle reached without the walk before it.
void expectSameAsLibical(const Rule& c, WallSeconds horizon)
{
    SCOPED_TRACE(::testing::PrintToString(c));
    const WallSeconds first = startOf(c);
    // A start left out by the calendar's change counts from ten days later.
    const Found whole = engine(c, first - 12 * day, first + horizon);
    ASSERT_TRUE(whole.complete);
    const Times reference = walked(c, first + horizon);
    EXPECT_TRUE(whole.times == reference) << difference(whole.times, reference);
    const WallSeconds from = first + horizon / 2, through = first + horizon / 2 + horizon / 8;
    const Found middle = engine(c, from, through);
    ASSERT_TRUE(middle.complete);
    const Times inMiddle = between(reference, from, through);
    EXPECT_TRUE(middle.times == inMiddle) << difference(middle.times, inMiddle);
}

TEST(PeriodSeriesTest, KnownRulesGiveWhatLibicalGives)
{
    const Rule cases[] = {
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
        // Across the change: a week's days placed in 1582's and 1583's years as ICU counts them.
        {"15820212", "FREQ=WEEKLY;BYDAY=SU,TH;BYSECOND=25,47;UNTIL=15910101T000000"},
        {"15820606T174034", "FREQ=WEEKLY;BYDAY=SU,FR;BYSECOND=14"},
        // A start and an UNTIL on days the change left out.
        {"15821011", "FREQ=WEEKLY;INTERVAL=4;BYDAY=TU,FR,MO"},
        {"15821008T084244", "FREQ=WEEKLY;WKST=TU;BYHOUR=0;BYMINUTE=26"},
        {"15820901T084244", "FREQ=WEEKLY;BYDAY=MO,TH;UNTIL=15821012T000000"},
    };
    for (const Rule& c : cases) expectSameAsLibical(c, 20 * 366 * day);
}

// Random rules of weeks, months and years, timed and all-day, in several scales, from starts around
// 1582 and in modern years. TIRAK_RECURRENCE_SWEEP sets how many (a few hundred by default),
// TIRAK_RECURRENCE_SEED another draw.
TEST(PeriodSeriesTest, RandomRulesGiveWhatLibicalGives)
{
    int rules = 300;
    if (const char* count = std::getenv("TIRAK_RECURRENCE_SWEEP")) rules = std::max(1, std::atoi(count));
    const char* seed = std::getenv("TIRAK_RECURRENCE_SEED");
    std::mt19937 random(seed ? static_cast<unsigned>(std::atol(seed)) : 20260301u);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    const char* scales[] = {"HEBREW", "PERSIAN", "ISLAMIC-CIVIL", "CHINESE", "GREGORIAN", "ETHIOPIC"};
    const auto list = [&](const char* name, int count, auto value) {
        std::string text = std::string(";") + name + "=";
        for (int j = 0; j < count; ++j) text += (j ? "," : "") + value();
        return text;
    };
    int compared = 0, unfollowed = 0;
    for (int i = 0; i < rules; ++i) {
        const int frequency = pick(3);
        std::string rule = std::string("FREQ=") + (frequency == 0 ? "WEEKLY" : frequency == 1 ? "MONTHLY" : "YEARLY");
        const bool otherScale = pick(5) == 0;
        if (otherScale) rule += std::string(";RSCALE=") + scales[pick(6)];
        if (pick(3) == 0) rule += ";INTERVAL=" + std::to_string(1 + pick(4));
        if (pick(4) == 0) rule += std::string(";WKST=") + weekdays[pick(7)];
        const bool positioned = frequency != 0 && pick(2) == 0;
        if (pick(2) == 0)
            rule += list("BYDAY", 1 + pick(3), [&] {
                const int position = positioned ? (pick(2) ? 1 + pick(4) : -1 - pick(4)) : 0;
                return (position ? std::to_string(position) : std::string()) + weekdays[pick(7)];
            });
        if (frequency != 0 && !positioned && pick(3) == 0)
            rule += list("BYMONTHDAY", 1 + pick(3), [&] { return std::to_string(pick(4) ? 1 + pick(28) : -1 - pick(31)); });
        if (pick(4) == 0) rule += list("BYMONTH", 1 + pick(4), [&] { return std::to_string(1 + pick(12)); });
        if (frequency == 2 && rule.find("BYMONTH") == std::string::npos && pick(5) == 0)
            rule += list("BYYEARDAY", 1 + pick(3), [&] { return std::to_string(pick(2) ? 1 + pick(365) : -1 - pick(365)); });
        if (frequency == 2 && rule.find("BYMONTHDAY") == std::string::npos && rule.find("BYYEARDAY") == std::string::npos
            && pick(5) == 0)
            rule += list("BYWEEKNO", 1 + pick(3), [&] { return std::to_string(pick(3) ? 1 + pick(52) : -1 - pick(52)); });
        if (pick(5) == 0) rule += list("BYSETPOS", 1 + pick(2), [&] { return std::to_string(pick(2) ? 1 + pick(3) : -1 - pick(3)); });
        if (pick(4) == 0) rule += list("BYHOUR", 1 + pick(3), [&] { return std::to_string(pick(24)); });
        if (pick(5) == 0) rule += list("BYMINUTE", 1 + pick(2), [&] { return std::to_string(pick(60)); });
        if (pick(8) == 0) rule += list("BYSECOND", 1 + pick(2), [&] { return std::to_string(pick(60)); });
        if (otherScale && pick(2) == 0) rule += pick(2) ? ";SKIP=FORWARD" : ";SKIP=BACKWARD";
        const int year = pick(6) == 0 ? 1578 + pick(8) : 1990 + pick(50);
        if (pick(3) == 0) rule += ";COUNT=" + std::to_string(1 + pick(80));
        else if (pick(3) == 0) rule += ";UNTIL=" + std::to_string(year + 1 + pick(15)) + "0101T000000";
        char start[32];
        if (pick(4) == 0)
            std::snprintf(start, sizeof start, "%04d%02d%02d", year, 1 + pick(12), 1 + pick(28));
        else
            std::snprintf(start, sizeof start, "%04d%02d%02dT%02d%02d%02d", year, 1 + pick(12), 1 + pick(28), pick(24),
                          pick(60), pick(60));
        const Rule c{start, rule};
        const WallSeconds horizon = (frequency == 0 ? 3 : frequency == 1 ? 12 : 40) * 366 * day;
        // libical looks for a date without end where parts never meet: those are the engine's alone.
        const Found ahead = engine(c, startOf(c) - 12 * day, startOf(c) + horizon);
        // Week numbers that mark days past the year's reach are left out, and said to be.
        if (!ahead.complete) {
            ++unfollowed;
            continue;
        }
        if (ahead.times.empty()) continue;
        ++compared;
        expectSameAsLibical(c, horizon);
        if (::testing::Test::HasFailure() && std::getenv("TIRAK_RECURRENCE_SWEEP") == nullptr) break;
    }
    EXPECT_GT(compared, rules / 2);
    EXPECT_LT(unfollowed, rules / 50 + 1);
    std::printf("%d rules compared, %d left out as unfollowed\n", compared, unfollowed);
}

} // namespace
} // namespace tirak::recurrence
