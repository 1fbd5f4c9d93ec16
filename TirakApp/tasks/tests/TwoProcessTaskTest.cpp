// Another process (the widget host, here a child) changes the board; the
// application state hears the change signal on the session bus and reloads.

#include "TirakApp/state/AppState.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/testing/ChildProcess.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

// args: board file, title. Adds the task, then advances it to the next lane.
TIRAK_CHILD_ROLE("external-task-writer")
{
    try {
        const TaskStore store(args.at(0));
        const BoardTask task = store.add(args.at(1), TaskColumn::todo, std::nullopt);
        store.advance(task.id, TaskColumn::todo);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
    return 0;
}

class TwoProcessTaskTest : public ::testing::Test, public testing::AppStateFixture {};

TEST_F(TwoProcessTaskTest, StateReloadsWhenAnotherProcessChangesATask)
{
    if (!bus.started()) GTEST_SKIP() << bus.error();
    AppState& app = make(true);
    ASSERT_TRUE(app.followsTaskChanges());
    EXPECT_TRUE(app.tasks().empty());

    auto child = testing::ChildProcess::start("external-task-writer",
                                              {(folder / "tasks.sqlite").string(), "Renew the passport"});
    EXPECT_EQ(child.wait(), 0);
    ASSERT_TRUE(testing::processEventsUntil(
        [&] { return app.tasks().size() == 1 && app.tasks().front().column == TaskColumn::inProgress; }))
        << "the state did not follow the other process's writes";
    EXPECT_EQ(app.tasks().front().title, "Renew the passport");
    EXPECT_TRUE(app.error().isEmpty());
}

} // namespace
} // namespace tirak
