#pragma once

// The task board of both programs: one SQLite file that either program may
// write at any moment. Every operation opens its own connection on the
// caller's thread and closes it before returning; every write is one
// immediate transaction, and after each successful commit the store sends the
// board change signal (TaskChangeSignal) so that every process reloads.
// Every operation throws TaskStoreError. A file SQLite finds is not a database
// is moved aside (reported through SetAsideFiles) and the board starts empty.

#include "TirakCore/storage/Uuid.h"
#include "TirakCore/tasks/BoardTask.h"
#include "TirakCore/tasks/TaskColumn.h"
#include "TirakCore/tasks/TaskStoreError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tirak {

// A stored row that could not be read as a task; the rest of the board loads without it.
struct UnreadableTask {
    std::int64_t row = 0; // SQLite's row id, for removeUnreadable()
    std::string id;       // the stored id text, as it is
    std::string reason;   // the error that reading it gave

    bool operator==(const UnreadableTask&) const = default;
};

struct TaskBoard {
    std::vector<BoardTask> tasks;          // in board order
    std::vector<UnreadableTask> unreadable; // in board order of their rows

    bool operator==(const TaskBoard&) const = default;
};

// Where a reader of the board stands: the board file's own token (a new file
// has another) and the last change it has seen. The default is "nothing read".
struct BoardRevision {
    std::string board;
    std::int64_t change = -1;

    bool operator==(const BoardRevision&) const = default;
};

// The places low..high of a lane moved by `delta`, in one statement that made
// room for a task or closed its gap. The rows it moved are not listed apart.
struct LaneShift {
    TaskColumn column = TaskColumn::todo;
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::int64_t delta = 0;

    bool operator==(const LaneShift&) const = default;
};

// What changed in the board since a revision, row by row (SQLite's row ids).
// `whole`: the rows are the whole board, and every row not in them is gone.
// Otherwise the shifts apply first, in order, to the rows a reader holds; the
// rows listed then replace theirs as they are now.
struct TaskBoardChanges {
    BoardRevision revision; // to ask from next time
    bool whole = false;
    std::vector<LaneShift> shifts;
    std::vector<std::pair<std::int64_t, BoardTask>> tasks; // rows now readable as tasks
    std::vector<UnreadableTask> unreadable;                 // rows now unreadable
    std::vector<std::int64_t> gone;                         // rows deleted

    bool empty() const { return !whole && shifts.empty() && tasks.empty() && unreadable.empty() && gone.empty(); }
};

class TaskStore {
public:
    // Nothing is opened yet; the folder and file appear with the first operation.
    explicit TaskStore(std::filesystem::path url) : url_(std::move(url)) {}

    // The board over "tasks.sqlite" in the shared folder, made once per process.
    static const TaskStore& shared();

    static constexpr std::string_view changeNotification = "app.tirak.tasks.changed";

    const std::filesystem::path& url() const { return url_; }

    // Every readable task in board order: lanes todo, inProgress, done, then
    // position, then id text. Rows that cannot be read are left out (see board()).
    std::vector<BoardTask> tasks() const;

    // The readable tasks and the rows that could not be read (an unknown stage,
    // an id that is no UUID, a due day that does not decode).
    TaskBoard board() const;

    // The rows changed since `since`; the whole board when `since` is of
    // another board file, or older than the changes the board still lists.
    TaskBoardChanges changesSince(const BoardRevision& since) const;

    // The longest time this process has held the board's write lock, in
    // microseconds, for the benchmarks.
    static std::int64_t longestWriteHold();

    // Deletes a row board() reported as unreadable; a row gone already is no error.
    void removeUnreadable(std::int64_t row) const;

    // A new task at the end of `column`, its title trimmed of white space.
    BoardTask add(std::string_view title, TaskColumn column, std::optional<CivilDay> dueDate) const;

    // Writes the task's trimmed title and due day; its lane and place stay.
    void update(const BoardTask& task) const;

    // Moves a task into `to`, before `before` or at the end when that is absent
    // or not in `to`. Nothing changes when the task is gone or not in `expected`.
    void move(const Uuid& id, TaskColumn to, std::optional<Uuid> before = std::nullopt,
              std::optional<TaskColumn> expected = std::nullopt) const;

    // Moves a task believed to be in `from` to the end of the next lane
    // (done goes back to todo); a stale belief changes nothing.
    void advance(const Uuid& id, TaskColumn from) const;

    // Removes a task and closes the gap in its lane ("delete"). False when no
    // task had the id (another program removed it first): nothing to undo then.
    bool remove(const Uuid& id) const;

    // Puts a removed task back at its stored place, limited to its lane.
    void restore(const BoardTask& task) const;

    // Appends the tasks of another board file once per database; later calls do
    // nothing. An unreadable row in the other board, or another board that is
    // not a database, stops the import unwritten; that board is never moved.
    void importPrivateBoard(const std::filesystem::path& from) const;

private:
    std::filesystem::path url_;
};

} // namespace tirak
