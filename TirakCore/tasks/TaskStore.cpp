#include "TirakCore/tasks/TaskStore.h"

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/storage/SetAsideFiles.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/tasks/DueDateCoding.h"
#include "TirakCore/tasks/TaskChangeSignal.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace tirak {

namespace fs = std::filesystem;

namespace {

constexpr const char* schemaStatement =
    "CREATE TABLE IF NOT EXISTS tasks (id TEXT PRIMARY KEY, title TEXT NOT NULL, stage TEXT NOT NULL, due TEXT, "
    "position INTEGER NOT NULL)";
// The row id comes last so that an unreadable row can be named and deleted.
constexpr const char* loadStatement = "SELECT id,title,stage,due,position,rowid FROM tasks ORDER BY\n"
                                      "CASE stage WHEN 'todo' THEN 0 WHEN 'inProgress' THEN 1 ELSE 2 END, position, id";
constexpr const char* insertStatement = "INSERT INTO tasks (id,title,stage,due,position) VALUES (?,?,?,?,?)";
constexpr const char* updateStatement = "UPDATE tasks SET title=?,due=? WHERE id=?";
constexpr const char* placeStatement = "UPDATE tasks SET stage=?,position=? WHERE id=?";
constexpr const char* deleteStatement = "DELETE FROM tasks WHERE id=?";
constexpr const char* deleteRowStatement = "DELETE FROM tasks WHERE rowid=?";
// Board version 1: an index of the lanes' order, and a list of changed rows
// that the board's own triggers keep, whoever writes, so that readers can ask
// for what changed since their last read. Older programs keep working on it.
constexpr int boardVersion = 1;
constexpr const char* upgradeStatements[] = {
    "CREATE INDEX IF NOT EXISTS tasks_lane ON tasks(stage, position)",
    // A row id, or a shift of a lane's places (stage, low, high, delta) with no row.
    "CREATE TABLE IF NOT EXISTS task_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, row INTEGER, stage TEXT, "
    "low INTEGER, high INTEGER, delta INTEGER)",
    "CREATE TABLE IF NOT EXISTS board_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TRIGGER IF NOT EXISTS tasks_inserted AFTER INSERT ON tasks BEGIN "
    "INSERT INTO task_changes(row) VALUES (new.rowid); END",
    // A shift this store makes is listed once, not row by row.
    "CREATE TRIGGER IF NOT EXISTS tasks_updated AFTER UPDATE ON tasks "
    "WHEN NOT EXISTS (SELECT 1 FROM board_meta WHERE key='shifting') BEGIN "
    "INSERT INTO task_changes(row) SELECT old.rowid WHERE old.rowid <> new.rowid; "
    "INSERT INTO task_changes(row) VALUES (new.rowid); END",
    "CREATE TRIGGER IF NOT EXISTS tasks_deleted AFTER DELETE ON tasks BEGIN "
    "INSERT INTO task_changes(row) VALUES (old.rowid); END",
};
constexpr const char* boardTokenStatement = "SELECT value FROM board_meta WHERE key='board'";
constexpr const char* setBoardTokenStatement = "INSERT OR IGNORE INTO board_meta(key,value) VALUES ('board',?)";
constexpr const char* changeRangeStatement = "SELECT min(seq), max(seq) FROM task_changes";
// The changed rows with what they hold now; a row whose rowid comes back NULL is gone.
constexpr const char* changedRowsStatement =
    "SELECT t.id,t.title,t.stage,t.due,t.position,c.row,t.rowid FROM "
    "(SELECT DISTINCT row FROM task_changes WHERE seq > ? AND row IS NOT NULL) c LEFT JOIN tasks t ON t.rowid = c.row";
constexpr const char* shiftsStatement =
    "SELECT stage,low,high,delta FROM task_changes WHERE seq > ? AND row IS NULL ORDER BY seq";
constexpr const char* shiftingStatement = "INSERT OR REPLACE INTO board_meta(key,value) VALUES ('shifting','1')";
constexpr const char* shiftedStatement = "DELETE FROM board_meta WHERE key='shifting'";
constexpr const char* logShiftStatement = "INSERT INTO task_changes(stage,low,high,delta) VALUES (?,?,?,?)";
// Keeps the list of changes short; a reader further behind reads the whole board.
constexpr const char* trimChangesStatement =
    "DELETE FROM task_changes WHERE seq <= (SELECT max(seq) FROM task_changes) - 50000";
constexpr const char* findStatement = "SELECT id,title,stage,due,position,rowid FROM tasks WHERE id=?";
constexpr const char* laneShapeStatement =
    "SELECT count(*), coalesce(min(position),0), coalesce(max(position),-1), count(DISTINCT position) "
    "FROM tasks WHERE stage=?";
constexpr const char* shiftStatement =
    "UPDATE tasks SET position=position+? WHERE stage=? AND position>=? AND position<=?";
constexpr const char* migrationsStatement = "CREATE TABLE IF NOT EXISTS migrations (name TEXT PRIMARY KEY)";
constexpr const char* importMarkStatement = "INSERT OR IGNORE INTO migrations(name) VALUES ('private-board')";

constexpr const char* cannotOpen = "Cannot open the task board.";
constexpr int readWriteCreate = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; // 6
constexpr int busyTimeoutMilliseconds = 3000;

using Bindings = std::vector<std::optional<std::string>>;

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    explicit Statement(sqlite3_stmt* handle) : handle_(handle) {}
    ~Statement() { sqlite3_finalize(handle_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return handle_; }

private:
    sqlite3_stmt* handle_;
};

// SQLite's own verdict that a file holds no database at all.
struct NotADatabase {
    std::string message;
};

// One open SQLite connection; it lives exactly as long as the operation that made it.
class BoardConnection {
public:
    // A file that is not a database is moved aside once and a new board
    // started, unless the board is only read from (an older board to import).
    // Only the board itself is made private and brought to the current version.
    explicit BoardConnection(const fs::path& url, bool setAsideBroken = true)
    {
        try {
            open(url, setAsideBroken);
        } catch (const NotADatabase& failure) {
            if (!setAsideBroken) throw TaskStoreError::database(failure.message);
            setAside(url, failure.message);
            try {
                open(url, true);
            } catch (const NotADatabase& again) {
                throw TaskStoreError::database(again.message);
            }
        }
        if (setAsideBroken) upgrade();
    }

