// The worst iCalendar files a month's read meets: many sub-daily series, one
// counted series of a hundred million occurrences, a counted series that began
// years before the window, and a file at the size limit full of series. Each
// must be read within about a second.

#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/testing/TempDir.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

using namespace tirak;

namespace {

std::string series(int index, const std::string& start, const std::string& rule)
{
    return "BEGIN:VEVENT\r\nUID:s" + std::to_string(index) + "\r\nSUMMARY:S\r\nDTSTART:" + start + "\r\nRRULE:" + rule
           + "\r\nEND:VEVENT\r\n";
}

std::string calendarOf(int count, const std::string& start, const std::string& rule)
{
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < count; ++i) text += series(i, start, rule);
    return text + "END:VCALENDAR\r\n";
}

// One calendar file in a folder of its own, read for March 2026 as the agenda reads it.
void readMonth(benchmark::State& state, const std::string& text)
{
    testing::TempDir folder;
    std::filesystem::create_directories(folder / "calendars");
    std::ofstream(folder / "calendars" / "c.ics", std::ios::binary) << text;
    Preferences preferences(folder / "preferences.json");
    const CalendarStore store({folder / "data", {folder / "calendars"}}, preferences);
    const auto calendars = store.calendars();
    const Date start = dateFromSecondsSince1970(1'772'323'200); // 2026-03-01T00:00:00Z
    std::size_t found = 0;
    for (auto _ : state) {
        const auto read = store.read(start, start + std::chrono::days(31), calendars, TimeZoneID{"Asia/Tehran"});
        found = read.events.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["events"] = static_cast<double>(found);
    state.counters["bytes"] = static_cast<double>(text.size());
}

void ThousandSecondlySeries(benchmark::State& state)
{
    readMonth(state, calendarOf(1'000, "20260301T000000Z", "FREQ=SECONDLY"));
}

void SecondlySeriesCountedToAHundredMillion(benchmark::State& state)
{
    readMonth(state, calendarOf(1, "20250101T000000Z", "FREQ=SECONDLY;COUNT=100000000"));
}

void QuarterHoursCountedSince2019(benchmark::State& state)
{
    readMonth(state, calendarOf(1, "20190101T000000Z", "FREQ=MINUTELY;INTERVAL=15;COUNT=1000000"));
}

// About 64 MB: the largest file the store reads.
void FileAtTheSizeLimit(benchmark::State& state)
{
    readMonth(state, calendarOf(680'000, "20260301T000000Z", "FREQ=SECONDLY"));
}

} // namespace

BENCHMARK(ThousandSecondlySeries)->Unit(benchmark::kMillisecond);
BENCHMARK(SecondlySeriesCountedToAHundredMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(QuarterHoursCountedSince2019)->Unit(benchmark::kMillisecond);
BENCHMARK(FileAtTheSizeLimit)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
