/*
 * Builds the whole-board answer for a store without a change list, and holds the one SQLite board
 * the process shares.
 */
#include "TirakApp/tasks/TaskBoardStore.h"

namespace tirak {

TaskBoardChanges TaskBoardStore::changesSince(const BoardRevision&) const
{
    auto board = this->board();
    TaskBoardChanges changes;
    changes.whole = true;
    changes.tasks.reserve(board.tasks.size());
    std::int64_t row = 0;
    // Rows are positions counted from 1: three tasks get 1, 2 and 3.
    for (auto& task : board.tasks) changes.tasks.emplace_back(++row, std::move(task));
    changes.unreadable = std::move(board.unreadable);
    return changes;
}

std::shared_ptr<SqliteTaskBoard> SqliteTaskBoard::shared()
{
    static const auto board = std::make_shared<SqliteTaskBoard>(TaskStore::shared());
    return board;
}

} // namespace tirak