    ~BoardConnection() { sqlite3_close(handle_); }

    struct Loaded {
        std::vector<BoardTask> tasks;
        std::vector<UnreadableTask> unreadable;
    };
    BoardConnection(const BoardConnection&) = delete;
    BoardConnection& operator=(const BoardConnection&) = delete;

    TaskStoreError failure() const { return TaskStoreError::database(sqlite3_errmsg(handle_)); }

    // Prepares a statement and binds texts (or NULL) to its parameters in order.
    std::unique_ptr<Statement> prepare(const char* sql, const Bindings& bindings = {})
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(handle_, sql, -1, &raw, nullptr) != SQLITE_OK) {
            auto error = failure();
            sqlite3_finalize(raw);
            throw error;
        }
        auto statement = std::make_unique<Statement>(raw);
        for (size_t i = 0; i < bindings.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            const int result = bindings[i]
                                   ? sqlite3_bind_text(raw, index, bindings[i]->c_str(), -1, SQLITE_TRANSIENT)
                                   : sqlite3_bind_null(raw, index);
            if (result != SQLITE_OK) throw failure();
        }
        return statement;
    }

    // Runs a statement that returns no rows; anything but done is a failure.
    void run(const char* sql, const Bindings& bindings = {})
    {
        const auto statement = prepare(sql, bindings);
        if (sqlite3_step(statement->get()) != SQLITE_DONE) throw failure();
    }

    int changes() const { return sqlite3_changes(handle_); }

    void rollback() { sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr); }

    // The readable tasks; unreadable rows are left out, or thrown when `strict`.
    std::vector<BoardTask> load(bool strict = false) { return loadAll(strict).tasks; }

    // `rows`, when given, receives the row id of every readable task in order.
    Loaded loadAll(bool strict = false, std::vector<std::int64_t>* rows = nullptr)
    {
        const auto statement = prepare(loadStatement);
        Loaded loaded;
        for (;;) {
            const int result = sqlite3_step(statement->get());
            if (result == SQLITE_DONE) break;
            if (result != SQLITE_ROW) throw failure();
            try {
                loaded.tasks.push_back(readRow(statement->get()));
                if (rows) rows->push_back(sqlite3_column_int64(statement->get(), 5));
            } catch (const TaskStoreError& error) {
                if (strict) throw;
                loaded.unreadable.push_back(unreadableRow(statement->get(), 5, error));
            }
        }
        return loaded;
    }

    // The readable task stored under `id`; none when there is none.
    std::optional<BoardTask> find(const Uuid& id)
    {
        const auto statement = prepare(findStatement, {id.toString()});
        const int result = sqlite3_step(statement->get());
        if (result == SQLITE_DONE) return std::nullopt;
        if (result != SQLITE_ROW) throw failure();
        try {
            return readRow(statement->get());
        } catch (const TaskStoreError&) {
            return std::nullopt;
        }
    }

    // A lane's size, and whether it is numbered 0, 1, 2 … without gap or repeat.
    struct LaneShape {
        std::int64_t count = 0;
        bool numbered = true;
    };
    LaneShape laneShape(TaskColumn column)
    {
        const auto statement = prepare(laneShapeStatement, {std::string(rawValue(column))});
        if (sqlite3_step(statement->get()) != SQLITE_ROW) throw failure();
        const auto count = sqlite3_column_int64(statement->get(), 0);
        const auto low = sqlite3_column_int64(statement->get(), 1);
        const auto high = sqlite3_column_int64(statement->get(), 2);
        const auto distinct = sqlite3_column_int64(statement->get(), 3);
        return {count, count == 0 || (low == 0 && high == count - 1 && distinct == count)};
    }

    // Moves the places from..to (inclusive) of a numbered lane by `delta`,
    // listed as one change rather than one per row it moves.
    void shift(TaskColumn column, int delta, std::int64_t from, std::int64_t to)
    {
        if (from > to) return;
        const Bindings lane{std::string(rawValue(column)), std::to_string(from), std::to_string(to),
                            std::to_string(delta)};
        run(shiftingStatement);
        run(shiftStatement, {std::to_string(delta), lane[0], lane[1], lane[2]});
        run(shiftedStatement);
        run(logShiftStatement, lane);
    }

    void setPlace(const Uuid& id, TaskColumn column, std::int64_t position)
    {
        run(placeStatement, {std::string(rawValue(column)), std::to_string(position), id.toString()});
    }

    std::optional<std::string> textOf(const char* sql)
    {
        const auto statement = prepare(sql);
        const int result = sqlite3_step(statement->get());
        if (result == SQLITE_DONE) return std::nullopt;
        if (result != SQLITE_ROW) throw failure();
        return text(statement->get(), 0);
    }

    // The first and last change the board still lists; none when it lists none.
    std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> changeRange()
    {
        const auto statement = prepare(changeRangeStatement);
        if (sqlite3_step(statement->get()) != SQLITE_ROW) throw failure();
        const auto number = [&](int column) -> std::optional<std::int64_t> {
            if (sqlite3_column_type(statement->get(), column) == SQLITE_NULL) return std::nullopt;
            return sqlite3_column_int64(statement->get(), column);
        };
        return {number(0), number(1)};
    }

    // The rows changed after `since`, as they are now, and the shifts in order.
    void changedRows(std::int64_t since, TaskBoardChanges& changes)
    {
        {
            const auto shifts = prepare(shiftsStatement, {std::to_string(since)});
            for (;;) {
                const int result = sqlite3_step(shifts->get());
                if (result == SQLITE_DONE) break;
                if (result != SQLITE_ROW) throw failure();
                const auto column = taskColumnFromRaw(text(shifts->get(), 0).value_or(std::string()));
                if (!column) continue;
                changes.shifts.push_back({*column, sqlite3_column_int64(shifts->get(), 1),
                                          sqlite3_column_int64(shifts->get(), 2),
                                          sqlite3_column_int64(shifts->get(), 3)});
            }
        }
        const auto statement = prepare(changedRowsStatement, {std::to_string(since)});
        for (;;) {
            const int result = sqlite3_step(statement->get());
            if (result == SQLITE_DONE) break;
            if (result != SQLITE_ROW) throw failure();
            const std::int64_t row = sqlite3_column_int64(statement->get(), 5);
            if (sqlite3_column_type(statement->get(), 6) == SQLITE_NULL) {
                changes.gone.push_back(row);
                continue;
            }
            try {
                changes.tasks.emplace_back(row, readRow(statement->get()));
            } catch (const TaskStoreError& error) {
                changes.unreadable.push_back(unreadableRow(statement->get(), 5, error));
            }
        }
    }

    void insert(const BoardTask& task)
    {
        run(insertStatement, {task.id.toString(), task.title, std::string(rawValue(task.column)),
                              encodeDueDate(task.dueDate), std::to_string(task.position)});
    }

    // Numbers a lane 0, 1, 2 … in the given order.
    void place(const std::vector<Uuid>& ids, TaskColumn column)
    {
        const std::string stage(rawValue(column));
        for (size_t k = 0; k < ids.size(); ++k) run(placeStatement, {stage, std::to_string(k), ids[k].toString()});
    }

