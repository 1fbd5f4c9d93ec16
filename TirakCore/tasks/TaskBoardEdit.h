#pragma once

// A card write as the board will look once it is stored, worked out on the
// tasks a reader holds: a view shows it at once while the store writes it,
// and drops it when the store's own rows arrive. Each edit gives the lanes
// and places the store's operation of the same name gives, and applying one
// again changes nothing.

#include "TirakCore/tasks/BoardTask.h"

#include <optional>
#include <vector>

namespace tirak {

struct TaskBoardEdit {
    enum class Kind { move, remove, restore, update };
    Kind kind = Kind::move;
    // restore: the task put back; update: the title and due day written;
    // otherwise only its id counts.
    BoardTask task;
    TaskColumn to = TaskColumn::todo;     // move
    std::optional<Uuid> before;           // move: the card it goes before, when in `to`
    std::optional<TaskColumn> expected;   // move: nothing changes unless the task is there

    static TaskBoardEdit move(const Uuid& id, TaskColumn to, std::optional<Uuid> before,
                              std::optional<TaskColumn> expected);
    static TaskBoardEdit advance(const Uuid& id, TaskColumn from);
    static TaskBoardEdit remove(const Uuid& id);
    static TaskBoardEdit restore(const BoardTask& task);
    // The title and due day of the task with that id; its lane and place stay.
    static TaskBoardEdit update(const BoardTask& task);

    // `tasks` in board order (lane, then place) stays so; the lanes it
    // touches are numbered 0, 1, 2 … as the store numbers them.
    void apply(std::vector<BoardTask>& tasks) const;
};

} // namespace tirak
