/*
 * Exercises the board kept in an SQLite file: ordering within lanes, edits, change tracking,
 * import of an older board, and failures. Tests usually build lanes by title, act through the
 * store, then read the lanes back, which also checks that positions run without gaps. Raw SQL on a
 * separate connection plays a foreign writer or damages rows in ways the store itself would
 * refuse. Such SQL needs the table to exist, so a test either reads through the store first or
 * creates the table itself.
 */
#include "TirakCore/tasks/TaskStore.h"

#include "TirakCore/tasks/TaskBoardMirror.h"

#include "TirakCore/storage/SetAsideFiles.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <thread>

#include <sys/stat.h>

namespace tirak {
namespace {

using Lanes = std::vector<std::vector<std::string>>; // titles of todo, inProgress, done

// Runs raw SQL against a board file, as the other program or an older version might have left it.
void execute(const std::filesystem::path& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    // A fatal assertion here leaves only this helper; the calling test carries on and fails later.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // SQLite leaves the message null on success, and sqlite3_free below accepts null.
    EXPECT_EQ(result, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// Reads the due column past the store, so a test sees the stored text itself. The result is "<no
// row>" for an unknown id, "NULL" for an SQL null, and otherwise the JSON text.
std::string storedDue(const std::filesystem::path& file, const Uuid& id)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT due FROM tasks WHERE id=?", -1, &statement, nullptr);
    const std::string idText = id.toString();
    sqlite3_bind_text(statement, 1, idText.c_str(), -1, SQLITE_TRANSIENT);
    std::string due = "<no row>";
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        // The text belongs to the statement and dies with sqlite3_finalize, so it is copied first.
        due = text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return due;
}

// Gives each test its own board file. `ids` maps a title to the id the store assigned, so titles
// within one test should be distinct.
class TaskStoreTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    // The board folder does not exist yet; the first read has to create it.
    std::filesystem::path file = dir / "board/tasks.sqlite";
    TaskStore store{file};
    std::map<std::string, Uuid> ids;

    // Adds tasks lane by lane, so the board holds exactly `lanes`.
    void build(const Lanes& lanes)
    {
        for (size_t lane = 0; lane < lanes.size(); ++lane)
            for (const auto& title : lanes[lane]) ids[title] = store.add(title, allTaskColumns[lane], {}).id;
    }

    // The board as titles per lane; every lane must be numbered 0, 1, 2 …
    Lanes lanes()
    {
        Lanes result(3);
        for (const auto& task : store.tasks()) {
            auto& lane = result[static_cast<size_t>(task.column)];
            // The number of cards collected so far is the position the next one must have, so a
            // gap, a repeat or a wrong order fails in any test that reads the lanes.
            EXPECT_EQ(task.position, static_cast<std::int64_t>(lane.size())) << task;
            lane.push_back(task.title);
        }
        return result;
    }

    // Finds a task by title, taking the first match. A miss records a failure but returns an empty
    // task, so the test continues.
    BoardTask task(const std::string& title)
    {
        for (const auto& t : store.tasks())
            if (t.title == title) return t;
        ADD_FAILURE() << "no task " << title;
        return {};
    }
};

TEST_F(TaskStoreTest, FirstReadCreatesFolderAndEmptyBoard)
{
    EXPECT_TRUE(store.tasks().empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(TaskStoreTest, AddTrimsTitleAndAppendsToItsLane)
{
    build({{"A", "B"}, {"X"}, {}});
    const auto due = CivilDay::validated(1405, 1, 1);
    // The title is wrapped in plain spaces, a no-break space and a newline, so trimming must cover
    // more than ASCII blanks. A and B hold positions 0 and 1, hence position 2 for the new task.
    const auto added = store.add("  \u00a0Buy milk \n", TaskColumn::todo, due);
    EXPECT_EQ(added.title, "Buy milk");
    EXPECT_EQ(added.position, 2);
    EXPECT_EQ(added.dueDate, due);
    EXPECT_EQ(task("Buy milk"), added);
    EXPECT_EQ(storedDue(file, added.id), R"({"year":1405,"month":1,"day":1})");
    EXPECT_EQ(storedDue(file, ids["A"]), "NULL");
    EXPECT_EQ(store.add("In progress", TaskColumn::inProgress, {}).position, 1);
}

TEST_F(TaskStoreTest, BlankTitlesAreRefusedBeforeAnyWrite)
{
    build({{"A"}, {}, {}});
    // The last title consists solely of Unicode blanks: an ideographic space, a line separator and
    // a no-break space.
    for (const std::string title : {"", "   ", " \n\t\r ", "\u3000\u2028\u00a0"}) {
        try {
            store.add(title, TaskColumn::todo, {});
            ADD_FAILURE() << "accepted \"" << title << '"';
        } catch (const TaskStoreError& error) {
            EXPECT_EQ(error.kind(), TaskStoreError::Kind::emptyTitle);
            EXPECT_STREQ(error.what(), "Enter a task title.");
        }
    }
    auto blank = task("A");
    blank.title = " \n";
    // Changing or restoring a task is held to the same rule as adding one, and the lanes read
    // afterwards prove that the refused calls wrote nothing.
    EXPECT_THROW(store.update(blank), TaskStoreError);
    EXPECT_THROW(store.restore(blank), TaskStoreError);
    EXPECT_EQ(lanes(), (Lanes{{"A"}, {}, {}}));
}

TEST_F(TaskStoreTest, EqualPositionsComeBackInIdOrder)
{
    // This read creates the table that the raw inserts need.
    store.tasks();
    execute(file, "INSERT INTO tasks VALUES ('BBBBBBBB-0000-4000-8000-000000000000','second','todo',NULL,0);"
                  "INSERT INTO tasks VALUES ('AAAAAAAA-0000-4000-8000-000000000000','first','todo',NULL,0);"
                  "INSERT INTO tasks VALUES ('00000000-0000-4000-8000-000000000000','later lane','done',NULL,0);");
    std::vector<std::string> titles;
    for (const auto& t : store.tasks()) titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"first", "second", "later lane"}));
}

// One move and the lanes it should leave. An empty `before` means the end of the lane, and a title
// that was never built stands for an unknown id. `expected` is the lane the caller believes the
// task is in; when it is wrong, the move is ignored.
struct MoveCase {
    const char* name;
    std::string moved;
    TaskColumn to;
    std::optional<std::string> before;
    std::optional<TaskColumn> expected;
    Lanes result;
};

TEST_F(TaskStoreTest, MoveRenumbersTheLanesItTouches)
{
    const Lanes start{{"A", "B", "C"}, {"X", "Y"}, {"D"}};
    const MoveCase cases[] = {
        {"into another lane before a task", "A", TaskColumn::inProgress, "X", {}, {{"B", "C"}, {"A", "X", "Y"}, {"D"}}},
        {"within a lane", "C", TaskColumn::todo, "A", {}, {{"C", "A", "B"}, {"X", "Y"}, {"D"}}},
        {"to the end of a lane", "A", TaskColumn::todo, {}, {}, {{"B", "C", "A"}, {"X", "Y"}, {"D"}}},
        {"before a task of another lane", "A", TaskColumn::inProgress, "B", {}, {{"B", "C"}, {"X", "Y", "A"}, {"D"}}},
        {"before an unknown task", "Y", TaskColumn::done, "nobody", {}, {{"A", "B", "C"}, {"X"}, {"D", "Y"}}},
        {"expected lane matches", "B", TaskColumn::done, "D", TaskColumn::todo, {{"A", "C"}, {"X", "Y"}, {"B", "D"}}},
        {"expected lane is stale", "B", TaskColumn::done, {}, TaskColumn::inProgress, start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir caseDir;
        // Every case gets a fresh file, so the result of one move cannot leak into the next.
        store = TaskStore(caseDir / "tasks.sqlite");
        ids.clear();
        build(start);
        const auto before = c.before ? std::optional(ids.contains(*c.before) ? ids[*c.before] : Uuid::random())
                                     : std::nullopt;
        store.move(ids[c.moved], c.to, before, c.expected);
        EXPECT_EQ(lanes(), c.result);
    }
}

TEST_F(TaskStoreTest, AdvanceCyclesAndIgnoresAStaleLane)
{
    build({{"A"}, {"X"}, {"D", "E"}});
    store.advance(ids["D"], TaskColumn::done);
    EXPECT_EQ(lanes(), (Lanes{{"A", "D"}, {"X"}, {"E"}}));
    store.advance(ids["A"], TaskColumn::todo);
    EXPECT_EQ(lanes(), (Lanes{{"D"}, {"X", "A"}, {"E"}}));
    store.advance(ids["A"], TaskColumn::todo); // a press on a widget that still shows A in todo
    EXPECT_EQ(lanes(), (Lanes{{"D"}, {"X", "A"}, {"E"}}));
}

TEST_F(TaskStoreTest, RemoveClosesTheGap)
{
    build({{"A", "B", "C"}, {}, {}});
    // The result tells whether a row was deleted; a repeated removal and an unknown id both give
    // false and leave the board alone.
    EXPECT_TRUE(store.remove(ids["B"]));
    EXPECT_EQ(lanes(), (Lanes{{"A", "C"}, {}, {}}));
    EXPECT_FALSE(store.remove(ids["B"]));
    EXPECT_FALSE(store.remove(Uuid::random()));
    EXPECT_EQ(lanes(), (Lanes{{"A", "C"}, {}, {}}));
}

TEST_F(TaskStoreTest, RestorePutsATaskBackWithinItsLane)
{
    build({{"A", "B"}, {"X"}, {}});
    // The stored position is clamped to the lane. With A and B present, 7 becomes 2 (the end), -3
    // becomes 0 (the front), and 1 puts R between them.
    const struct {
        std::int64_t position;
        Lanes result;
    } cases[] = {
        {7, {{"A", "B", "R"}, {"X"}, {}}},
        {-3, {{"R", "A", "B"}, {"X"}, {}}},
        {1, {{"A", "R", "B"}, {"X"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const BoardTask removed{Uuid::random(), "R", TaskColumn::todo, CivilDay::validated(1405, 2, 3), c.position};
        store.restore(removed);
        EXPECT_EQ(lanes(), c.result);
        EXPECT_EQ(task("R").dueDate, removed.dueDate);
        // Takes R out again so that the next case starts from A and B.
        store.remove(removed.id);
    }
    // Restoring an id that is still on the board does nothing: neither the new title nor the new
    // lane may overwrite the live task.
    auto existing = task("A");
    existing.title = "changed";
    existing.column = TaskColumn::done;
    store.restore(existing);
    EXPECT_EQ(lanes(), (Lanes{{"A", "B"}, {"X"}, {}}));
}

TEST_F(TaskStoreTest, RestoreKeepsTheTitleAsGiven)
{
    // Unlike add and update, restore does not trim, so an undone removal gives back exactly the
    // task that was removed.
    const BoardTask removed{Uuid::random(), " R ", TaskColumn::done, {}, 0};
    store.restore(removed);
    EXPECT_EQ(store.tasks(), std::vector<BoardTask>{removed});
}

TEST_F(TaskStoreTest, UpdateWritesTitleAndDueDayOnly)
{
    build({{"A", "B"}, {}, {}});
    auto edited = task("B");
    edited.title = " Renamed ";
    edited.dueDate = CivilDay::validated(1403, 12, 30);
    edited.column = TaskColumn::done;
    edited.position = 9;
    store.update(edited);
    EXPECT_EQ(task("Renamed"), (BoardTask{ids["B"], "Renamed", TaskColumn::todo, edited.dueDate, 1}));
}

TEST_F(TaskStoreTest, UpdateOfARemovedTaskFailsAndChangesNothing)
{
    build({{"A"}, {}, {}});
    auto gone = task("A");
    store.remove(gone.id);
    gone.title = "again";
    try {
        store.update(gone);
        FAIL() << "update of a removed task succeeded";
    } catch (const TaskStoreError& error) {
        // The error kind lets a caller tell a task removed elsewhere from a database failure.
        EXPECT_EQ(error.kind(), TaskStoreError::Kind::missing);
        EXPECT_STREQ(error.what(), "This task was removed.");
    }
    EXPECT_TRUE(store.tasks().empty());
}

// One bad row must not cost the user the whole board: the rest loads and
// works, the row is reported and can be deleted.
TEST_F(TaskStoreTest, UnreadableRowsAreReportedAndTheRestOfTheBoardWorks)
{
    // Each `row` is pasted into an INSERT as it stands. The case without an id works because
    // SQLite allows NULL in a TEXT primary key, and such a row is reported with an empty id.
    const struct {
        const char* name;
        const char* row;
        const char* id;
        const char* reason;
    } cases[] = {
        {"unknown stage", "('CCCCCCCC-0000-4000-8000-000000000000','t','doing',NULL,0)",
         "CCCCCCCC-0000-4000-8000-000000000000", "A stored task could not be read."},
        {"stage in other case", "('CCCCCCCC-0000-4000-8000-000000000000','t','Done',NULL,0)",
         "CCCCCCCC-0000-4000-8000-000000000000", "A stored task could not be read."},
        {"id not a UUID", "('not-a-uuid','t','todo',NULL,0)", "not-a-uuid", "A stored task could not be read."},
        {"no id", "(NULL,'t','todo',NULL,0)", "", "A stored task could not be read."},
        {"day Esfand 1404 lacks", R"(('CCCCCCCC-0000-4000-8000-000000000000','t','todo','{"year":1404,"month":12,"day":30}',0))",
         "CCCCCCCC-0000-4000-8000-000000000000", "Invalid Persian civil date."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir caseDir;
        TaskStore board(caseDir / "tasks.sqlite");
        const auto fine = board.add("fine", TaskColumn::todo, {});
        execute(board.url(), std::string("INSERT INTO tasks VALUES ") + c.row);

        EXPECT_EQ(board.tasks(), std::vector<BoardTask>{fine});
        const auto loaded = board.board();
        EXPECT_EQ(loaded.tasks, std::vector<BoardTask>{fine});
        ASSERT_EQ(loaded.unreadable.size(), 1u);
        EXPECT_EQ(loaded.unreadable.front().id, c.id);
        EXPECT_EQ(loaded.unreadable.front().reason, c.reason);

        const auto more = board.add("more", TaskColumn::todo, {});
        // The bad row also claims position 0 but is not counted, so the second readable card gets
        // 1 and not 2.
        EXPECT_EQ(more.position, 1);
        board.advance(fine.id, TaskColumn::todo);
        EXPECT_EQ(board.tasks().size(), 2u);

        // Deletion goes by the reported row handle, not by id, since the id may be missing or
        // malformed.
        board.removeUnreadable(loaded.unreadable.front().row);
        const auto after = board.board();
        EXPECT_TRUE(after.unreadable.empty());
        EXPECT_EQ(after.tasks.size(), 2u) << "only the unreadable row went";
    }
}

TEST_F(TaskStoreTest, ChangesSinceNameOnlyTheRowsAWriteTouched)
{
    build({{"A", "B", "C"}, {"X"}, {"D"}});
    // An empty revision means the reader has seen nothing, so the whole board comes back, along
    // with a revision to ask from next time.
    const auto first = store.changesSince({});
    EXPECT_TRUE(first.whole);
    EXPECT_EQ(first.tasks.size(), 5u);
    EXPECT_TRUE(store.changesSince(first.revision).empty()) << "nothing changed since";

    // Another process's store over the same file.
    TaskStore other(file);
    auto renamed = task("X");
    renamed.title = "renamed";
    other.update(renamed);
    // The edit came through another store object, so the revision must live in the file and not in
    // the memory of either store.
    const auto edit = store.changesSince(first.revision);
    EXPECT_FALSE(edit.whole);
    ASSERT_EQ(edit.tasks.size(), 1u);
    EXPECT_EQ(edit.tasks.front().second, renamed);
    EXPECT_TRUE(edit.gone.empty());

    other.advance(ids["C"], TaskColumn::todo);
    const auto advanced = store.changesSince(edit.revision);
    ASSERT_EQ(advanced.tasks.size(), 1u) << "the last card of a lane moves alone";
    EXPECT_EQ(advanced.tasks.front().second.column, TaskColumn::inProgress);
    EXPECT_EQ(advanced.tasks.front().second.position, 1);

    // D is alone in done, so its removal shifts nothing and leaves one entry under `gone`.
    other.remove(ids["D"]);
    const auto removed = store.changesSince(advanced.revision);
    EXPECT_TRUE(removed.tasks.empty());
    EXPECT_EQ(removed.gone.size(), 1u);
    EXPECT_FALSE(removed.whole);
}

// When a card leaves or enters the middle of a lane, the cards behind it are reported as a shift
// and not as separate rows. A mirror that applies these changes step by step must end up equal to
// a fresh read of the board.
TEST_F(TaskStoreTest, ANeighboursPlacesMoveAsOneShiftThatAReaderCanFollow)
{
    build({{"A", "B", "C", "D", "E"}, {"X", "Y"}, {"F", "G"}});
    TaskBoardMirror mirror;
    mirror.apply(store.changesSince({}));
    const struct {
        const char* name;
        std::function<void()> write;
        std::size_t rows;
    } cases[] = {
        {"advance the first card", [&] { store.advance(ids["A"], TaskColumn::todo); }, 1},
        {"move before a card of another lane", [&] { store.move(ids["B"], TaskColumn::done, ids["F"]); }, 1},
        {"move up within a lane", [&] { store.move(ids["E"], TaskColumn::todo, ids["C"]); }, 1},
        {"delete the first card", [&] { store.remove(ids["C"]); }, 1},
        {"restore it", [&] { store.restore(BoardTask{ids["C"], "C", TaskColumn::todo, {}, 0}); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        // Asks from the mirror's own revision, so each round carries just the write made above.
        auto changes = store.changesSince(mirror.revision());
        EXPECT_FALSE(changes.whole);
        EXPECT_EQ(changes.tasks.size() + changes.gone.size(), c.rows) << "the neighbours are not listed row by row";
        EXPECT_FALSE(changes.shifts.empty());
        // The changes are moved into the mirror here, so the checks on them have to come first.
        EXPECT_TRUE(mirror.apply(std::move(changes)));
        EXPECT_EQ(mirror.board(), store.board());
    }
}

// A list of differences makes sense only for a revision this file has reached. For anything else
// the reader must get the whole board, or it would mix cards of two boards or miss changes.
TEST_F(TaskStoreTest, ChangesSinceReadTheWholeBoardOfAnotherFileOrAnUnknownRevision)
{
    build({{"A"}, {}, {}});
    testing::TempDir otherDir;
    TaskStore other(otherDir / "tasks.sqlite");
    other.add("elsewhere", TaskColumn::done, {});
    const auto there = other.changesSince({});
    const struct {
        const char* name;
        BoardRevision since;
    } cases[] = {
        {"never read", {}},
        {"another board file", there.revision},
        {"a change not made yet", {store.changesSince({}).revision.board, 1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto changes = store.changesSince(c.since);
        EXPECT_TRUE(changes.whole);
        ASSERT_EQ(changes.tasks.size(), 1u);
        EXPECT_EQ(changes.tasks.front().second.title, "A");
    }
}

TEST_F(TaskStoreTest, AnOlderBoardOpensAndItsOlderWritersChangesAreSeen)
{
    // The store has not touched the disk yet, so the folder is made by hand for the raw SQL that
    // follows.
    std::filesystem::create_directories(file.parent_path());
    execute(file, "CREATE TABLE tasks (id TEXT PRIMARY KEY, title TEXT NOT NULL, stage TEXT NOT NULL, due TEXT, "
                  "position INTEGER NOT NULL);"
                  "INSERT INTO tasks VALUES ('AAAAAAAA-0000-4000-8000-000000000000','kept','todo',NULL,0);");
    // The first read through the store must keep the old row and start recording changes,
    // including those of writers that bypass the store.
    const auto first = store.changesSince({});
    ASSERT_EQ(first.tasks.size(), 1u);
    EXPECT_EQ(first.tasks.front().second.title, "kept");
    // A program that knows nothing of the change list writes with plain SQL.
    execute(file, "INSERT INTO tasks VALUES ('BBBBBBBB-0000-4000-8000-000000000000','plain','done',NULL,0);"
                  "UPDATE tasks SET title='kept too' WHERE title='kept';");
    const auto changes = store.changesSince(first.revision);
    EXPECT_FALSE(changes.whole);
    // One row was inserted and one retitled; both must be listed although neither went through the
    // store.
    EXPECT_EQ(changes.tasks.size(), 2u);
    EXPECT_EQ(lanes(), (Lanes{{"kept too"}, {}, {"plain"}}));
}

TEST_F(TaskStoreTest, WritesRenumberALaneThatHasGapsOrRepeats)
{
    store.tasks();
    execute(file, "INSERT INTO tasks VALUES ('BBBBBBBB-0000-4000-8000-000000000000','B','todo',NULL,4);"
                  "INSERT INTO tasks VALUES ('AAAAAAAA-0000-4000-8000-000000000000','A','todo',NULL,4);"
                  "INSERT INTO tasks VALUES ('CCCCCCCC-0000-4000-8000-000000000000','C','todo',NULL,9);");
    const auto a = *Uuid::fromString("AAAAAAAA-0000-4000-8000-000000000000");
    // A and B tie at position 4 and sort by id, so the lane reads A, B, C. Moving A to the end
    // gives B, C, A, renumbered 0 to 2.
    store.move(a, TaskColumn::todo, std::nullopt);
    EXPECT_EQ(lanes(), (Lanes{{"B", "C", "A"}, {}, {}}));
    const auto added = store.add("D", TaskColumn::todo, {});
    // The new card gets 3, the length of the repaired lane, and not a number following the old 9.
    EXPECT_EQ(added.position, 3);
}

TEST_F(TaskStoreTest, TheBoardFileIsMadeForItsOwnerOnly)
{
    // With this mask an ordinary new file would be readable by everyone (0644), so the owner-only
    // mode has to come from the store. The mask belongs to the whole process and is put back
    // before the assertions.
    const mode_t before = ::umask(022);
    store.tasks();
    ::umask(before);
    const auto permissions = std::filesystem::status(file).permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A write must not widen the permissions again.
    store.add("A", TaskColumn::todo, {});
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(TaskStoreTest, ImportAppendsOnceAndSkipsKnownTasks)
{
    build({{"A"}, {"X"}, {}});
    TaskStore older(dir / "older/tasks.sqlite");
    const auto shared = older.add("shared already", TaskColumn::todo, {});
    older.add("old 1", TaskColumn::todo, CivilDay::validated(1402, 5, 6));
    older.add("old 2", TaskColumn::todo, {});
    older.add("old done", TaskColumn::done, {});
    // Puts the same id into the current board behind A, so the import meets a task it already has
    // and must skip it.
    auto sharedHere = shared;
    sharedHere.position = 1;
    store.restore(sharedHere);

    store.importPrivateBoard(older.url());
    // Imported cards go behind the existing ones of their lane and keep their order: A and the
    // shared task stay at 0 and 1, the old ones take 2 and 3.
    EXPECT_EQ(lanes(), (Lanes{{"A", "shared already", "old 1", "old 2"}, {"X"}, {"old done"}}));
    EXPECT_EQ(task("old 1").dueDate, CivilDay::validated(1402, 5, 6));

    older.add("added later", TaskColumn::inProgress, {});
    // The first run left a marker, so a task added to the older board afterwards is not picked up.
    store.importPrivateBoard(older.url());
    EXPECT_EQ(lanes(), (Lanes{{"A", "shared already", "old 1", "old 2"}, {"X"}, {"old done"}}));
}

TEST_F(TaskStoreTest, ImportOfAMissingFileRunsOnceWithNothingToTake)
{
    build({{"A"}, {}, {}});
    // Finding no file still counts as a finished import, so a board that appears at that path
    // later is ignored.
    store.importPrivateBoard(dir / "nowhere/tasks.sqlite");
    TaskStore older(dir / "nowhere/tasks.sqlite");
    older.add("too late", TaskColumn::todo, {});
    store.importPrivateBoard(older.url());
    EXPECT_EQ(lanes(), (Lanes{{"A"}, {}, {}}));
}

TEST_F(TaskStoreTest, BrokenOlderBoardStopsTheImportBeforeAnyWrite)
{
    build({{"A"}, {}, {}});
    TaskStore older(dir / "older/tasks.sqlite");
    older.add("old", TaskColumn::todo, {});
    execute(older.url(), "UPDATE tasks SET stage='archived'");
    // A normal read skips a bad row and reports it, but the import refuses the whole older board,
    // as it runs once and a skipped task would be left behind for good.
    EXPECT_THROW(store.importPrivateBoard(older.url()), TaskStoreError);
    execute(older.url(), "UPDATE tasks SET stage='todo'");
    // This works only because the failed attempt left no marker behind.
    store.importPrivateBoard(older.url());
    EXPECT_EQ(lanes(), (Lanes{{"A", "old"}, {}, {}}));
}

TEST_F(TaskStoreTest, FailedImportInsertRollsBackTheMarker)
{
    build({{"A"}, {}, {}});
    TaskStore older(dir / "older/tasks.sqlite");
    older.add("old", TaskColumn::todo, {});
    // A trigger stands in for a failing disk: the first insert of the import fails.
    execute(file, "CREATE TRIGGER refuse BEFORE INSERT ON tasks WHEN NEW.title='old' "
                  "BEGIN SELECT RAISE(ABORT,'disk says no'); END;");
    try {
        store.importPrivateBoard(older.url());
        FAIL() << "import succeeded";
    } catch (const TaskStoreError& error) {
        EXPECT_EQ(error.kind(), TaskStoreError::Kind::database);
        EXPECT_STREQ(error.what(), "disk says no");
    }
    // With the trigger gone the import must succeed, which proves that the marker was written in
    // the same transaction as the tasks and rolled back with them.
    execute(file, "DROP TRIGGER refuse");
    store.importPrivateBoard(older.url());
    EXPECT_EQ(lanes(), (Lanes{{"A", "old"}, {}, {}}));
}

TEST_F(TaskStoreTest, UnopenableLocationsReportTheirCause)
{
    testing::writeFile(dir / "plain", "a file where a folder should be");
    try {
        // The parent path is a plain file, so the failure lies in preparing the folder and is
        // reported as a file system error. Below, the parent is fine but the path itself is a
        // folder, so the error comes from SQLite.
        TaskStore(dir / "plain/tasks.sqlite").tasks();
        FAIL() << "opened a board inside a file";
    } catch (const TaskStoreError& error) {
        EXPECT_EQ(error.kind(), TaskStoreError::Kind::fileSystem);
    }
    std::filesystem::create_directories(dir / "folder.sqlite");
    try {
        TaskStore(dir / "folder.sqlite").tasks();
        FAIL() << "opened a folder as a board";
    } catch (const TaskStoreError& error) {
        EXPECT_EQ(error.kind(), TaskStoreError::Kind::database);
        EXPECT_FALSE(error.message().empty());
    }
}

// Left in place, such a file would keep every operation failing for good.
TEST_F(TaskStoreTest, AFileThatIsNotADatabaseIsMovedAsideAndANewBoardStarts)
{
    const auto garbage = dir / "garbage.sqlite";
    // These bytes lack the SQLite file header, so the library rejects the file as not a database.
    testing::writeFile(garbage, std::string(4096, 'x'));
    TaskStore board(garbage);
    EXPECT_TRUE(board.tasks().empty());
    board.add("new", TaskColumn::todo, {});
    EXPECT_EQ(board.tasks().size(), 1u);

    const auto kept = testing::copiesSetAside(garbage);
    ASSERT_EQ(kept.size(), 1u);
    // The copy stays in the same folder with its bytes unchanged, so the user can still get at the
    // old content.
    EXPECT_EQ(kept.front().parent_path(), dir.path());
    EXPECT_EQ(testing::readFile(kept.front()), std::string(4096, 'x'));
}

TEST_F(TaskStoreTest, AWriterWaitsForTheLockThenGivesUp)
{
    build({{"A"}, {}, {}});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Takes the write lock at once without changing anything, so the store is blocked by the lock
    // alone.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        store.add("B", TaskColumn::todo, {});
        ADD_FAILURE() << "wrote while another connection held the lock";
    } catch (const TaskStoreError& error) {
        EXPECT_EQ(error.kind(), TaskStoreError::Kind::database);
        EXPECT_STREQ(error.what(), "database is locked");
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The refused card must not turn up once the lock is released.
    EXPECT_EQ(lanes(), (Lanes{{"A"}, {}, {}}));
}

} // namespace
} // namespace tirak
