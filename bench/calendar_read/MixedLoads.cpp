// Calendars of floods, many cheap series and many costly ones read together, in the calendars' order
// and reversed, first reads of March 2026 (or 17 March) in Tehran: `first_read_ms` (median, both
// orders), `kept` the occurrences shown, `whole` the calendars that fit shown whole (of `fitting`),
// `named` the calendars said cut short (the floods, and only they, by the goal), and `peak_rise_mb`
// how far the read raised the process's peak resident memory above what it held before it.

#include "../Measuring.h"
#include "FreshRead.h"

#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/platform/CalendarStoreCache.h"
#include "TirakCore/platform/CalendarStoreFiles.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/TempDir.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace tirak;

namespace {

using tirak::bench::Clock;
using tirak::bench::median;
using tirak::bench::millisecondsSince;

const TimeZoneID tehran{"Asia/Tehran"};
// 12'600 seconds are Tehran's 3 h 30 min ahead of UTC: 1'772'323'200 is 1 March 00:00 UTC, so the
// difference is 28 February 20:30 UTC, which is 1 March 00:00 in Tehran. The other dates are made
// the same way.
const Date march2026 = dateFromSecondsSince1970(1'772'323'200 - 12'600); // midnight in Tehran
// Also the end of the March range. Ends are given as the next midnight, and the reads take one
// microsecond off to stay inside the last day.
const Date april2026 = dateFromSecondsSince1970(1'775'001'600 - 12'600);
const Date march17th2026 = dateFromSecondsSince1970(1'773'705'600 - 12'600);
const Date march8th2026 = dateFromSecondsSince1970(1'772'928'000 - 12'600);

// One calendar of a load. The title becomes the file's name and is how MixedLoad finds the
// calendar again after the read, so titles within a load must differ.
struct Calendar {
    std::string title;
    std::string text;
    // Whether the read is expected to name this calendar as cut short. It is never written to the
    // file, only compared with the outcome: `same` sets it, the other builders leave it false.
    bool flood;
};

std::string fileOf(const std::string& events) { return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n"; }

// `lines`: more of the event's lines ("EXDATE:...\r\n").
std::string event(const std::string& title, int index, const std::string& start, const std::string& rule,
                  const std::string& lines = {})
{
    // The index keeps UIDs apart within a calendar, so equal series stay separate events. A start
    // of eight characters, such as 20260105, is a bare date and needs VALUE=DATE; a longer one
    // carries a time.
    return "BEGIN:VEVENT\r\nUID:" + title + std::to_string(index) + "\r\nSUMMARY:" + title + "\r\nDTSTART"
           + (start.size() == 8 ? ";VALUE=DATE:" : ":") + start + "\r\nRRULE:" + rule + "\r\n" + lines
           + "END:VEVENT\r\n";
}

// `count` series from dates spread over `from` … `to`, their months and days.
Calendar spread(const std::string& title, int count, int from, int to, const std::string& rule, const char* time = "")
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Years run evenly from `from` at i = 0 to `to` at the last i, and max keeps a single
        // series from dividing by zero. Days come out as 1, 8, 15 or 22, valid in every month.
        // Since 12 is a multiple of 4, the month fixes the day: i = 2 and i = 14 both give 15
        // March, so 500 of the 6,000 birthdays fall on that one date.
        char start[32];
        std::snprintf(start, sizeof start, "%04d%02d%02d%s", from + (to - from) * i / std::max(1, count - 1), 1 + i % 12,
                      1 + (i * 7) % 28, time);
        text += event(title, i, start, rule);
    }
    return {title, fileOf(text), false};
}

// `count` series with one start and one rule, so their occurrences coincide. Marked as a flood
// whatever the count, even for a single series.
Calendar same(const std::string& title, int count, const std::string& start, const std::string& rule,
              const std::string& lines = {})
{
    std::string text;
    for (int i = 0; i < count; ++i) text += event(title, i, start, rule, lines);
    return {title, fileOf(text), true};
}

