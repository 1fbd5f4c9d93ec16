#pragma once

// What the application does with the task board, so the state and the write
// protocol can run over a store in a temporary folder or a fake. Every
// operation is synchronous and throws on failure (TaskStoreError for the store).

#include "TirakCore/tasks/TaskStore.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tirak {

class TaskBoardStore {
public:
    virtual ~TaskBoardStore() = default;
    virtual std::vector<BoardTask> tasks() const = 0;
    virtual BoardTask add(std::string_view title, TaskColumn column, std::optional<CivilDay> dueDate) const = 0;
    virtual void update(const BoardTask& task) const = 0;
    virtual void move(const Uuid& id, TaskColumn to, std::optional<Uuid> before,
                      std::optional<TaskColumn> expected) const = 0;
    virtual void advance(const Uuid& id, TaskColumn from) const = 0;
    // False when no task had the id.
    virtual bool remove(const Uuid& id) const = 0;
    virtual void restore(const BoardTask& task) const = 0;
    // The readable tasks and the rows that could not be read.
    virtual TaskBoard board() const = 0;
    virtual void removeUnreadable(std::int64_t row) const = 0;
    // What changed since a read (TaskStore::changesSince). A store that keeps
    // no list of changes hands the whole board every time.
    virtual TaskBoardChanges changesSince(const BoardRevision& since) const;
};

// The shared SQLite board (or one at another path).
class SqliteTaskBoard final : public TaskBoardStore {
public:
    explicit SqliteTaskBoard(TaskStore store) : store_(std::move(store)) {}
    // The board of both programs in the shared folder.
    static std::shared_ptr<SqliteTaskBoard> shared();

    std::vector<BoardTask> tasks() const override { return store_.tasks(); }
    BoardTask add(std::string_view title, TaskColumn column, std::optional<CivilDay> dueDate) const override
    {
        return store_.add(title, column, dueDate);
    }
    void update(const BoardTask& task) const override { store_.update(task); }
    void move(const Uuid& id, TaskColumn to, std::optional<Uuid> before,
              std::optional<TaskColumn> expected) const override
    {
        store_.move(id, to, before, expected);
    }
    void advance(const Uuid& id, TaskColumn from) const override { store_.advance(id, from); }
    bool remove(const Uuid& id) const override { return store_.remove(id); }
    void restore(const BoardTask& task) const override { store_.restore(task); }
    TaskBoard board() const override { return store_.board(); }
    void removeUnreadable(std::int64_t row) const override { store_.removeUnreadable(row); }
    TaskBoardChanges changesSince(const BoardRevision& since) const override { return store_.changesSince(since); }

private:
    TaskStore store_;
};

} // namespace tirak