private:
    void open(const fs::path& url, bool privateFile)
    {
        if (const auto folder = url.parent_path(); !folder.empty()) {
            std::error_code error;
            fs::create_directories(folder, error);
            if (error) throw TaskStoreError(TaskStoreError::Kind::fileSystem, error.message());
        }
        // Made owner-only like every data file; an empty file is an empty
        // database to SQLite, and its journals take the file's mode.
        if (privateFile) {
            const int made = ::open(url.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (made >= 0) ::close(made);
        }
        sqlite3* handle = nullptr;
        const int result = sqlite3_open_v2(url.c_str(), &handle, readWriteCreate, nullptr);
        if (result != SQLITE_OK) {
            const std::string message = handle ? sqlite3_errmsg(handle) : cannotOpen;
            sqlite3_close(handle);
            throw TaskStoreError::database(message);
        }
        if (!handle) throw TaskStoreError::database(cannotOpen);
        handle_ = handle;
        sqlite3_busy_handler(handle_, &BoardConnection::waitForLock, &busySince_);
        try {
            run(schemaStatement); // "file is not a database" shows here, not at the open
        } catch (...) {
            const bool notADatabase = sqlite3_errcode(handle_) == SQLITE_NOTADB;
            const std::string message = sqlite3_errmsg(handle_);
            sqlite3_close(handle_);
            handle_ = nullptr;
            if (notADatabase) throw NotADatabase{message};
            throw;
        }
    }

    // The 3 s wait for another connection's lock, looking again every
    // millisecond: SQLite's own waits grow to 100 ms apart, and a commit
    // waiting for readers to finish holds the write lock all that time.
    static int waitForLock(void* since, int count)
    {
        auto& started = *static_cast<std::chrono::steady_clock::time_point*>(since);
        const auto now = std::chrono::steady_clock::now();
        if (count == 0) started = now;
        if (now - started >= std::chrono::milliseconds(busyTimeoutMilliseconds)) return 0;
        ::usleep(1000);
        return 1;
    }

    int userVersion()
    {
        const auto statement = prepare("PRAGMA user_version");
        if (sqlite3_step(statement->get()) != SQLITE_ROW) throw failure();
        return sqlite3_column_int(statement->get(), 0);
    }

    // Brings an older board to the current version once, whoever opens it first.
    void upgrade()
    {
        if (userVersion() >= boardVersion) return;
        run("BEGIN IMMEDIATE");
        try {
            if (userVersion() < boardVersion) {
                for (const char* statement : upgradeStatements) run(statement);
                run(setBoardTokenStatement, {Uuid::random().toString()});
                run(("PRAGMA user_version = " + std::to_string(boardVersion)).c_str());
            }
            run("COMMIT");
        } catch (...) {
            rollback();
            throw;
        }
    }

    static UnreadableTask unreadableRow(sqlite3_stmt* statement, int rowColumn, const TaskStoreError& error)
    {
        return {sqlite3_column_int64(statement, rowColumn), text(statement, 0).value_or(std::string()),
                error.message()};
    }

    // Under a lock beside the file, so that of two processes finding it broken
    // only one moves it, and never a board the other has just started.
    static void setAside(const fs::path& url, const std::string& reason)
    {
        const FileLock lock(url);
        if (!lock) throw TaskStoreError::database(reason);
        if (!stillNotADatabase(url)) return;
        std::error_code error;
        const Date now = Clock::system()->now();
        const auto kept = SetAsideFiles::moveAside(url, now, error);
        if (!kept) throw TaskStoreError::database(reason);
        // A leftover rollback journal belongs to the old file, never to the new board.
        fs::path journal = url;
        journal += "-journal";
        if (fs::exists(journal, error)) {
            fs::path keptJournal = *kept;
            keptJournal += "-journal";
            fs::rename(journal, keptJournal, error);
        }
        SetAsideFiles::report({url, *kept, reason});
    }

    static bool stillNotADatabase(const fs::path& url)
    {
        sqlite3* handle = nullptr;
        bool broken = false;
        if (sqlite3_open_v2(url.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(handle, busyTimeoutMilliseconds);
            broken = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) != SQLITE_OK
                && sqlite3_errcode(handle) == SQLITE_NOTADB;
        }
        sqlite3_close(handle);
        return broken;
    }

    static std::optional<std::string> text(sqlite3_stmt* statement, int column)
    {
        const auto* bytes = sqlite3_column_text(statement, column);
        if (!bytes) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(bytes),
                           static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    }

    static BoardTask readRow(sqlite3_stmt* statement)
    {
        const auto idText = text(statement, 0);
        const auto title = text(statement, 1);
        const auto stage = text(statement, 2);
        const auto id = idText ? Uuid::fromString(*idText) : std::nullopt;
        const auto column = stage ? taskColumnFromRaw(*stage) : std::nullopt;
        if (!id || !title || !column) throw TaskStoreError::invalidData();
        BoardTask task;
        task.id = *id;
        task.title = *title;
        task.column = *column;
        if (const auto due = text(statement, 3)) task.dueDate = decodeDueDate(*due);
        task.position = sqlite3_column_int64(statement, 4);
        return task;
    }

    sqlite3* handle_ = nullptr;
    std::chrono::steady_clock::time_point busySince_;
};

