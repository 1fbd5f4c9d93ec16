/*
 * Packs board edits into Write records: an optional edit to show at once, the store operation, and
 * the callbacks that follow it. queue() shows the edit first, then hands AppState the operation
 * with a completion that settles the shown edit by its ticket. Where an operation has a result, it
 * reaches the completion through a shared pointer, since the two may run on different threads. A
 * failure arrives there as a message, and `finished` runs last either way.
 */
#include "TirakApp/tasks/TaskWrites.h"

#include <memory>
#include <string>
#include <utility>

namespace tirak {

void TaskWrites::queue(Write write)
{
    std::optional<std::uint64_t> ticket;
    // Stays empty for add() and removeUnreadable(), which show nothing beforehand; the completion
    // then has no edit to settle.
    if (write.shown) ticket = state_.showTaskEdit(std::move(*write.shown));
    AppState::TaskWrite queued;
    queued.write = std::move(write.operation);
    queued.done = [ticket, pageSteps = std::move(write.pageSteps), finished = std::move(write.finished),
                   failed = std::move(write.failed)](AppState& state, const std::optional<std::string>& failure) {
        if (failure) {
            // Dropped before the list is read again, so the list is not left showing a change that
            // was never written.
            if (ticket) state.dropTaskEdit(*ticket);
            state.readTasksAfterFailedWrite();
            const QString message = QString::fromStdString(*failure);
            if (failed)
                failed(message);
            else
                state.setError(message);
            if (finished) finished(false);
            return;
        }
        if (ticket) state.taskEditWritten(*ticket);
        // Runs before the reread, so add() can show its card from the stored task without waiting
        // for that read.
        if (pageSteps) pageSteps(state);
        state.readTasksAfterWrite();
        state.reloadTaskWidgets();
        if (finished) finished(true);
    };
    state_.queueTaskWrite(std::move(queued));
}

void TaskWrites::add(std::string_view title, TaskColumn column, std::optional<CivilDay> dueDate,
                     std::function<void(const BoardTask& added)> pageSteps, Finished finished)
{
    // Filled on the writing thread, read on the GUI thread once the write is done.
    auto added = std::make_shared<BoardTask>();
    Write write;
    // The title is copied because the caller's view may be gone by the time the write runs.
    write.operation = [added, title = std::string(title), column, dueDate](const TaskBoardStore& store) {
        *added = store.add(title, column, dueDate);
    };
    write.pageSteps = [added, pageSteps = std::move(pageSteps)](AppState& state) {
        if (pageSteps) pageSteps(*added);
        // Closing the composer and showing the card in one turn.
        state.showWrittenTask(*added);
    };
    write.finished = std::move(finished);
    queue(std::move(write));
}

TaskWrites::Write TaskWrites::updating(const BoardTask& task, Steps pageSteps)
{
    Write write;
    write.shown = TaskBoardEdit::update(task);
    write.operation = [task](const TaskBoardStore& store) { store.update(task); };
    // An empty `pageSteps` has to stay empty: wrapped, it would pass the check in queue() and
    // throw std::bad_function_call when called.
    if (pageSteps) write.pageSteps = [pageSteps = std::move(pageSteps)](AppState&) { pageSteps(); };
    return write;
}

void TaskWrites::update(const BoardTask& task, Steps pageSteps, Finished finished)
{
    Write write = updating(task, std::move(pageSteps));
    write.finished = std::move(finished);
    queue(std::move(write));
}

void TaskWrites::updateShowingFailure(const BoardTask& task, Steps pageSteps,
                                      std::function<void(const QString&)> failed)
{
    Write write = updating(task, std::move(pageSteps));
    // An empty `failed` becomes a function that does nothing, because queue() takes an empty one
    // to mean that the message goes to the state's error.
    write.failed = failed ? std::move(failed) : [](const QString&) {};
    queue(std::move(write));
}

void TaskWrites::move(const Uuid& id, TaskColumn to, std::optional<Uuid> before, std::optional<TaskColumn> expected,
                      Finished finished)
{
    Write write;
    write.shown = TaskBoardEdit::move(id, to, before, expected);
    write.operation = [=](const TaskBoardStore& store) { store.move(id, to, before, expected); };
    write.finished = std::move(finished);
    queue(std::move(write));
}

void TaskWrites::advance(const Uuid& id, TaskColumn from, Finished finished)
{
    Write write;
    write.shown = TaskBoardEdit::advance(id, from);
    write.operation = [=](const TaskBoardStore& store) { store.advance(id, from); };
    write.finished = std::move(finished);
    queue(std::move(write));
}

void TaskWrites::remove(const Uuid& id, std::function<void(bool removed)> pageSteps, Finished finished)
{
    auto removed = std::make_shared<bool>(false);
    Write write;
    write.shown = TaskBoardEdit::remove(id);
    write.operation = [removed, id](const TaskBoardStore& store) { *removed = store.remove(id); };
    // A task that was already gone is still a successful write: the store returns false without
    // throwing, so this gets false while `finished` gets true. If the store throws, only
    // `finished` runs, with false.
    if (pageSteps) write.pageSteps = [removed, pageSteps = std::move(pageSteps)](AppState&) { pageSteps(*removed); };
    write.finished = std::move(finished);
    queue(std::move(write));
}

void TaskWrites::restore(const BoardTask& task, Finished finished)
{
    Write write;
    write.shown = TaskBoardEdit::restore(task);
    write.operation = [task](const TaskBoardStore& store) { store.restore(task); };
    write.finished = std::move(finished);
    queue(std::move(write));
}

void TaskWrites::removeUnreadable(std::int64_t row, Finished finished)
{
    Write write;
    write.operation = [row](const TaskBoardStore& store) { store.removeUnreadable(row); };
    write.finished = std::move(finished);
    queue(std::move(write));
}

} // namespace tirak
