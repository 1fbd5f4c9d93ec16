// The task store on a board of 1,000 tasks: every operation opens its own
// connection, and a write reads and shifts only the rows it moves, so these
// are the costs a board page and a widget press pay. The change signal is left
// out (no session bus) to measure the store alone. BM_TaskStoreContention has
// four processes writing to a board of 10,000 tasks at once and reports the
// longest time any of them held the write lock.

#include "TirakCore/tasks/TaskStore.h"
#include "TirakCore/testing/TempDir.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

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

// Four processes, each adding, advancing, moving and deleting 150 times on one
// board of 10,000 tasks; the figure is the longest write-lock hold any of them saw.
void BM_TaskStoreContention(benchmark::State& state)
{
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    for (auto _ : state) {
        testing::TempDir dir;
        const auto file = dir / "tasks.sqlite";
        TaskStore(file).add("first", TaskColumn::todo, std::nullopt);
        {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int i = 1; i < 10000; ++i) {
                const std::string sql = "INSERT INTO tasks VALUES ('" + Uuid::random().toString() + "','Task " +
                                        std::to_string(i) + "','done',NULL," + std::to_string(i - 1) + ")";
                sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        constexpr int writers = 4;
        int pipes[writers][2];
        std::vector<pid_t> children;
        for (int w = 0; w < writers; ++w) {
            if (::pipe(pipes[w]) != 0) std::abort();
            const pid_t child = ::fork();
            if (child == 0) {
                TaskStore store(file);
                int refused = 0;
                for (int i = 0; i < 150; ++i) {
                    try {
                        const auto task = store.add("w" + std::to_string(w) + "-" + std::to_string(i),
                                                    TaskColumn::todo, std::nullopt);
                        store.advance(task.id, TaskColumn::todo);
                        store.move(task.id, TaskColumn::done, std::nullopt);
                        if (i % 2 == 0) store.remove(task.id);
                    } catch (const TaskStoreError&) {
                        ++refused;
                    }
                }
                const std::string report =
                    std::to_string(TaskStore::longestWriteHold()) + " " + std::to_string(refused);
                (void)!::write(pipes[w][1], report.data(), report.size());
                ::_exit(0);
            }
            ::close(pipes[w][1]);
            children.push_back(child);
        }
        std::int64_t longest = 0;
        int refused = 0;
        for (int w = 0; w < writers; ++w) {
            char buffer[64] = {};
            const auto got = ::read(pipes[w][0], buffer, sizeof buffer - 1);
            ::close(pipes[w][0]);
            long long hold = 0;
            int failed = 0;
            if (got > 0 && std::sscanf(buffer, "%lld %d", &hold, &failed) == 2) {
                longest = std::max<std::int64_t>(longest, hold);
                refused += failed;
            }
        }
        for (const pid_t child : children) ::waitpid(child, nullptr, 0);
        state.counters["longest_hold_ms"] = double(longest) / 1000.0;
        state.counters["refused"] = refused;
    }
}
BENCHMARK(BM_TaskStoreContention)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