std::atomic<std::int64_t> longestHold{0};

void noteHold(std::chrono::steady_clock::time_point since)
{
    const auto held =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - since).count();
    auto seen = longestHold.load();
    while (held > seen && !longestHold.compare_exchange_weak(seen, held)) {}
}

// Runs `body` inside one immediate transaction and sends the change signal
// after a successful commit, whether or not the body changed a row. The first
// error wins; a failed rollback is not reported. The body reads only the rows
// it needs: the write lock is held by every other writer's wait.
void transaction(const fs::path& url, const std::function<void(BoardConnection&)>& body)
{
    {
        BoardConnection connection(url);
        connection.run("BEGIN IMMEDIATE");
        const auto locked = std::chrono::steady_clock::now();
        try {
            body(connection);
            connection.run(trimChangesStatement);
            connection.run("COMMIT");
        } catch (...) {
            connection.rollback();
            noteHold(locked);
            throw;
        }
        noteHold(locked);
    }
    TaskChangeSignal::post();
}

bool isTrimmedSpace(char32_t c)
{
    // White space and line breaks: the space separators, tab and the line and
    // paragraph breaks.
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Decodes one UTF-8 code point at `at`; malformed bytes count as a non-space.
char32_t codePointAt(std::string_view text, size_t at, size_t& length)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t count = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (count == 0 || at + count > text.size()) {
        length = 1;
        return 0xFFFD;
    }
    char32_t value = count == 1 ? lead : lead & (0x7F >> count);
    for (size_t i = 1; i < count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            length = 1;
            return 0xFFFD;
        }
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    length = count;
    return value;
}

