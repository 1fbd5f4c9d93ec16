// Loads nobody wrote by hand: each seed makes several calendars mixing floods, costly series, series
// with exclusions, extra dates and moved occurrences, yearly birthdays, lunar rules and single events, up
// to a few thousand calendars, read together over a day, a week or a month of 2026 in Tehran. Whatever
// the load, the read keeps its promises:
// - a calendar not said cut short shows what libical's walk gives it;
// - when the read's work suffices, it keeps min(10,000, what all need), and names only the calendars
//   that lost occurrences;
// - a series, and a calendar's single events, keep their earliest;
// - a series owed a share of the room (its fair share by need, as the read shares it) shows some.
// A seed that ever fails becomes a row of the loads' table (CalendarStoreLoadsTest).

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"
#include "TirakCore/platform/CalendarStoreClocks.h"
#include "TirakCore/testing/RecurrenceWalk.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tirak {
namespace {

using namespace testing;
using namespace std::chrono;
using calendarexpansion::maxOccurrencesPerRead;

const TimeZoneID tehran("Asia/Tehran");
constexpr seconds tehranOffset = minutes(210); // all year since 2022

std::string utcText(Date instant)
{
    const icaltimetype time = icaltime_from_timet_with_zone(
        static_cast<time_t>(duration_cast<seconds>(instant.time_since_epoch()).count()), 0, icaltimezone_get_utc_timezone());
    return icaltime_as_ical_string(time);
}

Date instantOf(const icaltimetype& time)
{
    // Dates and floating times are placed in Tehran.
    const Date utc = calendarexpansion::dateFromSeconds(icaltime_as_timet(time));
    return icaltime_is_utc(time) ? utc : utc - tehranOffset;
}

// One series or single event of a load, with the occurrences it must have in the window, by start.
struct LoadSeries {
    std::string uid;
    std::string text;          // its VEVENTs, the overrides among them
    std::vector<Date> starts;  // of the series (or the single event), without the moved ones
    std::vector<Date> moved;   // the overrides' starts that fall in the window
    bool single = false;
};

struct LoadCalendar {
    std::vector<LoadSeries> series;
};

struct Load {
    std::vector<LoadCalendar> calendars;
    Date from;
    Date to;
};

// libical's times of a rule from its start in the window: those of an all-day series from its day
// before, which ends as the window starts and so touches it. Walked once for every window, by rule and
// start, since loads draw their starts from small pools.
std::vector<Date> libicalTimes(const std::string& start, const std::string& rule, Date from, Date to)
{
    static std::map<std::string, std::vector<std::pair<Date, bool>>> known; // over every window, whether a date
    const std::string key = start + "|" + rule;
    auto found = known.find(key);
    if (found == known.end()) {
        const Date first = utcOf(year{2026} / February / 27), last = utcOf(year{2026} / April / 2);
        std::vector<std::pair<Date, bool>> times;
        const ParsedRule parsed(rule);
        walkRule(*parsed, icaltime_from_string(start.c_str()), 1'000'000, [&](const icaltimetype& time) {
            const Date at = instantOf(time);
            if (at >= last) return false;
            if (at >= first) times.emplace_back(at, time.is_date != 0);
            return true;
        });
        found = known.emplace(key, std::move(times)).first;
    }
    std::vector<Date> times;
    for (const auto& [at, date] : found->second)
        if (at < to && at >= (date ? from - days(1) : from)) times.push_back(at);
    return times;
}

// Draws loads from a seed.
class LoadMaker {
public:
    explicit LoadMaker(unsigned seed)
        : random_(seed)
    {
    }

