/*
 * Describes one change to the board as a value and applies it to a list of tasks in memory. The
 * factories only fill in the fields their kind needs; apply does the work. The list must be
 * grouped by lane in the order of allTaskColumns, and apply keeps it so, renumbering from 0 each
 * lane whose cards it adds, removes or moves. An edit that no longer fits the list changes
 * nothing.
 */
#include "TirakCore/tasks/TaskBoardEdit.h"

#include <algorithm>
#include <array>

namespace tirak {

TaskBoardEdit TaskBoardEdit::move(const Uuid& id, TaskColumn to, std::optional<Uuid> before,
                                  std::optional<TaskColumn> expected)
{
    TaskBoardEdit edit;
    edit.kind = Kind::move;
    edit.task.id = id;
    edit.to = to;
    edit.before = before;
    edit.expected = expected;
    return edit;
}

TaskBoardEdit TaskBoardEdit::advance(const Uuid& id, TaskColumn from)
{
    return move(id, next(from).value_or(TaskColumn::todo), std::nullopt, from);
}

TaskBoardEdit TaskBoardEdit::remove(const Uuid& id)
{
    TaskBoardEdit edit;
    edit.kind = Kind::remove;
    edit.task.id = id;
    return edit;
}

TaskBoardEdit TaskBoardEdit::restore(const BoardTask& task)
{
    TaskBoardEdit edit;
    edit.kind = Kind::restore;
    edit.task = task;
    return edit;
}

TaskBoardEdit TaskBoardEdit::update(const BoardTask& task)
{
    TaskBoardEdit edit;
    edit.kind = Kind::update;
    edit.task = task;
    return edit;
}

namespace {

std::size_t laneIndex(TaskColumn column)
{
    return std::size_t(std::find(allTaskColumns.begin(), allTaskColumns.end(), column) - allTaskColumns.begin());
}

} // namespace

void TaskBoardEdit::apply(std::vector<BoardTask>& tasks) const
{
    const auto found =
        std::find_if(tasks.begin(), tasks.end(), [&](const BoardTask& card) { return card.id == task.id; });
    // Where each lane begins and ends in `tasks`.
    const auto bounds = [&](TaskColumn column) {
        // Searching for this lane or a later one gives an empty lane its proper place: with lanes
        // of 2, 0 and 1 cards, the middle one begins and ends at 2.
        const auto begin = std::find_if(tasks.begin(), tasks.end(), [&](const BoardTask& card) {
            return laneIndex(card.column) >= laneIndex(column);
        });
        const auto end = std::find_if(begin, tasks.end(), [&](const BoardTask& card) { return card.column != column; });
        return std::pair{begin - tasks.begin(), end - tasks.begin()};
    };
    const auto number = [&](TaskColumn column) {
        const auto [begin, end] = bounds(column);
        for (auto i = begin; i < end; ++i) tasks[std::size_t(i)].position = i - begin;
    };

    switch (kind) {
    case Kind::update:
        if (found == tasks.end()) return;
        found->title = task.title;
        found->dueDate = task.dueDate;
        return;
    case Kind::remove: {
        if (found == tasks.end()) return;
        // Copied first, because erasing invalidates `found`.
        const TaskColumn column = found->column;
        tasks.erase(found);
        number(column);
        return;
    }
    case Kind::restore: {
        if (found != tasks.end()) return;
        const auto [begin, end] = bounds(task.column);
        // The lane may have shrunk since: position 5 in a lane of two cards becomes 2, its end.
        const auto place = std::clamp<std::int64_t>(task.position, 0, end - begin);
        tasks.insert(tasks.begin() + begin + place, task);
        number(task.column);
        return;
    }
    case Kind::move: {
        if (found == tasks.end() || (expected && *expected != found->column)) return;
        if (before == task.id) return;
        BoardTask moved = std::move(*found);
        const TaskColumn from = moved.column;
        tasks.erase(found);
        moved.column = to;
        // Taken after the erase, so the indices fit the shortened list. Moving A before C in A, B,
        // C searches B, C and gives B, A, C.
        const auto [begin, end] = bounds(to);
        auto at = tasks.begin() + end;
        if (before) {
            const auto next = std::find_if(tasks.begin() + begin, tasks.begin() + end,
                                           [&](const BoardTask& card) { return card.id == *before; });
            // A `before` card that is not in the target lane leaves the insertion point at the
            // lane's end.
            if (next != tasks.begin() + end) at = next;
        }
        tasks.insert(at, std::move(moved));
        number(to);
        if (from != to) number(from);
        return;
    }
    }
}

} // namespace tirak
