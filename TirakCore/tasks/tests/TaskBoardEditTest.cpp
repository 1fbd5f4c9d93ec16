/*
 * Runs each edit two ways from the same starting board and demands equal results:
 * TaskBoardEdit::apply changes a vector of tasks already read, while TaskStore does the matching
 * operation in a SQLite file. A table of cases pairs the two as lambdas, and one loop gives each
 * case its own folder, database and six tasks. Both lambdas find their tasks by name in the shared
 * map `t`. Some edit lambdas also put a task there for the write lambda to use, so the edit must
 * be built before the write runs.
 */
#include "TirakCore/tasks/TaskBoardEdit.h"

#include "TirakCore/tasks/TaskStore.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <string>

namespace tirak {
namespace {

// Each edit, worked out on the tasks as read, must give the board the store's
// own operation leaves, and must change nothing the second time.
TEST(TaskBoardEdit, GivesTheBoardTheStoresOperationGives)
{
    // The map is passed as non-const because an edit lambda may add the task it made up, under a
    // key such as "new", for `write` to read back. The two flags stay false unless a case sets
    // them, and they change the board before the edit is built.
    struct Case {
        const char* name;
        std::function<TaskBoardEdit(std::map<std::string, BoardTask>&)> edit;
        std::function<void(const TaskStore&, std::map<std::string, BoardTask>&)> write;
        bool gapped = false; // the lanes' places have gaps and repeats, as an older program may leave them
        bool added = false;  // a task is added once the board has been read
    };
    // Uses at() so that a mistyped name throws instead of inserting a default task, as operator[]
    // would.
    const auto id = [](std::map<std::string, BoardTask>& t, const char* name) { return t.at(name).id; };
    const std::vector<Case> cases = {
        {"move to another lane before a card",
         [&](auto& t) { return TaskBoardEdit::move(id(t, "A"), TaskColumn::inProgress, id(t, "X"), TaskColumn::todo); },
         [&](const TaskStore& s, auto& t) { s.move(id(t, "A"), TaskColumn::inProgress, id(t, "X"), TaskColumn::todo); }},
        {"move up within a lane",
         [&](auto& t) { return TaskBoardEdit::move(id(t, "C"), TaskColumn::todo, id(t, "A"), std::nullopt); },
         [&](const TaskStore& s, auto& t) { s.move(id(t, "C"), TaskColumn::todo, id(t, "A")); }},
        {"move down within a lane to its end",
         [&](auto& t) { return TaskBoardEdit::move(id(t, "A"), TaskColumn::todo, std::nullopt, std::nullopt); },
         [&](const TaskStore& s, auto& t) { s.move(id(t, "A"), TaskColumn::todo); }},
        {"move before a card of another lane goes to the end",
         [&](auto& t) { return TaskBoardEdit::move(id(t, "B"), TaskColumn::done, id(t, "X"), std::nullopt); },
         [&](const TaskStore& s, auto& t) { s.move(id(t, "B"), TaskColumn::done, id(t, "X")); }},
        {"move before itself changes nothing",
         [&](auto& t) { return TaskBoardEdit::move(id(t, "B"), TaskColumn::done, id(t, "B"), std::nullopt); },
         [&](const TaskStore& s, auto& t) { s.move(id(t, "B"), TaskColumn::done, id(t, "B")); }},
        {"a stale lane changes nothing",
         [&](auto& t) { return TaskBoardEdit::advance(id(t, "A"), TaskColumn::done); },
         [&](const TaskStore& s, auto& t) { s.advance(id(t, "A"), TaskColumn::done); }},
        {"advance from done reopens at the end of todo",
         [&](auto& t) { return TaskBoardEdit::advance(id(t, "D"), TaskColumn::done); },
         [&](const TaskStore& s, auto& t) { s.advance(id(t, "D"), TaskColumn::done); }},
        {"delete the middle card",
         [&](auto& t) { return TaskBoardEdit::remove(id(t, "B")); },
         [&](const TaskStore& s, auto& t) { s.remove(id(t, "B")); }},
        {"delete a task that is gone",
         [&](auto&) { return TaskBoardEdit::remove(Uuid::random()); },
         [&](const TaskStore& s, auto&) { s.remove(Uuid::random()); }},
        {"restore past the lane's end puts it last",
         [&](auto& t) { auto gone = t.at("B"); gone.id = Uuid::random(); gone.column = TaskColumn::inProgress;
                        // The fresh id makes this a task the board does not hold; with B's own id
                        // the restore would change nothing. Place 7 lies far past the end of
                        // inProgress, which holds only X, so the task must land right after X.
                        gone.position = 7; t["new"] = gone; return TaskBoardEdit::restore(gone); },
         [&](const TaskStore& s, auto& t) { s.restore(t.at("new")); }},
        {"restore before the lane's start puts it first",
         [&](auto& t) { auto gone = t.at("B"); gone.id = Uuid::random(); gone.position = -3; t["new"] = gone;
                        // Place -3 is below the lane's range, so the task must come out ahead of
                        // A, B and C, and those three move down by one.
                        return TaskBoardEdit::restore(gone); },
         [&](const TaskStore& s, auto& t) { s.restore(t.at("new")); }},
        {"restore of a task still there changes nothing",
         [&](auto& t) { auto moved = t.at("A"); moved.position = 2; return TaskBoardEdit::restore(moved); },
         [&](const TaskStore& s, auto& t) { auto moved = t.at("A"); moved.position = 2; s.restore(moved); }},
        {"update writes the title and due day and keeps the place",
         [&](auto& t) { auto edited = t.at("B"); edited.title = "B renamed"; edited.dueDate = CivilDay::validated(1405, 3, 6);
                        edited.column = TaskColumn::done; edited.position = 0; t["edited"] = edited;
                        return TaskBoardEdit::update(edited); },
         [&](const TaskStore& s, auto& t) { s.update(t.at("edited")); }},
        {"update of a task that is gone changes nothing",
         [&](auto& t) { auto gone = t.at("B"); gone.id = Uuid::random(); gone.title = "gone"; t["gone"] = gone;
                        // Here the two sides differ in manner: the edit passes over the unknown id
                        // quietly, while the store throws. The boards must still match afterwards,
                        // both unchanged.
                        return TaskBoardEdit::update(gone); },
         [&](const TaskStore& s, auto& t) { EXPECT_THROW(s.update(t.at("gone")), TaskStoreError); }},
        {"an added task, put back as the store returned it, stands where the store put it",
         [&](auto& t) { return TaskBoardEdit::restore(t.at("added")); },
         [&](const TaskStore&, auto&) {}, false, true},
        {"move in lanes with gaps numbers them afresh",
         [&](auto& t) { return TaskBoardEdit::move(id(t, "C"), TaskColumn::done, id(t, "E"), std::nullopt); },
         [&](const TaskStore& s, auto& t) { s.move(id(t, "C"), TaskColumn::done, id(t, "E")); }, true},
        {"delete in a lane with gaps numbers it afresh",
         [&](auto& t) { return TaskBoardEdit::remove(id(t, "A")); },
         [&](const TaskStore& s, auto& t) { s.remove(id(t, "A")); }, true},
    };
    // A failed EXPECT lets the later cases run, but the ASSERT on opening the database leaves the
    // whole test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const TaskStore store(dir / "tasks.sqlite");
        std::map<std::string, BoardTask> t;
        for (const auto& [title, column] : std::vector<std::pair<const char*, TaskColumn>>{
                 {"A", TaskColumn::todo}, {"B", TaskColumn::todo}, {"C", TaskColumn::todo},
                 {"X", TaskColumn::inProgress}, {"D", TaskColumn::done}, {"E", TaskColumn::done}})
            t[title] = store.add(title, column, std::nullopt);
        // Writes past the store, whose own operations would not leave such places. The tasks in
        // `t` keep the places add() returned, so gapped cases should use only their ids.
        if (c.gapped) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open((dir / "tasks.sqlite").c_str(), &db), SQLITE_OK);
            sqlite3_exec(db, "UPDATE tasks SET position = position * 3 + 1; UPDATE tasks SET position = 4 "
                             "WHERE title IN ('A','B')", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        // Read after the gaps are made, so that the edit starts from the same uneven places as the
        // store's operation.
        std::vector<BoardTask> shown = store.tasks();
        // Added after the board was read: only the edit shows it.
        if (c.added) t["added"] = store.add("added", TaskColumn::inProgress, std::nullopt);
        const TaskBoardEdit edit = c.edit(t);
        edit.apply(shown);
        c.write(store, t);
        EXPECT_EQ(shown, store.tasks());
        edit.apply(shown);
        EXPECT_EQ(shown, store.tasks()) << "applied twice";
    }
}

} // namespace
} // namespace tirak
