#include "TirakApp/tasks/TaskWrites.h"

#include "TirakCore/widgetkit/TirakWidgetKind.h"

#include <exception>

namespace tirak {

namespace {

void reloadTaskWidgets(AppState& state)
{
    if (WidgetReloads* widgets = state.widgets()) {
        widgets->reloadTimelines(TirakWidgetKind::board);
        widgets->reloadTimelines(TirakWidgetKind::calendar);
    }
}

} // namespace

bool TaskWrites::perform(const std::function<void(const TaskBoardStore&)>& operation, const Steps& pageSteps)
{
    try {
        operation(state_.taskStore());
    } catch (const std::exception& failure) {
        state_.readTasks(false, false);
        state_.setError(QString::fromStdString(failure.what()));
        return false;
    }
    if (pageSteps) pageSteps();
    state_.reloadTasks();
    reloadTaskWidgets(state_);
    return true;
}

void TaskWrites::performShown(TaskBoardEdit edit, std::function<bool(const TaskBoardStore&)> operation,
                              std::function<void(bool result)> pageSteps, Finished finished)
{
    const std::uint64_t ticket = state_.showTaskEdit(std::move(edit));
    AppState::TaskWrite write;
    write.write = std::move(operation);
    write.done = [ticket, pageSteps = std::move(pageSteps), finished = std::move(finished)](
                     AppState& state, std::optional<bool> result, const std::string& failure) {
        if (!result) {
            state.dropTaskEdit(ticket);
            state.readTasks(false, false);
            state.setError(QString::fromStdString(failure));
            if (finished) finished(false);
            return;
        }
        state.taskEditWritten(ticket);
        if (pageSteps) pageSteps(*result);
        state.readTasksAfterWrite();
        reloadTaskWidgets(state);
        if (finished) finished(true);
    };
    state_.queueTaskWrite(std::move(write));
}

void TaskWrites::moveShown(const Uuid& id, TaskColumn to, std::optional<Uuid> before,
                           std::optional<TaskColumn> expected, const Finished& finished)
{
    performShown(
        TaskBoardEdit::move(id, to, before, expected),
        [=](const TaskBoardStore& store) {
            store.move(id, to, before, expected);
            return true;
        },
        {}, finished);
}

void TaskWrites::advanceShown(const Uuid& id, TaskColumn from, const Finished& finished)
{
    performShown(
        TaskBoardEdit::advance(id, from),
        [=](const TaskBoardStore& store) {
            store.advance(id, from);
            return true;
        },
        {}, finished);
}

void TaskWrites::removeShown(const Uuid& id, const std::function<void(bool removed)>& pageSteps,
                             const Finished& finished)
{
    performShown(
        TaskBoardEdit::remove(id), [=](const TaskBoardStore& store) { return store.remove(id); }, pageSteps,
        finished);
}

void TaskWrites::restoreShown(const BoardTask& task, const Finished& finished)
{
    performShown(
        TaskBoardEdit::restore(task),
        [=](const TaskBoardStore& store) {
            store.restore(task);
            return true;
        },
        {}, finished);
}

std::optional<BoardTask> TaskWrites::add(std::string_view title, TaskColumn column, std::optional<CivilDay> dueDate,
                                         const Steps& pageSteps)
{
    std::optional<BoardTask> added;
    const bool ok = perform([&](const TaskBoardStore& store) { added = store.add(title, column, dueDate); }, pageSteps);
    return ok ? added : std::nullopt;
}

bool TaskWrites::update(const BoardTask& task, const Steps& pageSteps)
{
    return perform([&](const TaskBoardStore& store) { store.update(task); }, pageSteps);
}

bool TaskWrites::move(const Uuid& id, TaskColumn to, std::optional<Uuid> before, std::optional<TaskColumn> expected,
                      const Steps& pageSteps)
{
    return perform([&](const TaskBoardStore& store) { store.move(id, to, before, expected); }, pageSteps);
}

bool TaskWrites::advance(const Uuid& id, TaskColumn from, const Steps& pageSteps)
{
    return perform([&](const TaskBoardStore& store) { store.advance(id, from); }, pageSteps);
}

bool TaskWrites::remove(const Uuid& id, const std::function<void(bool removed)>& pageSteps)
{
    bool removed = false;
    return perform([&](const TaskBoardStore& store) { removed = store.remove(id); },
                   [&] {
                       if (pageSteps) pageSteps(removed);
                   });
}

bool TaskWrites::removeUnreadable(std::int64_t row, const Steps& pageSteps)
{
    return perform([&](const TaskBoardStore& store) { store.removeUnreadable(row); }, pageSteps);
}

bool TaskWrites::restore(const BoardTask& task, const Steps& pageSteps)
{
    return perform([&](const TaskBoardStore& store) { store.restore(task); }, pageSteps);
}

} // namespace tirak
