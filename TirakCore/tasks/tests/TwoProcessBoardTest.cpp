// Two real processes writing one board at the same time, as the application
// and the widget host do.

#include "TirakCore/tasks/TaskStore.h"

#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <thread>

namespace tirak {
namespace {

namespace fs = std::filesystem;

constexpr int tasksPerProcess = 40;
constexpr int operationsPerTask = 3; // add, move, advance: each commits and signals once

// Bounds are generous: on a loaded machine a sanitizer build starts slowly.
bool waitForFile(const fs::path& path)
{
    for (int i = 0; i < 12'000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

// args: board file, task title prefix, folder for the start barrier.
TIRAK_CHILD_ROLE("board-writer")
{
    const TaskStore store(args.at(0));
    const std::string prefix = args.at(1);
    const fs::path barrier = args.at(2);

    testing::SignalCounter counter;
    if (!counter.isListening()) return 3;
    // Both processes listen before either writes, so no signal goes unseen.
    testing::writeFile(barrier / ("ready-" + prefix), "");
    if (!waitForFile(barrier / "go")) return 4;

    std::atomic<bool> finished{false};
    std::atomic<int> failures{0};
    std::thread writer([&] {
        std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(prefix)));
        const auto pick = [&](const std::vector<BoardTask>& tasks) { return tasks[random() % tasks.size()]; };
        for (int i = 0; i < tasksPerProcess; ++i) {
            try {
                store.add(prefix + "-" + std::to_string(i), allTaskColumns[random() % 3], {});
                auto tasks = store.tasks();
                const auto moved = pick(tasks);
                std::optional<Uuid> before = pick(tasks).id;
                if (before == moved.id) before.reset(); // a move before itself would not signal
                store.move(moved.id, allTaskColumns[random() % 3], before);
                tasks = store.tasks();
                const auto advanced = pick(tasks);
                store.advance(advanced.id, random() % 4 == 0 ? TaskColumn::done : advanced.column);
            } catch (const TaskStoreError& error) {
                std::fprintf(stderr, "%s: %s\n", prefix.c_str(), error.what());
                ++failures;
            }
        }
        finished = true;
    });

    // Own signals come back too: seeing more than our own means the other's arrived.
    const int expected = 2 * tasksPerProcess * operationsPerTask;
    const bool received =
        testing::processEventsUntil([&] { return finished && counter.count() >= expected; }, std::chrono::minutes(2));
    writer.join();
    std::fprintf(stderr, "%s received %d of %d signals\n", prefix.c_str(), counter.count(), expected);
    if (failures) return 5;
    return received ? 0 : 6;
}

TEST(TwoProcessBoard, ConcurrentWritersLoseNothing)
{
    testing::PrivateSessionBus bus;
    if (!bus.started()) GTEST_SKIP() << "no private session bus: " << bus.error();
    testing::TempDir dir;
    const fs::path board = dir / "shared/tasks.sqlite";
    TaskStore(board).tasks();

    auto first = testing::ChildProcess::start("board-writer", {board.string(), "app", dir.path().string()});
    auto second = testing::ChildProcess::start("board-writer", {board.string(), "widget", dir.path().string()});
    ASSERT_TRUE(waitForFile(dir / "ready-app"));
    ASSERT_TRUE(waitForFile(dir / "ready-widget"));
    testing::writeFile(dir / "go", "");
    EXPECT_EQ(first.wait(), 0) << "the first writer failed or missed signals";
    EXPECT_EQ(second.wait(), 0) << "the second writer failed or missed signals";

    std::map<std::string, int> seen;
    std::map<TaskColumn, std::int64_t> nextPosition;
    for (const auto& task : TaskStore(board).tasks()) {
        ++seen[task.title];
        EXPECT_EQ(task.position, nextPosition[task.column]++) << "gap or repeat in lane " << task.column;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(2 * tasksPerProcess));
    for (const std::string prefix : {"app", "widget"})
        for (int i = 0; i < tasksPerProcess; ++i)
            EXPECT_EQ(seen[prefix + "-" + std::to_string(i)], 1) << prefix << "-" << i;
}

} // namespace
} // namespace tirak