// The title without white space and line breaks at either end; empty is refused.
std::string checkedTitle(std::string_view title)
{
    size_t begin = 0;
    size_t end = 0;
    bool seen = false;
    for (size_t at = 0, length = 0; at < title.size(); at += length) {
        if (isTrimmedSpace(codePointAt(title, at, length))) continue;
        if (!seen) begin = at;
        seen = true;
        end = at + length;
    }
    if (!seen) throw TaskStoreError::emptyTitle();
    return std::string(title.substr(begin, end - begin));
}

std::vector<Uuid> idsIn(const std::vector<BoardTask>& tasks, TaskColumn column, std::optional<Uuid> except = {})
{
    std::vector<Uuid> ids;
    for (const auto& task : tasks)
        if (task.column == column && task.id != except) ids.push_back(task.id);
    return ids;
}

} // namespace

const TaskStore& TaskStore::shared()
{
    static const TaskStore store(SharedSpace::directory() / "tasks.sqlite");
    return store;
}

std::vector<BoardTask> TaskStore::tasks() const
{
    BoardConnection connection(url_);
    return connection.load();
}

TaskBoard TaskStore::board() const
{
    BoardConnection connection(url_);
    auto loaded = connection.loadAll();
    return {std::move(loaded.tasks), std::move(loaded.unreadable)};
}

