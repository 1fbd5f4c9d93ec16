// The task store on a board of 1,000 tasks: every operation opens its own
// connection and every write reloads the whole table and renumbers whole lanes,
// so these are the costs a board page and a widget press pay. The change
// signal is left out (no session bus) to measure the store alone.

#include "TirakCore/tasks/TaskStore.h"
#include "TirakCore/testing/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace tirak;

constexpr int boardSize = 1000;

// A board of 1,000 tasks spread over the three lanes, in a fresh folder.
struct Board {
    testing::TempDir dir;
    TaskStore store{dir / "tasks.sqlite"};
    std::vector<BoardTask> tasks;

    Board()
    {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        for (int i = 0; i < boardSize; ++i)
            tasks.push_back(store.add("Task " + std::to_string(i), allTaskColumns[size_t(i % 3)],
                                      i % 5 == 0 ? CivilDay::validated(1405, 1 + i % 12, 1 + i % 28) : std::nullopt));
    }
};

void BM_TaskStoreLoad(benchmark::State& state)
{
    Board board;
    for (auto _ : state) benchmark::DoNotOptimize(board.store.tasks());
    state.SetItemsProcessed(state.iterations() * boardSize);
}
BENCHMARK(BM_TaskStoreLoad)->Unit(benchmark::kMillisecond);

void BM_TaskStoreAdd(benchmark::State& state)
{
    Board board;
    for (auto _ : state) {
        const auto task = board.store.add("Another task", TaskColumn::todo, std::nullopt);
        state.PauseTiming();
        board.store.remove(task.id); // keep the board at 1,000 tasks
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TaskStoreAdd)->Unit(benchmark::kMillisecond);

void BM_TaskStoreMove(benchmark::State& state)
{
    Board board;
    // To the front of the other lane and back, so every move renumbers two whole lanes.
    const auto& moved = board.tasks.back();
    const auto firstOf = [&](TaskColumn column) {
        for (const auto& task : board.tasks)
            if (task.column == column && task.id != moved.id) return task.id;
        return moved.id;
    };
    const Uuid frontOfTodo = firstOf(TaskColumn::todo);
    const Uuid frontOfDone = firstOf(TaskColumn::done);
    bool toDone = true;
    for (auto _ : state) {
        board.store.move(moved.id, toDone ? TaskColumn::done : TaskColumn::todo, toDone ? frontOfDone : frontOfTodo);
        toDone = !toDone;
    }
}
BENCHMARK(BM_TaskStoreMove)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
