/*
 * Presses `AdvanceTask` against a real `TaskStore` in the test world's folder and then looks at
 * two things: what the store holds and which widget kinds were asked to reload. The tests on a
 * working store share the `Board` fixture, which wires the world's `advanceTask` to that store;
 * the failure test wires its own store instead.
 */
#include "TirakCore/tasks/TaskStore.h"
#include "TirakWidgets/intents/WidgetIntents.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tirak::widgets {
namespace {

using testing::TestWorld;

// List comparison heeds order, so swapping the two reload calls in `perform` would fail the tests
// that use this.
const QStringList boardThenCalendar{QStringLiteral("app.tirak.widget.tasks"), QStringLiteral("app.tirak.widget.calendar")};

// Members are built in this order: the store needs the folder of `world`, and the tasks need the
// store. One task starts in each of the two lanes that can move on.
struct Board {
    TestWorld world;
    TaskStore store{world.folder / "tasks.sqlite"};
    BoardTask first = store.add("Write", TaskColumn::todo, std::nullopt);
    BoardTask second = store.add("Read", TaskColumn::inProgress, std::nullopt);

    Board()
    {
        // The callback holds `this`, so a `Board` has to stay where it was built; a copy would
        // still write through the first one.
        world.world->advanceTask = [this](const Uuid& id, TaskColumn from) { store.advance(id, from); };
    }
    std::optional<BoardTask> find(const Uuid& id) const
    {
        for (const auto& task : store.tasks())
            if (task.id == id) return task;
        return std::nullopt;
    }
};

TEST(AdvanceTask, MovesTheTaskToTheEndOfTheNextLaneAndReloadsBoardThenCalendar)
{
    Board board;
    const auto result = AdvanceTask(board.first).perform(*board.world.world);
    EXPECT_TRUE(result.succeeded);
    const auto moved = board.find(board.first.id);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->column, TaskColumn::inProgress);
    // Positions count from 0, and `second` already holds 0 in this lane.
    EXPECT_EQ(moved->position, 1); // after the task already in progress
    EXPECT_EQ(board.world.takeReloads(), boardThenCalendar);

    EXPECT_TRUE(AdvanceTask(board.second).perform(*board.world.world).succeeded);
    EXPECT_EQ(board.find(board.second.id)->column, TaskColumn::done);
}

TEST(AdvanceTask, MalformedOrFinalStagesChangeNothingAndSucceed)
{
    Board board;
    const auto done = board.store.add("Shipped", TaskColumn::done, std::nullopt);
    const struct {
        const char* name;
        QString task;
        QString stage;
    } cases[] = {
        {"done stays done", QString::fromStdString(done.id.toString()), QStringLiteral("done")},
        {"unknown stage", QString::fromStdString(board.first.id.toString()), QStringLiteral("Todo")},
        {"empty stage", QString::fromStdString(board.first.id.toString()), QString()},
        {"not a uuid", QStringLiteral("not-a-uuid"), QStringLiteral("todo")},
        {"truncated uuid", QString::fromStdString(board.first.id.toString()).left(35), QStringLiteral("todo")},
    };
    const auto before = board.store.tasks();
    for (const auto& c : cases) {
        AdvanceTask press;
        press.task = c.task;
        press.currentStage = c.stage;
        EXPECT_TRUE(press.perform(*board.world.world).succeeded) << c.name;
        EXPECT_EQ(board.store.tasks(), before) << c.name;
        // Taken inside the loop, so a reload is blamed on the case that caused it.
        EXPECT_TRUE(board.world.takeReloads().isEmpty()) << c.name;
    }
}

TEST(AdvanceTask, LowerCaseIdentifierStillMovesTheTask)
{
    Board board;
    AdvanceTask press(board.first);
    press.task = press.task.toLower();
    // Goes through `intent` and `from`, so the test also covers the round trip of both parameters.
    const auto back = AdvanceTask::from(press.intent());
    EXPECT_TRUE(back.perform(*board.world.world).succeeded);
    EXPECT_EQ(board.find(board.first.id)->column, TaskColumn::inProgress);
}

TEST(AdvanceTask, OutdatedPressLeavesTheTaskButReloads)
{
    Board board;
    const AdvanceTask outdated(board.first); // drawn while in todo
    board.store.move(board.first.id, TaskColumn::done);
    EXPECT_TRUE(outdated.perform(*board.world.world).succeeded);
    EXPECT_EQ(board.find(board.first.id)->column, TaskColumn::done);
    EXPECT_EQ(board.world.takeReloads(), boardThenCalendar);
}

TEST(AdvanceTask, StoreFailureFailsAndReloadsNothing)
{
    TestWorld world;
    std::filesystem::create_directories(world.folder / "tasks.sqlite"); // a folder where the file should be
    // Built outside `perform`, so the constructor has to get through; the failure under test must
    // come from `advance`.
    const TaskStore broken(world.folder / "tasks.sqlite");
    world.world->advanceTask = [&](const Uuid& id, TaskColumn from) { broken.advance(id, from); };
    AdvanceTask press;
    // The id must parse and the stage must be able to move on, or `perform` would succeed early
    // without touching the store.
    press.task = QString::fromStdString(Uuid::random().toString());
    press.currentStage = QStringLiteral("todo");
    const auto result = press.perform(*world.world);
    EXPECT_FALSE(result.succeeded);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_TRUE(world.takeReloads().isEmpty());
}

} // namespace
} // namespace tirak::widgets
