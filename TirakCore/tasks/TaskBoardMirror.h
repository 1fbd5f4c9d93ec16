#pragma once

// The board as one reader last saw it, brought up to date with what changed
// since (TaskStore::changesSince) rather than read whole each time.

#include "TirakCore/tasks/TaskStore.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tirak {

class TaskBoardMirror {
public:
    // Where the next read starts.
    const BoardRevision& revision() const { return revision_; }
    // The readable tasks in board order and the unreadable rows.
    const TaskBoard& board() const { return board_; }

    // Takes the changes in; true when the board it holds is now different.
    bool apply(TaskBoardChanges changes);

private:
    void order();

    BoardRevision revision_;
    std::unordered_map<std::int64_t, BoardTask> rows_;
    TaskBoard board_;
};

} // namespace tirak
