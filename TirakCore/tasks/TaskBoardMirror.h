#pragma once

// The board as one reader last saw it, brought up to date with what changed
// since (TaskStore::changesSince) rather than read whole each time.

#include "TirakCore/tasks/TaskBoardEdit.h"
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
    // Edits shown on top are gone once a row changes.
    bool apply(TaskBoardChanges changes);

    // Shows a write not yet read back on top of the rows read, in place.
    void showEdit(const TaskBoardEdit& edit);
    // Shows the rows as read, without the edits shown on top.
    void showRead();

private:
    void order();

    BoardRevision revision_;
    std::unordered_map<std::int64_t, BoardTask> rows_;
    TaskBoard board_;
    bool edited_ = false;
};

} // namespace tirak
