#include "TirakApp/tasks/TaskWrites.h"

#include "TirakCore/widgetkit/TirakWidgetKind.h"

#include <exception>

namespace tirak {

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
    if (WidgetReloads* widgets = state_.widgets()) {
        widgets->reloadTimelines(TirakWidgetKind::board);
        widgets->reloadTimelines(TirakWidgetKind::calendar);
    }
    return true;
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
