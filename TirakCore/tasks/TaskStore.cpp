#include "TirakCore/tasks/TaskStore.h"

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/storage/SetAsideFiles.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/tasks/DueDateCoding.h"
#include "TirakCore/tasks/TaskChangeSignal.h"

#include <sqlite3.h>

#include <algorithm>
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
    explicit BoardConnection(const fs::path& url, bool setAsideBroken = true)
    {
        try {
            open(url);
        } catch (const NotADatabase& failure) {
            if (!setAsideBroken) throw TaskStoreError::database(failure.message);
            setAside(url, failure.message);
            try {
                open(url);
            } catch (const NotADatabase& again) {
                throw TaskStoreError::database(again.message);
            }
        }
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

    Loaded loadAll(bool strict = false)
    {
        const auto statement = prepare(loadStatement);
        Loaded loaded;
        for (;;) {
            const int result = sqlite3_step(statement->get());
            if (result == SQLITE_DONE) break;
            if (result != SQLITE_ROW) throw failure();
            try {
                loaded.tasks.push_back(readRow(statement->get()));
            } catch (const TaskStoreError& error) {
                if (strict) throw;
                loaded.unreadable.push_back(
                    {sqlite3_column_int64(statement->get(), 5), text(statement->get(), 0).value_or(std::string()),
                     error.message()});
            }
        }
        return loaded;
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
    void open(const fs::path& url)
    {
        if (const auto folder = url.parent_path(); !folder.empty()) {
            std::error_code error;
            fs::create_directories(folder, error);
            if (error) throw TaskStoreError(TaskStoreError::Kind::fileSystem, error.message());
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
        sqlite3_busy_timeout(handle_, busyTimeoutMilliseconds);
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
};

// Runs `body` inside one immediate transaction and sends the change signal
// after a successful commit, whether or not the body changed a row. The first
// error wins; a failed rollback is not reported.
void transaction(const fs::path& url, const std::function<void(BoardConnection&)>& body)
{
    {
        BoardConnection connection(url);
        connection.run("BEGIN IMMEDIATE");
        try {
            body(connection);
            connection.run("COMMIT");
        } catch (...) {
            connection.rollback();
            throw;
        }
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

const BoardTask* find(const std::vector<BoardTask>& tasks, const Uuid& id)
{
    const auto it = std::find_if(tasks.begin(), tasks.end(), [&](const BoardTask& task) { return task.id == id; });
    return it == tasks.end() ? nullptr : &*it;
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

BoardTask TaskStore::add(std::string_view title, TaskColumn column, std::optional<CivilDay> dueDate) const
{
    BoardTask task{Uuid::random(), checkedTitle(title), column, dueDate, 0};
    transaction(url_, [&](BoardConnection& connection) {
        const auto tasks = connection.load();
        task.position = static_cast<std::int64_t>(idsIn(tasks, column).size());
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

void TaskStore::move(const Uuid& id, TaskColumn to, std::optional<Uuid> before,
                     std::optional<TaskColumn> expected) const
{
    if (before == id) return;
    transaction(url_, [&](BoardConnection& connection) {
        const auto tasks = connection.load();
        const BoardTask* task = find(tasks, id);
        if (!task || (expected && *expected != task->column)) return;
        auto target = idsIn(tasks, to, id);
        auto index = before ? std::find(target.begin(), target.end(), *before) : target.end();
        target.insert(index, id);
        connection.place(target, to);
        if (task->column != to) connection.place(idsIn(tasks, task->column, id), task->column);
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
        const auto tasks = connection.load();
        const BoardTask* task = find(tasks, id);
        if (!task) return;
        connection.run(deleteStatement, {id.toString()});
        removed = connection.changes() > 0;
        connection.place(idsIn(tasks, task->column, id), task->column);
    });
    return removed;
}

void TaskStore::restore(const BoardTask& task) const
{
    checkedTitle(task.title);
    transaction(url_, [&](BoardConnection& connection) {
        const auto tasks = connection.load();
        if (find(tasks, task.id)) return;
        auto lane = idsIn(tasks, task.column);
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
