// Calendars of floods, many cheap series and many costly ones read together, in the calendars' order
// and reversed, first reads of March 2026 (or 17 March) in Tehran: `first_read_ms` (median, both
// orders), `kept` the occurrences shown, `whole` the calendars that fit shown whole (of `fitting`),
// `named` the calendars said cut short (the floods, and only they, by the goal), and `peak_rise_mb`
// how far the read raised the process's peak resident memory above what it held before it.

#include "../Measuring.h"

#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/platform/CalendarStoreCache.h"
#include "TirakCore/platform/CalendarStoreFiles.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace tirak;

namespace {

using tirak::bench::Clock;
using tirak::bench::median;
using tirak::bench::millisecondsSince;

const TimeZoneID tehran{"Asia/Tehran"};
const Date march2026 = dateFromSecondsSince1970(1'772'323'200 - 12'600); // midnight in Tehran
const Date april2026 = dateFromSecondsSince1970(1'775'001'600 - 12'600);
const Date march17th2026 = dateFromSecondsSince1970(1'773'705'600 - 12'600);

struct Calendar {
    std::string title;
    std::string text;
    bool flood;
};

std::string fileOf(const std::string& events) { return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n"; }

std::string event(const std::string& title, int index, const std::string& start, const std::string& rule)
{
    return "BEGIN:VEVENT\r\nUID:" + title + std::to_string(index) + "\r\nSUMMARY:" + title + "\r\nDTSTART"
           + (start.size() == 8 ? ";VALUE=DATE:" : ":") + start + "\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
}

// `count` series from dates spread over `from` … `to`, their months and days.
Calendar spread(const std::string& title, int count, int from, int to, const std::string& rule, const char* time = "")
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        char start[32];
        std::snprintf(start, sizeof start, "%04d%02d%02d%s", from + (to - from) * i / std::max(1, count - 1), 1 + i % 12,
                      1 + (i * 7) % 28, time);
        text += event(title, i, start, rule);
    }
    return {title, fileOf(text), false};
}

Calendar same(const std::string& title, int count, const std::string& start, const std::string& rule)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += event(title, i, start, rule);
    return {title, fileOf(text), true};
}

Calendar weekly() { return {"W", fileOf(event("W", 0, "20260105T090000", "FREQ=WEEKLY")), false}; }
Calendar birthdays() { return spread("B", 6'000, 1950, 2019, "FREQ=YEARLY"); }
Calendar minutely() { return same("M", 1, "20190101T000017Z", "FREQ=MINUTELY"); }
Calendar secondly() { return same("S", 3'000, "20260101T000000Z", "FREQ=SECONDLY"); }
Calendar marchMondays(const std::string& title, int count, int from)
{
    return spread(title, count, from, 1905, "FREQ=YEARLY;BYMONTH=3;BYDAY=MO;COUNT=100000");
}

// Lowers the peak resident memory the kernel keeps to what is resident now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void MixedLoad(benchmark::State& state, const std::vector<Calendar>& load, Date from, Date to)
{
    testing::TempDir folder;
    std::filesystem::create_directories(folder / "calendars");
    for (const Calendar& calendar : load)
        std::ofstream(folder / "calendars" / (calendar.title + ".ics"), std::ios::binary) << calendar.text;
    Preferences preferences{folder / "preferences.json"};
    std::vector<double> times;
    std::size_t kept = 0, whole = 0, fitting = 0, named = 0, floodsNamed = 0;
    long peakRise = 0;
    bool reversed = false;
    for (auto _ : state) {
        calendarfiles::ParseCache cache;
        const CalendarStore store{{folder / "data", {folder / "calendars"}}, preferences, &cache};
        auto calendars = store.calendars();
        if (reversed) std::reverse(calendars.begin(), calendars.end());
        reversed = !reversed;
        const long before = bench::residentKilobytes();
        resetPeak();
        const auto start = Clock::now();
        const auto read = store.read(from, to - std::chrono::microseconds(1), calendars, tehran);
        times.push_back(millisecondsSince(start));
        peakRise = std::max(peakRise, peakKilobytes() - before);
        kept = read.events.size();
        whole = fitting = named = floodsNamed = 0;
        for (const auto& calendar : calendars) {
            const auto described = std::find_if(load.begin(), load.end(), [&](const Calendar& c) { return c.title == calendar.title; });
            const bool said = std::find(read.cutShort.begin(), read.cutShort.end(), calendar.identifier) != read.cutShort.end();
            named += said;
            if (described->flood) {
                floodsNamed += said;
            } else {
                ++fitting;
                whole += !said;
            }
        }
    }
    state.counters["first_read_ms"] = median(times);
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["whole"] = static_cast<double>(whole);
    state.counters["fitting"] = static_cast<double>(fitting);
    state.counters["named"] = static_cast<double>(named);
    state.counters["floods_named"] = static_cast<double>(floodsNamed);
    state.counters["peak_rise_mb"] = static_cast<double>(peakRise) / 1024.0;
}

} // namespace

BENCHMARK_CAPTURE(MixedLoad, minutelyFrom2019BesideBirthdaysAndWeekly, std::vector{minutely(), birthdays(), weekly()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(MixedLoad, nineThousandEightHundredMinutesBesideBirthdays,
                  std::vector{same("M", 1, "20260305T000017Z", "FREQ=MINUTELY;COUNT=9800"), birthdays()}, march2026,
                  april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(MixedLoad, threeThousandSecondlyBesideChineseAndWeekly,
                  std::vector{secondly(), spread("C", 100, 1950, 2020, "RSCALE=CHINESE;FREQ=YEARLY", "T090000"), weekly()},
                  march17th2026, march17th2026 + std::chrono::days(1))
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(MixedLoad, thousandTwentyFiveCostlyMondaysBesideWeekly, std::vector{marchMondays("Y", 1'025, 1900), weekly()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(MixedLoad, fifteenHundredCostlyMondaysBesideWeekly, std::vector{marchMondays("Y", 1'500, 1900), weekly()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(MixedLoad, sixHundredCostlyMondaysInEachOfTwoBesideWeekly,
                  std::vector{marchMondays("Y", 600, 1900), marchMondays("Z", 600, 1901), weekly()}, march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(MixedLoad, minutelyAndSecondlyFloodsBesideBirthdays, std::vector{minutely(), secondly(), birthdays()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
