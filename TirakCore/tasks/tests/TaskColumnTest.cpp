/*
 * Fixes the stored and displayed names of the board lanes, their order, and the JSON form of a
 * task. The raw names and JSON keys are checked literally, so a change that would make saved data
 * unreadable fails here.
 */
#include "TirakCore/tasks/BoardTask.h"
#include "TirakCore/tasks/TaskColumn.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(TaskColumn, Table)
{
    const struct {
        TaskColumn column;
        const char* raw;
        const char* persian;
        const char* english;
        // Empty for done, because the order of lanes ends there.
        std::optional<TaskColumn> next;
    } rows[] = {
        {TaskColumn::todo, "todo", "برای انجام", "To Do", TaskColumn::inProgress},
        {TaskColumn::inProgress, "inProgress", "در حال انجام", "In Progress", TaskColumn::done},
        {TaskColumn::done, "done", "انجام\u200cشده", "Done", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(rawValue(row.column), row.raw);
        EXPECT_EQ(taskColumnFromRaw(row.raw), row.column);
        EXPECT_EQ(title(row.column, true), row.persian);
        EXPECT_EQ(title(row.column, false), row.english);
        EXPECT_EQ(next(row.column), row.next);
    }
    // Matching is exact: a different case, an underscore or a trailing space is enough to be
    // rejected.
    for (const char* other : {"", "Todo", "in_progress", "done "}) EXPECT_EQ(taskColumnFromRaw(other), std::nullopt);
}

TEST(BoardTask, CodingRoundTripsAndLeavesOutAnAbsentDay)
{
    const BoardTask plain{*Uuid::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), "t", TaskColumn::inProgress, {}, 2};
    // Comparing the whole text also pins the key order and shows that a task without a day has no
    // dueDate key at all.
    EXPECT_EQ(dumpJson(plain.toJson()),
              R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"t","column":"inProgress","position":2})");
    auto dated = plain;
    // 1403 is a leap year in the Persian calendar, so Esfand has a day 30.
    dated.dueDate = CivilDay::validated(1403, 12, 30);
    for (const auto& task : {plain, dated}) EXPECT_EQ(BoardTask::fromJson(task.toJson()), task);

    // In turn: an id that is no UUID, an unknown column, a missing title, and Esfand 30 in 1404,
    // which is not a leap year.
    for (const char* broken : {
             R"({"id":"x","title":"t","column":"todo","position":0})",
             R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"t","column":"later","position":0})",
             R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","column":"todo","position":0})",
             R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"t","column":"todo","position":0,"dueDate":{"year":1404,"month":12,"day":30}})",
         })
        EXPECT_EQ(BoardTask::fromJson(*parseJson(broken)), std::nullopt) << broken;
}

} // namespace
} // namespace tirak
