/*
 * Keeps the stored rows by row id and builds from them the sorted board that a view shows. Changes
 * from the store go into the rows, and the board is rebuilt when they alter a readable row. An
 * edit touches the built board alone, so rebuilding from the rows is what discards it.
 */
#include "TirakCore/tasks/TaskBoardMirror.h"

#include <algorithm>

namespace tirak {

bool TaskBoardMirror::apply(TaskBoardChanges changes)
{
    revision_ = std::move(changes.revision);
    bool changed = false;
    auto& unreadable = board_.unreadable;
    const auto dropUnreadable = [&](std::int64_t row) {
        const auto it = std::find_if(unreadable.begin(), unreadable.end(),
                                     [&](const UnreadableTask& entry) { return entry.row == row; });
        if (it == unreadable.end()) return;
        unreadable.erase(it);
        changed = true;
    };
    if (changes.whole) {
        std::unordered_map<std::int64_t, BoardTask> rows;
        rows.reserve(changes.tasks.size());
        for (auto& [row, task] : changes.tasks) rows.emplace(row, std::move(task));
        // Compares with the rows, not the shown board: an equal read returns false and leaves a
        // shown edit in place until showRead().
        changed = rows != rows_ || changes.unreadable != unreadable;
        rows_ = std::move(rows);
        unreadable = std::move(changes.unreadable);
        if (changed) order();
        return changed;
    }
    bool reorder = false;
    // Shifts come first, in the order listed, because the tasks below arrive with their present
    // places and would otherwise be moved twice. If the row at place 0 of 0, 1, 2 is gone, a shift
    // of 1 to 2 by -1 leaves 0, 1.
    for (const LaneShift& shift : changes.shifts) {
        for (auto& [row, task] : rows_) {
            if (task.column != shift.column || task.position < shift.low || task.position > shift.high) continue;
            task.position += shift.delta;
            reorder = true;
        }
    }
    for (const std::int64_t row : changes.gone) {
        dropUnreadable(row);
        // The erase stands left of || so that it runs even when reorder is already true.
        reorder = rows_.erase(row) > 0 || reorder;
    }
    for (auto& [row, task] : changes.tasks) {
        dropUnreadable(row);
        const auto [it, added] = rows_.try_emplace(row, task);
        if (!added && it->second == task) continue;
        it->second = std::move(task);
        reorder = true;
    }
    for (auto& entry : changes.unreadable) {
        // A row that can no longer be read leaves the readable ones, so it is never held as both.
        reorder = rows_.erase(entry.row) > 0 || reorder;
        const auto it = std::find_if(unreadable.begin(), unreadable.end(),
                                     [&](const UnreadableTask& known) { return known.row == entry.row; });
        if (it != unreadable.end() && *it == entry) continue;
        if (it != unreadable.end())
            *it = std::move(entry);
        else
            unreadable.push_back(std::move(entry));
        changed = true;
    }
    if (reorder) order();
    return changed || reorder;
}

void TaskBoardMirror::showEdit(const TaskBoardEdit& edit)
{
    edit.apply(board_.tasks);
    edited_ = true;
}

void TaskBoardMirror::showRead()
{
    if (edited_) order();
}

void TaskBoardMirror::order()
{
    edited_ = false;
    // Sorting pointers copies each task just once, into its final place.
    std::vector<const BoardTask*> sorted;
    sorted.reserve(rows_.size());
    for (const auto& [row, task] : rows_) sorted.push_back(&task);
    // The store's own order: lane, place, then id.
    std::sort(sorted.begin(), sorted.end(), [](const BoardTask* a, const BoardTask* b) {
        if (a->column != b->column) return a->column < b->column;
        if (a->position != b->position) return a->position < b->position;
        return a->id < b->id;
    });
    std::vector<BoardTask> tasks;
    tasks.reserve(sorted.size());
    for (const BoardTask* task : sorted) tasks.push_back(*task);
    board_.tasks = std::move(tasks);
}

} // namespace tirak
