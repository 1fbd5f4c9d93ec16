// Timed series of days, hours, minutes and seconds against libical's own walk from their start.

#include "TirakCore/recurrence/TimedSeries.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tirak::recurrence {
namespace {

struct Hostile {
    std::string start;
    std::string rule;
};

// libical's own walk of a timed rule from its start, as wall seconds, each time with how often it is given.
std::map<WallSeconds, int> walked(const std::string& start, const std::string& rule, WallSeconds through)
{
    std::map<WallSeconds, int> times;
    const std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)> iterator(
        icalrecur_iterator_new(icalrecurrencetype_from_string(rule.c_str()), icaltime_from_string(start.c_str())),
        icalrecur_iterator_free);
    int past = 0;
    for (icaltimetype next = icalrecur_iterator_next(iterator.get()); !icaltime_is_null_time(next) && past < 1000;
         next = icalrecur_iterator_next(iterator.get())) {
        const WallSeconds at = wallSecondsOf(next);
        if (at > through) ++past; // a list out of order may give an earlier time after a later one
        else ++times[at];
    }
    return times;
}

std::map<WallSeconds, int> found(const TimedSeries& series, const icalrecurrencetype& rule,
                                 WallSeconds from, WallSeconds through)
{
    std::map<WallSeconds, int> times;
    std::int64_t counted = 0;
    series.forEach(from, through, [](std::int64_t) { return true; }, [&](WallSeconds at, int given) {
        if (rule.count > 0 && counted >= rule.count) return false;
        counted += given;
        times[at] += given;
        return true;
    });
    return times;
}

// The steps libical takes: each field but the rule's own at its list's first value, the first step from
// the start's own value, lists of smaller units multiplied, larger units' lists keeping or dropping whole
// steps; a count taken from before the window as from the start. Rules whose parts refuse few steps in a
// row, so that libical's own walk ends: random ones, and the cases that show each of its ways.
TEST(TimedSeriesTest, GivesWhatLibicalsWalkGives)
{
    std::vector<Hostile> cases = {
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
    };
    std::mt19937 random(2026);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* frequencies[] = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY"};
    const char* weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int i = 0; i < 150; ++i) {
        const int frequency = pick(4);
        std::string rule = std::string("FREQ=") + frequencies[frequency];
        if (pick(2)) rule += ";INTERVAL=" + std::to_string(1 + (pick(3) == 0 ? pick(200) : pick(5)));
        const auto list = [&](const char* name, int values, int count) {
            std::vector<int> listed;
            for (int j = 0; j < count; ++j) listed.push_back(pick(values));
            std::sort(listed.begin(), listed.end());
            listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
            std::string text = std::string(";") + name + "=";
            for (std::size_t j = 0; j < listed.size(); ++j) text += (j ? "," : "") + std::to_string(listed[j]);
            return text;
        };
        if (pick(3) == 0) rule += list("BYSECOND", 60, 1 + pick(4));
        if (pick(3) == 0) rule += list("BYMINUTE", 60, frequency == 0 ? 20 + pick(40) : 1 + pick(4));
        if (pick(3) == 0 && frequency >= 1) rule += list("BYHOUR", 24, frequency == 1 ? 12 + pick(12) : 1 + pick(4));
        if (pick(3) == 0 && frequency >= 2) rule += std::string(";BYDAY=") + weekdays[pick(7)] + "," + weekdays[pick(7)];
        if (pick(4) == 0 && frequency >= 2) rule += ";BYMONTHDAY=" + std::to_string(1 + pick(31)) + "," + std::to_string(1 + pick(31));
        if (pick(3) == 0) rule += ";COUNT=" + std::to_string(1 + pick(300));
        char start[64];
        std::snprintf(start, sizeof start, "%04d%02d%02dT%02d%02d%02d", 1990 + pick(40), 1 + pick(12), 1 + pick(28),
                      pick(24), pick(60), pick(60));
        cases.push_back({start, rule});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + " " + c.rule);
        const icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule.c_str());
        ASSERT_NE(rule.freq, ICAL_NO_RECURRENCE);
        const icaltimetype start = icaltime_from_string(c.start.c_str());
        const auto series = TimedSeries::of(rule, start, [](std::int64_t) { return true; });
        ASSERT_TRUE(series.has_value());
        const WallSeconds first = wallSecondsOf(start);
        const std::int64_t days = rule.freq == ICAL_SECONDLY_RECURRENCE   ? 1
                                  : rule.freq == ICAL_MINUTELY_RECURRENCE ? 4
                                  : rule.freq == ICAL_HOURLY_RECURRENCE   ? 40
                                                                          : 400;
        const WallSeconds through = first + days * 86400;
        const auto all = walked(c.start, c.rule, through);
        EXPECT_EQ(found(*series, rule, first - 86400, through), all);
        // A window in the middle, counted from the start.
        const WallSeconds from = first + days * 86400 / 2;
        std::map<WallSeconds, int> later(all.lower_bound(from), all.end());
        std::int64_t before = 0;
        for (auto it = all.begin(); it != all.lower_bound(from); ++it) before += it->second;
        // libical's walk stops at the count; the count before a window goes on.
        const auto counted = series->countBefore(from, INT64_MAX, [](std::int64_t) { return true; });
        ASSERT_TRUE(counted.has_value());
        EXPECT_EQ(rule.count > 0 ? std::min<std::int64_t>(*counted, rule.count) : *counted, before);
        if (rule.count == 0) {
            EXPECT_EQ(found(*series, rule, from, through), later);
        }
    }
}

} // namespace
} // namespace tirak::recurrence
