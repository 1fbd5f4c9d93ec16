// The personal calendars at 100, 2,000 and 20,000 events, read as the
// application's personal calendars read them: evolution's calendar files under
// a fresh data home, then on a worker thread the list of calendars, the events
// of the month's 42-day grid and their day index.
//
// For each size it prints, as medians: the first read of a month in the
// process (what the start-up's build in the background waits for, reading the
// files), the same month again (what the panel's opening and every later visit
// wait for), a switch to the next month, a day's agenda from the index, the
// longest time spent on the calling (GUI) thread, the CPU time of a read
// again and a switch (what they wait for on a machine of their own), the heap held per event
// once the files are read, and the resident memory (VmRSS) after the first read and the heap given back
// as the personal calendars give it back once reads have rested. Each figure is printed
// with its ratio to the 100-event figure and its goal: 50 ms for every wait
// but the first read, which runs off the GUI thread, 1 KB of heap per event, and 1 KB
// resident per event above the 100-event figure.

#include "TirakCore/events/EventDayIndex.h"
#include "TirakCore/events/PersonalAgenda.h"
#include "TirakCore/testing/TempDir.h"
#include "bench/CalendarFiles.h"
#include "Measuring.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

using namespace tirak;

namespace {

using tirak::bench::millisecondsSince;
using tirak::bench::median;
using tirak::bench::heapInUse;
using tirak::bench::residentKilobytes;

using tirak::bench::Clock;
const TimeZoneID tehran{"Asia/Tehran"};
// 12 May 2026, 09:30 in Tehran.
const Date now = dateFromSecondsSince1970(1'778'565'600);

struct Figures {
    double first = 0, again = 0, monthSwitch = 0, againCpu = 0, switchCpu = 0, dayAgenda = 0, gui = 0,
           bytesPerEvent = 0, residentMiB = 0, residentPerEvent = 0;
};
std::map<int, Figures> figures;

// The month's grid read and indexed as the personal calendars build it, on
// another thread; the calling thread only waits.
struct Build {
    EventDayIndex index;
    double elapsed = 0; // ms
    double calling = 0; // ms on the calling thread
    double cpu = 0;     // ms of CPU time of both threads: the wait on a machine of its own
    bool cutShort = false;
};

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Build build(const CalendarStore& store, const CivilDay& month)
{
    const auto start = Clock::now();
    const double cpuStart = threadCpuMilliseconds();
    Build result;
    const auto grid = month.monthGrid();
    double workerCpu = 0;
    std::promise<std::pair<EventDayIndex, bool>> handedOver;
    auto indexed = handedOver.get_future();
    auto reading = std::async(std::launch::async, [&] {
        const double begun = threadCpuMilliseconds();
        benchmark::DoNotOptimize(store.calendars());
        auto found = PersonalAgenda::readNamingCutShort(store, grid.front(), grid.back(), std::nullopt, tehran);
        EventDayIndex index(found.events, grid.front(), grid.back(), tehran);
        workerCpu = threadCpuMilliseconds() - begun;
        handedOver.set_value(std::make_pair(std::move(index), !found.cutShort.empty()));
    });
    result.calling = millisecondsSince(start);
    const double callingCpu = threadCpuMilliseconds() - cpuStart;
    std::tie(result.index, result.cutShort) = indexed.get();
    result.cpu = callingCpu + workerCpu;
    result.elapsed = millisecondsSince(start);
    reading.wait();
    return result;
}

void CalendarAtScale(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Figures result;
    std::vector<double> firsts, agains, switches, agendas, againCpus, switchCpus;
    bool measuredMemory = false;
    for (auto _ : state) {
        testing::TempDir home;
        bench::writeCalendars(home / "data", count);
        Preferences preferences(home / "preferences.json");
        CalendarStore store(CalendarStore::Folders{home / "data", {}}, preferences);
        store.connect();
        // The store keeps only what was written before the file times' last tick.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        const std::size_t heapBefore = heapInUse();

        CivilDay month = CivilDay::from(now, tehran);
        Build built = build(store, month);
        firsts.push_back(built.elapsed);
        state.counters["first_cut_short"] = built.cutShort ? 1 : 0;
        double calling = built.calling;
        if (!measuredMemory) {
            // Once: later rounds may push earlier rounds' files out of what the process keeps.
            // As the personal calendars do once reads have rested, not between the reads.
            CalendarStore::giveBackFreedMemory();
            result.residentMiB = static_cast<double>(residentKilobytes()) / 1024;
            const std::size_t heapAfter = heapInUse();
            result.bytesPerEvent = static_cast<double>(heapAfter - std::min(heapBefore, heapAfter)) / count;
            measuredMemory = true;
        }
        for (int i = 0; i < 3; ++i) {
            built = build(store, month);
            agains.push_back(built.elapsed);
            againCpus.push_back(built.cpu);
            calling = std::max(calling, built.calling);
        }
        for (int i = 0; i < 4; ++i) {
            month = month.monthStart().addingDays(40).monthStart();
            built = build(store, month);
            switches.push_back(built.elapsed);
            switchCpus.push_back(built.cpu);
            calling = std::max(calling, built.calling);
        }
        const CivilDay day = month.addingDays(10);
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            const auto events = built.index.events(day);
            benchmark::DoNotOptimize(events);
            agendas.push_back(millisecondsSince(start));
            state.counters["events_on_day"] = static_cast<double>(events.size());
        }
        result.gui = std::max(result.gui, calling);
    }
    result.first = median(firsts);
    result.again = median(agains);
    result.monthSwitch = median(switches);
    result.againCpu = median(againCpus);
    result.switchCpu = median(switchCpus);
    result.dayAgenda = median(agendas);
    figures[count] = result;
    state.counters["first_ms"] = result.first;
    state.counters["again_ms"] = result.again;
    state.counters["month_switch_ms"] = result.monthSwitch;
    state.counters["day_agenda_ms"] = result.dayAgenda;
    state.counters["gui_longest_ms"] = result.gui;
    state.counters["bytes_per_event"] = result.bytesPerEvent;
    state.counters["resident_mib"] = result.residentMiB;
}

void printSummary()
{
    if (figures.empty()) return;
    const Figures& smallest = figures.begin()->second;
    // A goal of 0 is none.
    const auto row = [&](const char* name, double Figures::*figure, const char* unit, double goal) {
        std::printf("%-30s", name);
        for (const auto& [count, values] : figures) {
            const double base = smallest.*figure;
            std::printf("  %6d: %8.1f %s (%4.1fx)", count, values.*figure, unit, base > 0 ? values.*figure / base : 0.0);
        }
        if (goal > 0) std::printf("   goal %.0f %s", goal, unit);
        std::printf("\n");
    };
    for (auto& [count, values] : figures)
        values.residentPerEvent = (values.residentMiB - smallest.residentMiB) * 1024 * 1024 / count;
    std::printf("\nevents per size, median figure (ratio to the smallest size), goal\n");
    row("first read (worker)", &Figures::first, "ms", 1000);
    row("read again", &Figures::again, "ms", 50);
    row("month switch", &Figures::monthSwitch, "ms", 50);
    row("read again, CPU", &Figures::againCpu, "ms", 50);
    row("month switch, CPU", &Figures::switchCpu, "ms", 50);
    row("day agenda", &Figures::dayAgenda, "ms", 50);
    row("calling thread longest", &Figures::gui, "ms", 50);
    row("memory per event", &Figures::bytesPerEvent, "B ", 1024);
    row("resident after a read", &Figures::residentMiB, "MB", 0);
    row("resident above 100, per event", &Figures::residentPerEvent, "B ", 1024);
}

} // namespace

BENCHMARK(CalendarAtScale)->Arg(100)->Arg(2'000)->Arg(20'000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
