#pragma once

// Every task write of the application goes through here, into one queue in
// the order asked: on the ordered pool when AppState writes in the background
// (so a busy board never holds the GUI thread), at once otherwise (tests).
// When a write is done, on the GUI thread:
// - success: the page's own steps (closing a sheet, registering an undo), the
//   list reload, then the board and calendar widget reloads, in that order;
// - failure: the store's message in AppState's error and the list read again;
//   the page's steps and the widget reloads do not run.
// `finished` comes last, with whether it succeeded. Moves, deletes, restores
// and edits show at once, an added task once written; a failure puts the
// list back as read. What is still queued at quit is written by
// AppState::finishTaskWrites().

#include "TirakApp/state/AppState.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tirak {

class TaskWrites {
public:
    using Steps = std::function<void()>;
    using Finished = std::function<void(bool ok)>;

    explicit TaskWrites(AppState& state) : state_(state) {}

    // `pageSteps` gets the task as stored: its id and place.
    void add(std::string_view title, TaskColumn column, std::optional<CivilDay> dueDate,
             std::function<void(const BoardTask& added)> pageSteps = {}, Finished finished = {});
    void update(const BoardTask& task, Steps pageSteps = {}, Finished finished = {});
    void move(const Uuid& id, TaskColumn to, std::optional<Uuid> before, std::optional<TaskColumn> expected,
              Finished finished = {});
    void advance(const Uuid& id, TaskColumn from, Finished finished = {});
    // `pageSteps` learns whether a row went: a task another program deleted
    // first is no delete of ours, and must not be offered for undo.
    void remove(const Uuid& id, std::function<void(bool removed)> pageSteps = {}, Finished finished = {});
    void restore(const BoardTask& task, Finished finished = {});
    // Deletes a stored row the board could not read.
    void removeUnreadable(std::int64_t row, Finished finished = {});
    // As update(), for a sheet that shows its own failure: the message goes
    // to `failed`, not to the state's error.
    void updateShowingFailure(const BoardTask& task, Steps pageSteps, std::function<void(const QString&)> failed);

private:
    struct Write {
        std::optional<TaskBoardEdit> shown; // shown at once, until read back
        std::function<void(const TaskBoardStore&)> operation;
        std::function<void(AppState&)> pageSteps;
        Finished finished;
        std::function<void(const QString&)> failed;
    };
    static Write updating(const BoardTask& task, Steps pageSteps);
    void queue(Write write);

    AppState& state_;
};

} // namespace tirak
