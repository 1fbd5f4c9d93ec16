// How the application's state reads the board: once whole, then only what
// changed, whoever wrote it.

#include "TirakApp/testing/AppStateFixture.h"
#include "TirakApp/tasks/TaskWrites.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tirak {
namespace {

// The tests pair the application's state with a second TaskStore on the same file and check how
// outside changes reach its list. The fixture's board counts whole reads, so a test can tell a
// reload that fetched only the differences from one that fetched everything.
class TaskBoardReadTest : public ::testing::Test, public testing::AppStateFixture {};

TEST_F(TaskBoardReadTest, AChangeOfOneTaskReachesTheStateWithoutAWholeRead)
{
    TaskStore other(folder / "tasks.sqlite"); // the widget host's store over the same file
    for (int i = 0; i < 50; ++i) other.add("task " + std::to_string(i), allTaskColumns[std::size_t(i % 3)], {});
    AppState& state = make();
    ASSERT_EQ(state.tasks().size(), 50u);
    EXPECT_EQ(board->wholeReads, 1);

    // This is a copy, so the new title can reach the state's own list only through the file and
    // the reload.
    auto renamed = state.tasks()[7];
    renamed.title = "renamed elsewhere";
    other.update(renamed);
    state.reloadTasks();
    EXPECT_EQ(state.tasks()[7], renamed);

    bool advanced = false;
    TaskWrites(state).advance(state.tasks()[0].id, TaskColumn::todo, [&](bool ok) { advanced = ok; });
    ASSERT_TRUE(advanced);
    other.remove(state.tasks()[1].id);
    state.reloadTasks();
    EXPECT_EQ(state.tasks(), other.tasks()) << "the state holds what the file holds";
    EXPECT_EQ(board->wholeReads, 1) << "every read after the first brought only what changed";
}

TEST_F(TaskBoardReadTest, ABackgroundReadShowsTheBoardOnceItArrives)
{
    TaskStore other(folder / "tasks.sqlite");
    other.add("first", TaskColumn::todo, {});
    testing::StandIns parts;
    parts.preferences = preferences.get();
    parts.tasks = board;
    parts.widgets = widgets;
    parts.clock = clock;
    parts.events = events;
    parts.prices.crypto = std::make_shared<testing::FakeCrypto>();
    parts.prices.rates = std::make_shared<testing::FakeRates>();
    auto dependencies = testing::standInDependencies(std::move(parts));
    dependencies.readTasksInBackground = true;
    state = std::make_unique<AppState>(std::move(dependencies));
    int changes = 0;
    // Connected after construction, yet the first read is counted, because a background result
    // arrives only while events are processed.
    QObject::connect(state.get(), &AppState::tasksChanged, [&] { ++changes; });
    const auto until = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // The read's result is delivered on this thread, so sleeping alone would wait out the
            // full 20 seconds.
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    ASSERT_TRUE(until([&] { return state->tasks().size() == 1; }));
    EXPECT_EQ(changes, 1);
    // A task this state adds shows once written, before the read that brings it.
    bool added = false;
    TaskWrites(*state).add("second", TaskColumn::todo, {}, {}, [&](bool ok) { added = ok; });
    ASSERT_TRUE(added);
    // No events have run since the write, so the second task and the second change come from the
    // write itself, not from a read.
    EXPECT_EQ(state->tasks().size(), 2u);
    EXPECT_EQ(changes, 2);
    // The list may already match here, so the change count is what proves that the later read has
    // arrived too.
    ASSERT_TRUE(until([&] { return state->tasks() == other.tasks() && changes == 3; }));
}

} // namespace
} // namespace tirak