    Load make()
    {
        Load load;
        const Date march = utcOf(year{2026} / March / 1) - tehranOffset;
        switch (pick(3)) {
        case 0: load.from = march + days(8), load.to = load.from + days(1); break;
        case 1: load.from = march + days(7), load.to = load.from + days(7); break;
        default: load.from = march, load.to = march + days(31); break;
        }
        from_ = load.from, to_ = load.to;
        const bool many = chance(0.05);
        const int calendars = many ? 500 + pick(2'500) : chance(0.8) ? 1 + pick(5) : 6 + pick(35);
        const bool heavy = chance(0.03);
        for (int at = 0; at < calendars; ++at) {
            LoadCalendar calendar;
            if (many && at == 0 && chance(0.7)) {
                add(calendar, 1 + pick(3), [&] { return flood(); });
            } else if (many) {
                calendar.series.push_back(exceptions(pick(2)));
            } else {
                if (chance(0.15)) add(calendar, 1 + pick(chance(0.2) ? 300 : 40), [&] { return flood(); });
                if (chance(heavy ? 1.0 : 0.1)) add(calendar, heavy ? 1'500 + pick(1'000) : 1 + pick(300), [&] { return costly(); });
                if (chance(0.4)) add(calendar, 1 + pick(10), [&] { return exceptions(pick(3)); });
                if (chance(0.3)) add(calendar, 10 + pick(chance(0.3) ? 3'000 : 300), [&] { return birthday(); });
                if (chance(0.15)) add(calendar, 1 + pick(30), [&] { return lunar(); });
                if (chance(0.4) || calendar.series.empty()) add(calendar, 1 + pick(40), [&] { return single(); });
            }
            std::shuffle(calendar.series.begin(), calendar.series.end(), random_);
            load.calendars.push_back(std::move(calendar));
        }
        return load;
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    template <class Make>
    void add(LoadCalendar& calendar, int count, Make make)
    {
        for (int i = 0; i < count; ++i) calendar.series.push_back(make());
    }

    std::string uid() { return "e" + std::to_string(next_++); }

    static std::string event(const std::string& uid, const std::string& title, const std::string& start,
                             const std::string& lines)
    {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + title + "\r\nDTSTART" + (start.size() == 8 ? ";VALUE=DATE:" : ":")
               + start + "\r\n" + lines + "END:VEVENT\r\n";
    }

    // A series by `rule` from `start`, its times those libical gives.
    LoadSeries ruled(const std::string& title, const std::string& start, const std::string& rule)
    {
        const std::string id = uid();
        LoadSeries series{id, event(id, title, start, "RRULE:" + rule + "\r\n"), libicalTimes(start, rule, from_, to_), {}};
        // The start always occurs.
        if (const Date first = instantOf(icaltime_from_string(start.c_str()));
            first >= (start.size() == 8 ? from_ - days(1) : from_) && first < to_
            && !std::binary_search(series.starts.begin(), series.starts.end(), first)) {
            series.starts.insert(std::lower_bound(series.starts.begin(), series.starts.end(), first), first);
        }
        return series;
    }

    // Secondly or minutely from near the window's start: more occurrences than the read keeps, as often as
    // not. Its times are counted here: walking them all in libical would take longer than the read.
    LoadSeries flood()
    {
        static const std::vector<int> steps{1, 7, 60, 900};
        const int step = steps[static_cast<std::size_t>(pick(4))];
        const Date start = from_ - seconds(pick(3'600));
        const std::string rule = step % 60 == 0 ? "FREQ=MINUTELY;INTERVAL=" + std::to_string(step / 60)
                                                : "FREQ=SECONDLY;INTERVAL=" + std::to_string(step);
        std::vector<Date> grid;
        const auto first = (from_ - start + seconds(step) - microseconds(1)) / seconds(step);
        for (auto at = first; grid.size() <= maxOccurrencesPerRead + 8; ++at) {
            const Date time = start + seconds(step) * at;
            if (time >= to_) break;
            grid.push_back(time);
        }
        std::string lines = "RRULE:" + rule + "\r\n";
        std::set<Date> excluded;
        if (chance(0.5)) {
            lines += "EXDATE:" + utcText(start) + "\r\n"; // its own start, before the window or at its start
            excluded.insert(start);
            for (int i = pick(3); i > 0 && !grid.empty(); --i) {
                const Date time = grid[static_cast<std::size_t>(pick(static_cast<int>(std::min<std::size_t>(grid.size(), 50))))];
                excluded.insert(time);
                lines += "EXDATE:" + utcText(time) + "\r\n";
            }
        }
        std::vector<Date> starts;
        for (const Date time : grid)
            if (!excluded.contains(time)) starts.push_back(time);
        if (step > 1 && chance(0.3)) {
            // Between two of its times, early in the window.
            const Date extra = from_ + seconds(pick(std::min(step * 30, 86'400)));
            const Date offGrid = extra + ((extra - start) % seconds(step) == seconds(0) ? seconds(1) : seconds(0));
            lines += "RDATE:" + utcText(offGrid) + "\r\n";
            starts.insert(std::lower_bound(starts.begin(), starts.end(), offGrid), offGrid);
        }
        const std::string id = uid();
        return {id, event(id, "flood", utcText(start), lines), starts, {}};
    }

    // All-day yearly Mondays of March counted from 1900-1905: some thousand steps of work each.
    LoadSeries costly()
    {
        char start[40];
        std::snprintf(start, sizeof start, "%04d%02d%02d", 1900 + pick(6), 1 + 11 * pick(2), 1 + 27 * pick(2));
        return ruled("costly", start, "FREQ=YEARLY;BYMONTH=3;BYDAY=MO;COUNT=100000");
    }

    // A daily or weekly series at a time of day, with exclusions and extra dates in the window, and an
    // occurrence moved by an override.
    LoadSeries exceptions(int extras)
    {
        const bool daily = chance(0.5);
        const std::string rule = daily ? "FREQ=DAILY" : "FREQ=WEEKLY;BYDAY=MO,TH";
        char start[32];
        std::snprintf(start, sizeof start, "2025%02d01T%02d%02d00Z", 1 + 6 * pick(2), pick(24), 15 * pick(4));
        LoadSeries series = ruled("series", start, rule);
        std::string lines;
        for (int i = 0; i < extras && !series.starts.empty(); ++i) {
            const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(series.starts.size())));
            lines += "EXDATE:" + utcText(series.starts[at]) + "\r\n";
            series.starts.erase(series.starts.begin() + static_cast<std::ptrdiff_t>(at));
        }
        for (int i = 0; i < extras; ++i) {
            // Seconds past a minute: never a time of the rule.
            const Date extra = from_ + minutes(pick(static_cast<int>(duration_cast<minutes>(to_ - from_).count()))) + seconds(7);
            lines += "RDATE:" + utcText(extra) + "\r\n";
            if (!std::binary_search(series.starts.begin(), series.starts.end(), extra))
                series.starts.insert(std::lower_bound(series.starts.begin(), series.starts.end(), extra), extra);
        }
        series.text.insert(series.text.find("END:VEVENT"), lines);
        if (extras > 0 && !series.starts.empty()) {
            // Moved an hour on, or out of the window.
            const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(series.starts.size())));
            const Date original = series.starts[at];
            const Date moved = original + (chance(0.8) ? hours(1) : days(40));
            series.text += event(series.uid, "moved", utcText(moved), "RECURRENCE-ID:" + utcText(original) + "\r\n");
            series.starts.erase(series.starts.begin() + static_cast<std::ptrdiff_t>(at));
            if (moved >= from_ && moved < to_) series.moved.push_back(moved);
        }
        return series;
    }

    LoadSeries birthday()
    {
        char start[40];
        std::snprintf(start, sizeof start, "%04d%02d%02d", 1950 + 5 * pick(14), 1 + pick(12), 1 + 4 * pick(8));
        return ruled("birthday", start, "FREQ=YEARLY");
    }

    LoadSeries lunar()
    {
        // libical walks these slowly: a few starts, walked once each.
        static const std::vector<std::pair<std::string, std::string>> rules{
            {"19900115T090000", "RSCALE=CHINESE;FREQ=YEARLY"},
            {"20000601T090000", "RSCALE=CHINESE;FREQ=YEARLY"},
            {"20240110", "RSCALE=CHINESE;FREQ=MONTHLY;BYMONTHDAY=-1"},
            {"19900223", "RSCALE=DANGI;FREQ=YEARLY;BYMONTH=1L;BYMONTHDAY=5;SKIP=FORWARD"},
            {"20000315", "RSCALE=DANGI;FREQ=YEARLY;BYMONTH=1L;BYMONTHDAY=5;SKIP=FORWARD"},
        };
        const auto& [start, rule] = rules[static_cast<std::size_t>(pick(static_cast<int>(rules.size())))];
        return ruled("lunar", start, rule);
    }

    LoadSeries single()
    {
        const Date start = from_ + minutes(15 * pick(static_cast<int>(duration_cast<minutes>(to_ - from_).count() / 15)));
        const std::string id = uid();
        return {id, event(id, "single", utcText(start), ""), {start}, {}, true};
    }

    std::mt19937 random_;
    Date from_;
    Date to_;
    int next_ = 0;
};

// Shares `total` by need: each gets what it needs up to a level that those below it raise.
std::vector<std::size_t> levelShares(std::size_t total, const std::vector<std::size_t>& needs)
{
    std::vector<std::size_t> sorted = needs;
    std::sort(sorted.begin(), sorted.end());
    std::size_t left = total, level = total;
    for (std::size_t at = 0; at < sorted.size(); ++at) {
        level = left / (sorted.size() - at);
        if (sorted[at] > level) break;
        left -= sorted[at];
        level = left;
    }
    std::vector<std::size_t> shares;
    for (const std::size_t need : needs) shares.push_back(std::min(need, level));
    return shares;
}

// What a read of a load found: by calendar, its single events and moved occurrences, and each series'.
struct Found {
    std::vector<Date> filed;
    std::map<std::string, std::vector<Date>> series;
};

void checkLoad(unsigned seed)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Load load = LoadMaker(seed).make();
    calendarexpansion::ReadLimits limits;
    std::vector<std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>> trees;
    std::vector<std::unique_ptr<calendarexpansion::FileEvents>> files;
    std::vector<calendarexpansion::CalendarPart> parts;
    for (std::size_t at = 0; at < load.calendars.size(); ++at) {
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
        for (const LoadSeries& series : load.calendars[at].series) text += series.text;
        trees.emplace_back(icalparser_parse_string((text + "END:VCALENDAR\r\n").c_str()), icalcomponent_free);
        ASSERT_TRUE(trees.back());
        const std::int64_t before = limits.left();
        files.push_back(std::make_unique<calendarexpansion::FileEvents>(std::vector{trees.back().get()}, tehran, limits));
        parts.push_back({"c" + std::to_string(at), files.back().get(), nullptr, before - limits.left()});
    }
    std::vector<CalendarEvent> events;
    std::set<std::string> cutShort;
    calendarexpansion::collectShared(parts, load.from, load.to - microseconds(1), limits, events, cutShort);
    const bool workSufficed = !limits.spent();

    std::map<std::string, Found> found;
    for (const CalendarEvent& event : events) {
        Found& calendar = found[event.calendarIdentifier];
        if (event.title == "single" || event.title == "moved")
            calendar.filed.push_back(event.start);
        else
            calendar.series[event.eventIdentifier].push_back(event.start);
    }
    // The needs: each calendar's single events and moved occurrences as one claimant, then its series.
    std::vector<std::vector<std::size_t>> needs(load.calendars.size());
    std::vector<std::size_t> calendarNeeds;
    std::size_t allNeed = 0;
    for (std::size_t at = 0; at < load.calendars.size(); ++at) {
        std::size_t filed = 0;
        for (const LoadSeries& series : load.calendars[at].series) {
            filed += series.moved.size() + (series.single ? series.starts.size() : 0);
            if (!series.single) needs[at].push_back(series.starts.size());
        }
        needs[at].insert(needs[at].begin(), filed);
        calendarNeeds.push_back(std::accumulate(needs[at].begin(), needs[at].end(), std::size_t{0}));
        allNeed += calendarNeeds.back();
    }
    const std::vector<std::size_t> calendarShares = levelShares(maxOccurrencesPerRead, calendarNeeds);

    const auto isPrefix = [](std::vector<Date> shown, const std::vector<Date>& all) {
        std::sort(shown.begin(), shown.end());
        return shown.size() <= all.size() && std::equal(shown.begin(), shown.end(), all.begin());
    };
    std::size_t kept = 0;
    for (std::size_t at = 0; at < load.calendars.size(); ++at) {
        SCOPED_TRACE("calendar " + std::to_string(at));
        const LoadCalendar& calendar = load.calendars[at];
        Found& shown = found[parts[at].identifier];
        const bool named = cutShort.contains(parts[at].identifier);
        const std::vector<std::size_t> shares = levelShares(calendarShares[at], needs[at]);
        std::vector<Date> filed;
        for (const LoadSeries& series : calendar.series) {
            filed.insert(filed.end(), series.moved.begin(), series.moved.end());
            if (series.single) filed.insert(filed.end(), series.starts.begin(), series.starts.end());
        }
        std::sort(filed.begin(), filed.end());
        bool lost = shown.filed.size() < filed.size();
        kept += shown.filed.size();
        EXPECT_TRUE(isPrefix(shown.filed, filed)) << "single events";
        std::size_t claimant = 1;
        for (const LoadSeries& series : calendar.series) {
            if (series.single) continue;
            const std::string& id = series.uid;
            const std::vector<Date>& mine = shown.series[id];
            kept += mine.size();
            lost = lost || mine.size() < series.starts.size();
            EXPECT_TRUE(isPrefix(mine, series.starts)) << id << " keeps " << mine.size() << " of " << series.starts.size()
                << " first shown " << (mine.empty() ? std::string("-") : utcText(*std::min_element(mine.begin(), mine.end())))
                << " first " << (series.starts.empty() ? std::string("-") : utcText(series.starts.front())) << "\n" << series.text;
            if (workSufficed && shares[claimant] > 0) {
                EXPECT_FALSE(mine.empty()) << id << " is owed " << shares[claimant];
            }
            ++claimant;
        }
        if (!named) {
            EXPECT_FALSE(lost) << "said whole";
        }
        if (workSufficed) {
            EXPECT_EQ(named, lost);
        }
    }
    if (workSufficed) {
        EXPECT_EQ(kept, std::min(maxOccurrencesPerRead, allNeed));
    }
}

class CalendarStoreSeededLoadsTest : public ::testing::TestWithParam<unsigned> {};

constexpr unsigned shards = 8;
constexpr unsigned seedsPerShard = 40;

TEST_P(CalendarStoreSeededLoadsTest, ReadsKeepTheirPromises)
{
    for (unsigned seed = GetParam(); seed < shards * seedsPerShard; seed += shards) checkLoad(seed);
}

INSTANTIATE_TEST_SUITE_P(Shards, CalendarStoreSeededLoadsTest, ::testing::Range(0u, shards));

} // namespace
} // namespace tirak
