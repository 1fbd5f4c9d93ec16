// The fibers a read's series walk on: one switch onto a fiber's stack and back, a fiber begun and
// ended on a kept stack, and the mapping a reading thread makes once for the most stacks a read holds.

#include "TirakCore/platform/Fiber.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using tirak::Fiber;
using tirak::FiberStacks;

// As many as a read may hold: the walks waiting and the one that runs.
constexpr std::size_t readStacks = 1025;

// A resume and the pause that answers it: two switches.
void BM_FiberSwitch(benchmark::State& state)
{
    FiberStacks stacks(1);
    bool more = true;
    std::int64_t turns = 0;
    Fiber fiber(stacks, [&] {
        while (more) {
            ++turns;
            Fiber::pause();
        }
    });
    for (auto _ : state) fiber.resume();
    more = false;
    fiber.resume();
    state.counters["ns_a_switch"] = benchmark::Counter(
        static_cast<double>(2 * state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(turns);
}
BENCHMARK(BM_FiberSwitch);

// A fiber made, run to its end and destroyed, its stack taken and handed back.
void BM_FiberBegunAndEnded(benchmark::State& state)
{
    FiberStacks stacks(1);
    std::int64_t ran = 0;
    for (auto _ : state) {
        Fiber fiber(stacks, [&] { ++ran; });
        fiber.resume();
    }
    benchmark::DoNotOptimize(ran);
}
BENCHMARK(BM_FiberBegunAndEnded);

std::size_t mappingsOfProcess()
{
    std::ifstream maps("/proc/self/maps");
    std::size_t count = 0;
    for (std::string line; std::getline(maps, line);) ++count;
    return count;
}

// A fresh mapping and the first N stacks taken from it (the first makes the mapping, each new one its
// guard), as a reading thread's first read of N walks; and the mappings they add to the process, which the
// system bounds (vm.max_map_count).
void BM_FiberStacksTaken(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::size_t before = mappingsOfProcess();
    std::size_t added = 0;
    std::vector<FiberStacks::Stack> taken;
    for (auto _ : state) {
        std::optional<FiberStacks> stacks(std::in_place, readStacks);
        taken.clear();
        taken.reserve(count);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t stack = 0; stack < count; ++stack) taken.push_back(stacks->take());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(taken.data());
        added = mappingsOfProcess() - before;
        for (const FiberStacks::Stack& stack : taken) stacks->give(stack);
    }
    state.counters["mappings_added"] = static_cast<double>(added);
}
BENCHMARK(BM_FiberStacksTaken)->Arg(1)->Arg(8)->Arg(readStacks)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
