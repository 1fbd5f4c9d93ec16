#pragma once

// Every task write a page makes goes through here, so a failure shows in one
// place and a success always refreshes the task list and the two widget kinds
// that show tasks:
// - success: the page's own steps (closing a sheet, registering an undo), the
//   list reload, then the board and calendar widget reloads, in that order;
// - failure: the store's message in AppState's error and the list read again
//   (what is on screen may be what made the write fail); the page's steps and
//   the widget reloads do not run.
// A widget reload is a request to the widget host and never fails the write.
// GUI thread only. The plain operations are synchronous. The shown ones (the
// board's card writes) change the state's task list at once, then write in
// order, on the pool when the state writes in the background; a failure puts
// the list back as read and `finished` learns of it, on the GUI thread.

#include "TirakApp/state/AppState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tirak {

class TaskWrites {
public:
    using Steps = std::function<void()>;

    explicit TaskWrites(AppState& state) : state_(state) {}

    // Runs one store operation under the protocol; true when it succeeded.
    bool perform(const std::function<void(const TaskBoardStore&)>& operation, const Steps& pageSteps = {});

    std::optional<BoardTask> add(std::string_view title, TaskColumn column, std::optional<CivilDay> dueDate,
                                 const Steps& pageSteps = {});
    bool update(const BoardTask& task, const Steps& pageSteps = {});
    bool move(const Uuid& id, TaskColumn to, std::optional<Uuid> before, std::optional<TaskColumn> expected,
              const Steps& pageSteps = {});
    bool advance(const Uuid& id, TaskColumn from, const Steps& pageSteps = {});
    // `pageSteps` learns whether a row went: a task another program deleted
    // first is no delete of ours, and must not be offered for undo.
    bool remove(const Uuid& id, const std::function<void(bool removed)>& pageSteps = {});
    // Deletes a stored row the board could not read.
    bool removeUnreadable(std::int64_t row, const Steps& pageSteps = {});
    bool restore(const BoardTask& task, const Steps& pageSteps = {});

    using Finished = std::function<void(bool ok)>;
    void moveShown(const Uuid& id, TaskColumn to, std::optional<Uuid> before, std::optional<TaskColumn> expected,
                   const Finished& finished = {});
    void advanceShown(const Uuid& id, TaskColumn from, const Finished& finished = {});
    void removeShown(const Uuid& id, const std::function<void(bool removed)>& pageSteps = {},
                     const Finished& finished = {});
    void restoreShown(const BoardTask& task, const Finished& finished = {});

private:
    // `operation` runs on whichever thread writes; its result goes to `pageSteps`.
    void performShown(TaskBoardEdit edit, std::function<bool(const TaskBoardStore&)> operation,
                      std::function<void(bool result)> pageSteps, Finished finished);

    AppState& state_;
};

} // namespace tirak