// Calendars of a daily event each, every fifth with a weekly one too whose exclusion falls on 12 March.
std::vector<Calendar> smallCalendars(int count)
{
    std::vector<Calendar> calendars;
    for (int i = 0; i < count; ++i) {
        const std::string title = "D" + std::to_string(i);
        std::string text = event(title, 0, "20260101T053000Z", "FREQ=DAILY");
        // 12 March 2026 is a Thursday and the exclusion has the series' own time, so it removes a
        // real occurrence: in the week from 8 March only Monday the 9th is left of this series.
        if (i % 5 == 0)
            text += event(title, 1, "20260105T063000Z", "FREQ=WEEKLY;BYDAY=MO,TH", "EXDATE:20260312T063000Z\r\n");
        calendars.push_back({title, fileOf(text), false});
    }
    return calendars;
}

std::vector<Calendar> besides(std::vector<Calendar> calendars, const Calendar& flood)
{
    calendars.push_back(flood);
    return calendars;
}

Calendar weekly() { return {"W", fileOf(event("W", 0, "20260105T090000", "FREQ=WEEKLY")), false}; }
Calendar birthdays() { return spread("B", 6'000, 1950, 2019, "FREQ=YEARLY"); }
Calendar minutely() { return same("M", 1, "20190101T000017Z", "FREQ=MINUTELY"); }
Calendar secondly() { return same("S", 3'000, "20260101T000000Z", "FREQ=SECONDLY"); }
// Every Monday of March since about 1900, four or five a year. By 2026 that is some 560
// occurrences, far below COUNT, so the series is still running, yet the limit makes the earlier
// ones matter to the count. March 2026 has five Mondays.
Calendar marchMondays(const std::string& title, int count, int from)
{
    return spread(title, count, from, 1905, "FREQ=YEARLY;BYMONTH=3;BYDAY=MO;COUNT=100000");
}

// Lowers the peak resident memory the kernel keeps to what is resident now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The high-water mark of resident memory in KiB, from the VmHWM line; stol skips the padding and
// stops before the unit. Gives 0 if the line is not found.
long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Writes the calendars into `folder`/calendars, a file each.
void writeCalendars(const std::filesystem::path& folder, const std::vector<Calendar>& calendars)
{
    std::filesystem::create_directories(folder / "calendars");
    for (const Calendar& calendar : calendars)
        std::ofstream(folder / "calendars" / (calendar.title + ".ics"), std::ios::binary) << calendar.text;
}

// Measures one load over [from, to). The folder is written once, while each iteration reads it
// anew and flips the order of the calendars, so an even number of iterations covers both orders
// equally.
void MixedLoad(benchmark::State& state, const std::vector<Calendar>& load, Date from, Date to)
{
    testing::TempDir folder;
    writeCalendars(folder.path(), load);
    Preferences preferences{folder / "preferences.json"};
    std::vector<double> times;
    std::size_t kept = 0, whole = 0, fitting = 0, named = 0, floodsNamed = 0;
    long peakRise = 0;
    bool reversed = false;
    for (auto _ : state) {
        // A new cache for each iteration keeps every read a first read. It is declared before the
        // store that points to it, so it also outlives it.
        calendarfiles::ParseCache cache;
        const CalendarStore store{{folder / "data", {folder / "calendars"}}, preferences, &cache};
        auto calendars = store.calendars();
        if (reversed) std::reverse(calendars.begin(), calendars.end());
        reversed = !reversed;
        // The order matters: take what is resident now, lower the peak to it, then read. Without
        // the reset, an earlier and higher peak would be counted as this read's. Listing the
        // calendars stays outside the timed span.
        const long before = bench::residentKilobytes();
        resetPeak();
        const auto start = Clock::now();
        const auto read = store.read(from, to - std::chrono::microseconds(1), calendars, tehran);
        times.push_back(millisecondsSince(start));
        peakRise = std::max(peakRise, peakKilobytes() - before);
        kept = read.events.size();
        // These counts start over each time, so the counters report the last iteration, a reversed
        // one when the iterations are even; the peak rise is the largest of all iterations.
        whole = fitting = named = floodsNamed = 0;
        for (const auto& calendar : calendars) {
            const auto described = std::find_if(load.begin(), load.end(), [&](const Calendar& c) { return c.title == calendar.title; });
            const bool said = std::find(read.cutShort.begin(), read.cutShort.end(), calendar.identifier) != read.cutShort.end();
            named += said;
            // The goal is met when `whole` equals `fitting` and `named` equals `floods_named`. A
            // fitting calendar that is cut short lowers the first and raises `named` alone.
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

// The macro puts these arguments inside the function it registers, so a load is built when its
// benchmark runs, not at program start. Here the flood has 44,640 minutes in March, against 500
// birthdays and five Mondays.
BENCHMARK_CAPTURE(MixedLoad, minutelyFrom2019BesideBirthdaysAndWeekly, std::vector{minutely(), birthdays(), weekly()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
// 9,800 minutes are under seven days, so the series ends on 11 March and lies wholly within the
// range. With the 500 birthdays, 10,300 occurrences fall in March.
BENCHMARK_CAPTURE(MixedLoad, nineThousandEightHundredMinutesBesideBirthdays,
                  std::vector{same("M", 1, "20260305T000017Z", "FREQ=MINUTELY;COUNT=9800"), birthdays()}, march2026,
                  april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
// One day holds 86,400 seconds, so the 3,000 series have 259,200,000 occurrences. 17 March is a
// Tuesday, so the weekly Monday event counts towards `fitting` but adds nothing to `kept`.
BENCHMARK_CAPTURE(MixedLoad, threeThousandSecondlyBesideChineseAndWeekly,
                  std::vector{secondly(), spread("C", 100, 1950, 2020, "RSCALE=CHINESE;FREQ=YEARLY", "T090000"), weekly()},
                  march17th2026, march17th2026 + std::chrono::days(1))
    ->Unit(benchmark::kMillisecond)->Iterations(4);
// No calendar here is a flood: the cost lies in the work for each series, not in the occurrences,
// which are 1,025 × 5 + 5 = 5,130.
BENCHMARK_CAPTURE(MixedLoad, thousandTwentyFiveCostlyMondaysBesideWeekly, std::vector{marchMondays("Y", 1'025, 1900), weekly()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(MixedLoad, fifteenHundredCostlyMondaysBesideWeekly, std::vector{marchMondays("Y", 1'500, 1900), weekly()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(MixedLoad, sixHundredCostlyMondaysInEachOfTwoBesideWeekly,
                  std::vector{marchMondays("Y", 600, 1900), marchMondays("Z", 600, 1901), weekly()}, march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
// 96 occurrences a day make 2,976 a series in March. The exclusion hits the first of January,
// outside the range.
BENCHMARK_CAPTURE(MixedLoad, tenQuarterHourlyEachExcludingItsStartBesideWeekly,
                  std::vector{same("Q", 10, "20260101T000000Z", "FREQ=MINUTELY;INTERVAL=15", "EXDATE:20260101T000000Z\r\n"),
                              weekly()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
// The excluded moment lies before the series starts, so it matches no occurrence.
BENCHMARK_CAPTURE(MixedLoad, tenSecondlyExcludingNothingBesideWeekly,
                  std::vector{same("S", 10, "20260101T000000Z", "FREQ=SECONDLY", "EXDATE:20251231T120000Z\r\n"), weekly()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(MixedLoad, hundredSecondlyEachExcludingItsStartBesideBirthdays,
                  std::vector{same("S", 100, "20260101T000000Z", "FREQ=SECONDLY", "EXDATE:20260101T000000Z\r\n"),
                              birthdays()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);
// In this week the small calendars have 1,100 × 7 daily occurrences and 220 Mondays, 7,920 in all,
// beside 10,080 minutes of the flood.
BENCHMARK_CAPTURE(MixedLoad, elevenHundredSmallCalendarsBesideMinutelyAWeek, besides(smallCalendars(1'100), minutely()),
                  march8th2026, march8th2026 + std::chrono::days(7))
    ->Unit(benchmark::kMillisecond)->Iterations(2);
// The day is Monday 9 March, so the weekly events count too: 3,000 + 600 occurrences beside 86,400
// seconds.
BENCHMARK_CAPTURE(MixedLoad, threeThousandSmallCalendarsBesideSecondlyADay,
                  besides(smallCalendars(3'000), same("S", 1, "20260101T000000Z", "FREQ=SECONDLY")),
                  march8th2026 + std::chrono::days(1), march8th2026 + std::chrono::days(2))
    ->Unit(benchmark::kMillisecond)->Iterations(2);
// More costly series than the read's work finishes: `kept` counts those finished (one Monday each).
BENCHMARK_CAPTURE(MixedLoad, tenThousandCostlyMondaysAloneAWeek, std::vector{marchMondays("Y", 10'000, 1900)},
                  march8th2026, march8th2026 + std::chrono::days(7))
    ->Unit(benchmark::kMillisecond)->Iterations(2);
// Neither calendar is marked as a flood, so cutting either short lowers `whole` and raises `named`
// but not `floods_named`.
BENCHMARK_CAPTURE(MixedLoad, eightHundredCostlyMondaysBesideTenThousandAWeek,
                  std::vector{marchMondays("Y", 800, 1900), marchMondays("Z", 10'000, 1900)}, march8th2026,
                  march8th2026 + std::chrono::days(7))
    ->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(MixedLoad, minutelyAndSecondlyFloodsBesideBirthdays, std::vector{minutely(), secondly(), birthdays()},
                  march2026, april2026)
    ->Unit(benchmark::kMillisecond)->Iterations(4);

namespace {

// The peak resident memory a read raises a fresh process to: this program run again on a folder of
// the load, less the same on a folder of one weekly event (`one_event_mb`); medians of alternate runs.
constexpr std::string_view freshReadArgument = "--fresh-read=";

// Runs the child, collects what it prints through a pipe and returns that number in KiB, or -1 if
// the pipe cannot be made or the child does not exit with 0.
long peakOfFreshRead(const std::filesystem::path& folder)
{
    int output[2];
    if (::pipe(output) != 0) return -1;
    const std::string argument = std::string(freshReadArgument) + folder.string();
    // In the child, standard output becomes the pipe before the program is replaced. If that
    // fails, _exit leaves without running the parent's exit handlers or flushing its copied
    // buffers.
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execl("/proc/self/exe", "bench_calendar_read", argument.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    // The read loop ends only when no write end is open, which is why the parent closes its own
    // first. Reading to the end before waiting also keeps the child from blocking on a full pipe.
    std::string printed;
    char buffer[64];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::stol(printed) : -1;
}

// Memory that earlier work freed can stay resident and be reused, hiding part of a read's cost; a
// new process has none. Subtracting the one-event run removes what program start and any read need
// anyway.
void FreshProcessPeak(benchmark::State& state, const std::vector<Calendar>& load)
{
    testing::TempDir folder;
    writeCalendars(folder / "load", load);
    writeCalendars(folder / "one", {weekly()});
    std::vector<double> loads, ones;
    for (auto _ : state) {
        loads.push_back(static_cast<double>(peakOfFreshRead(folder / "load")) / 1024.0);
        ones.push_back(static_cast<double>(peakOfFreshRead(folder / "one")) / 1024.0);
    }
    state.counters["peak_mb"] = median(loads);
    state.counters["one_event_mb"] = median(ones);
    state.counters["rise_mb"] = median(loads) - median(ones);
}

BENCHMARK_CAPTURE(FreshProcessPeak, fifteenHundredCostlyMondaysBesideWeekly,
                  std::vector{marchMondays("Y", 1'500, 1900), weekly()})
    ->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int tirak::bench::readInFreshProcess(const char* argument)
{
    const std::string_view given(argument);
    // -1 tells the caller that the argument is not meant for this function; the prefix is the one
    // peakOfFreshRead puts before the folder.
    if (!given.starts_with(freshReadArgument)) return -1;
    const std::filesystem::path folder(given.substr(freshReadArgument.size()));
    Preferences preferences{folder / "preferences.json"};
    const CalendarStore store{{folder / "data", {folder / "calendars"}}, preferences};
    const auto read = store.read(march2026, april2026 - std::chrono::microseconds(1), store.calendars(), tehran);
    // An empty result is an error, as both folders hold events in March; otherwise a read that
    // found nothing would pass for a very cheap one.
    if (read.events.empty()) return 1;
    // The whole process's peak, with no reset beforehand. The parent parses this as a plain
    // number.
    std::printf("%ld\n", peakKilobytes());
    return 0;
}