void TaskStore::removeUnreadable(std::int64_t row) const
{
    transaction(url_, [&](BoardConnection& connection) { connection.run(deleteRowStatement, {std::to_string(row)}); });
}

TaskBoardChanges TaskStore::changesSince(const BoardRevision& since) const
{
    BoardConnection connection(url_);
    // One snapshot for the list of changes and the rows it names.
    connection.run("BEGIN");
    TaskBoardChanges changes;
    try {
        changes.revision.board = connection.textOf(boardTokenStatement).value_or(std::string());
        const auto [first, last] = connection.changeRange();
        changes.revision.change = last.value_or(0);
        const bool listed = !since.board.empty() && since.board == changes.revision.board && since.change >= 0 &&
                            since.change <= changes.revision.change && (!first || since.change >= *first - 1);
        if (!listed) {
            changes.whole = true;
            std::vector<std::int64_t> rows;
            auto loaded = connection.loadAll(false, &rows);
            changes.tasks.reserve(loaded.tasks.size());
            for (size_t i = 0; i < loaded.tasks.size(); ++i)
                changes.tasks.emplace_back(rows[i], std::move(loaded.tasks[i]));
            changes.unreadable = std::move(loaded.unreadable);
        } else if (since.change < changes.revision.change) {
            connection.changedRows(since.change, changes);
        }
    } catch (...) {
        connection.rollback();
        throw;
    }
    connection.rollback();
    return changes;
}

std::int64_t TaskStore::longestWriteHold() { return longestHold.load(); }

BoardTask TaskStore::add(std::string_view title, TaskColumn column, std::optional<CivilDay> dueDate) const
{
    BoardTask task{Uuid::random(), checkedTitle(title), column, dueDate, 0};
    transaction(url_, [&](BoardConnection& connection) {
        const auto lane = connection.laneShape(column);
        task.position = lane.numbered ? lane.count : static_cast<std::int64_t>(idsIn(connection.load(), column).size());
        connection.insert(task);
    });
    return task;
}

void TaskStore::update(const BoardTask& task) const
{
    const std::string title = checkedTitle(task.title);
    transaction(url_, [&](BoardConnection& connection) {
        connection.run(updateStatement, {title, encodeDueDate(task.dueDate), task.id.toString()});
        if (connection.changes() == 0) throw TaskStoreError::missing();
    });
}

