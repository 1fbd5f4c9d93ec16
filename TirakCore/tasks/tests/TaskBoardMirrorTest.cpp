/*
 * Feeds a TaskBoardMirror four sets of changes in turn, each building on the board the last one
 * left, and checks the order of titles, the unreadable rows and whether apply() reports a change.
 * Rows are matched by row id, not by task id.
 */
#include "TirakCore/tasks/TaskBoardMirror.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Each call makes a new id, so a later version of a row must be a copy of the earlier task.
BoardTask task(const char* title, TaskColumn column, std::int64_t position)
{
    return {Uuid::random(), title, column, std::nullopt, position};
}

std::vector<std::string> titles(const TaskBoardMirror& mirror)
{
    std::vector<std::string> result;
    for (const auto& t : mirror.board().tasks) result.push_back(t.title);
    return result;
}

TEST(TaskBoardMirror, KeepsTheStoresOrderAsRowsChange)
{
    TaskBoardMirror mirror;
    const auto a = task("A", TaskColumn::todo, 0), b = task("B", TaskColumn::todo, 1), d = task("D", TaskColumn::done, 0);
    TaskBoardChanges whole;
    whole.whole = true;
    whole.revision = {"board", 3};
    // Listed out of order on purpose: D has place 0 but belongs last, because lanes are compared
    // before places.
    whole.tasks = {{3, d}, {1, a}, {2, b}};
    whole.unreadable = {{9, "x", "broken"}};
    EXPECT_TRUE(mirror.apply(whole));
    EXPECT_EQ(titles(mirror), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(mirror.revision(), (BoardRevision{"board", 3}));

    // B moved before A; D deleted; the unreadable row mended into a task.
    TaskBoardChanges next;
    next.revision = {"board", 7};
    auto movedB = b, movedA = a;
    movedB.position = 0;
    movedA.position = 1;
    next.tasks = {{2, movedB}, {1, movedA}, {9, task("mended", TaskColumn::inProgress, 0)}};
    next.gone = {3};
    EXPECT_TRUE(mirror.apply(next));
    EXPECT_EQ(titles(mirror), (std::vector<std::string>{"B", "A", "mended"}));
    EXPECT_TRUE(mirror.board().unreadable.empty());

    // The same rows again change nothing.
    next.gone.clear();
    // The set still lists three rows, yet apply() must return false because they equal those held.
    EXPECT_FALSE(mirror.apply(next));
    TaskBoardChanges broken;
    broken.revision = {"board", 8};
    // Row 1 held A, so A must leave the tasks as it joins the unreadable rows.
    broken.unreadable = {{1, "A?", "broken"}};
    EXPECT_TRUE(mirror.apply(broken));
    EXPECT_EQ(titles(mirror), (std::vector<std::string>{"B", "mended"}));
    ASSERT_EQ(mirror.board().unreadable.size(), 1u);
    EXPECT_EQ(mirror.board().unreadable.front().row, 1);
}

} // namespace
} // namespace tirak