namespace {

// Lanes numbered 0, 1, 2 … change by shifting the places between the old and
// the new one; any other lane is numbered afresh from the whole board.
void moveWithin(BoardConnection& connection, const BoardTask& task, TaskColumn to, std::optional<Uuid> before)
{
    const auto source = connection.laneShape(task.column);
    const auto target = to == task.column ? source : connection.laneShape(to);
    std::optional<BoardTask> next;
    if (before) {
        next = connection.find(*before);
        if (next && next->column != to) next.reset();
    }
    if (!source.numbered || !target.numbered) {
        const auto tasks = connection.load();
        auto lane = idsIn(tasks, to, task.id);
        auto index = next ? std::find(lane.begin(), lane.end(), next->id) : lane.end();
        lane.insert(index, task.id);
        connection.place(lane, to);
        if (task.column != to) connection.place(idsIn(tasks, task.column, task.id), task.column);
        return;
    }
    const std::int64_t from = task.position;
    if (to == task.column) {
        // The place it takes once it has left its own.
        std::int64_t place = next ? next->position : source.count;
        if (place > from) --place;
        if (place == from) return;
        if (place < from)
            connection.shift(to, +1, place, from - 1);
        else
            connection.shift(to, -1, from + 1, place);
        connection.setPlace(task.id, to, place);
        return;
    }
    const std::int64_t place = next ? next->position : target.count;
    connection.shift(task.column, -1, from + 1, source.count - 1);
    connection.shift(to, +1, place, target.count - 1);
    connection.setPlace(task.id, to, place);
}

} // namespace

void TaskStore::move(const Uuid& id, TaskColumn to, std::optional<Uuid> before,
                     std::optional<TaskColumn> expected) const
{
    if (before == id) return;
    transaction(url_, [&](BoardConnection& connection) {
        const auto task = connection.find(id);
        if (!task || (expected && *expected != task->column)) return;
        moveWithin(connection, *task, to, before);
    });
}

void TaskStore::advance(const Uuid& id, TaskColumn from) const
{
    move(id, next(from).value_or(TaskColumn::todo), std::nullopt, from);
}

bool TaskStore::remove(const Uuid& id) const
{
    bool removed = false;
    transaction(url_, [&](BoardConnection& connection) {
        const auto task = connection.find(id);
        if (!task) return;
        const auto lane = connection.laneShape(task->column);
        connection.run(deleteStatement, {id.toString()});
        removed = connection.changes() > 0;
        if (lane.numbered)
            connection.shift(task->column, -1, task->position + 1, lane.count - 1);
        else
            connection.place(idsIn(connection.load(), task->column), task->column);
    });
    return removed;
}

void TaskStore::restore(const BoardTask& task) const
{
    checkedTitle(task.title);
    transaction(url_, [&](BoardConnection& connection) {
        if (connection.find(task.id)) return;
        const auto shape = connection.laneShape(task.column);
        if (shape.numbered) {
            const auto index = std::clamp<std::int64_t>(task.position, 0, shape.count);
            connection.shift(task.column, +1, index, shape.count - 1);
            BoardTask placed = task;
            placed.position = index;
            connection.insert(placed);
            return;
        }
        auto lane = idsIn(connection.load(), task.column);
        const auto index = std::clamp<std::int64_t>(task.position, 0, static_cast<std::int64_t>(lane.size()));
        connection.insert(task);
        lane.insert(lane.begin() + index, task.id);
        connection.place(lane, task.column);
    });
}

void TaskStore::importPrivateBoard(const fs::path& from) const
{
    // The older board is only read: a broken one stops the import and stays where it is.
    const auto older = BoardConnection(from, false).load(true);
    transaction(url_, [&](BoardConnection& connection) {
        connection.run(migrationsStatement);
        connection.run(importMarkStatement);
        if (connection.changes() == 0) return; // imported before
        const auto tasks = connection.load();
        std::set<Uuid> stored;
        std::map<TaskColumn, std::int64_t> counts;
        for (const auto& task : tasks) {
            stored.insert(task.id);
            ++counts[task.column];
        }
        for (auto task : older) {
            if (stored.contains(task.id)) continue;
            task.position = counts[task.column]++;
            connection.insert(task);
        }
    });
}

} // namespace tirak
