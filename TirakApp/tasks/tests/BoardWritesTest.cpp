// Every board write of the application goes through one queue, in the order
// asked, off the GUI thread when the state writes in the background, and what
// is still queued when the program quits is written before it ends.

#include "TirakApp/shell/QuitOnSignal.h"
#include "TirakApp/tasks/TaskWrites.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/platform/NetworkExecutor.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/ChildProcess.h"

#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <latch>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tirak {
namespace {

using namespace std::chrono_literals;

// The board over a real file whose writes wait until the gate is opened, as
// they wait while another program holds the board's lock. Reads pass.
class GatedTaskBoard final : public testing::WrappedTaskBoard {
public:
    // `pause`: how long each write takes once through the gate.
    explicit GatedTaskBoard(std::filesystem::path file, std::chrono::milliseconds pause = 0ms)
        : WrappedTaskBoard(std::move(file)), pause_(pause)
    {
    }

    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    // The threads the writes ran on, in the order they ran.
    std::vector<Qt::HANDLE> writers() const
    {
        std::lock_guard lock(mutex_);
        return writers_;
    }

    // The threads the reads ran on.
    std::vector<Qt::HANDLE> readers() const
    {
        std::lock_guard lock(mutex_);
        return readers_;
    }

private:
    void beforeRead() const override
    {
        std::lock_guard lock(mutex_);
        readers_.push_back(QThread::currentThreadId());
    }

    void beforeWrite() const override
    {
        {
            std::unique_lock lock(mutex_);
            // Bounded, so that a write made on the GUI thread fails its test instead of hanging it.
            opened_.wait_for(lock, 60s, [this] { return open_; });
            writers_.push_back(QThread::currentThreadId());
        }
        std::this_thread::sleep_for(pause_);
    }

    std::chrono::milliseconds pause_;
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    bool open_ = false;
    mutable std::vector<Qt::HANDLE> writers_;
    mutable std::vector<Qt::HANDLE> readers_;
};

// The application's state over a gated board, writing and reading in the background.
std::unique_ptr<AppState> backgroundState(testing::AppStateFixture& fixture, std::shared_ptr<GatedTaskBoard> board)
{
    return testing::makeFakeAppState(fixture.preferences.get(), std::move(board), fixture.widgets, fixture.clock,
                                     fixture.events, false, false, true);
}

const BoardTask& named(const std::vector<BoardTask>& tasks, const std::string& title)
{
    static const BoardTask none;
    for (const BoardTask& task : tasks)
        if (task.title == title) return task;
    ADD_FAILURE() << "no task " << title;
    return none;
}

bool holds(const std::vector<BoardTask>& tasks, const std::string& title)
{
    return std::any_of(tasks.begin(), tasks.end(), [&](const BoardTask& task) { return task.title == title; });
}

// The edits every quit test queues, on a board of A, B, C, D in todo and E in done.
void queueEdits(AppState& state, const TaskStore& store)
{
    const auto tasks = store.tasks();
    TaskWrites writes(state);
    writes.move(named(tasks, "A").id, TaskColumn::done, named(tasks, "E").id, TaskColumn::todo);
    writes.advance(named(tasks, "B").id, TaskColumn::todo);
    writes.add("Buy bread", TaskColumn::inProgress, std::nullopt);
    writes.remove(named(tasks, "C").id);
    BoardTask renamed = named(tasks, "D");
    renamed.title = "D renamed";
    renamed.dueDate = CivilDay::validated(1405, 3, 6);
    writes.update(renamed);
    // Then moved by the agenda's toggle, behind its own edit.
    writes.move(renamed.id, TaskColumn::done, std::nullopt, TaskColumn::todo);
}

void expectEditsWritten(const std::vector<BoardTask>& tasks)
{
    const auto titles = [&](TaskColumn column) {
        std::vector<std::string> found;
        for (const BoardTask& task : tasks)
            if (task.column == column) found.push_back(task.title);
        return found;
    };
    EXPECT_EQ(titles(TaskColumn::todo), std::vector<std::string>{});
    EXPECT_EQ(titles(TaskColumn::inProgress), (std::vector<std::string>{"B", "Buy bread"}));
    EXPECT_EQ(titles(TaskColumn::done), (std::vector<std::string>{"A", "E", "D renamed"}));
    EXPECT_EQ(named(tasks, "D renamed").dueDate, CivilDay::validated(1405, 3, 6));
}

void fillBoard(const TaskStore& store)
{
    for (const char* title : {"A", "B", "C", "D"}) store.add(title, TaskColumn::todo, std::nullopt);
    store.add("E", TaskColumn::done, std::nullopt);
}

// What runs on when the application quits, besides the board's writes.
struct AtQuit {
    const char* name;
    const char* running; // the child's second argument
    int status;          // the child's exit status
    bool readAskedToStop;
};

// The status of a child that came back from the quit: nothing outlasted its
// bound. One that left at the bound ends with the event loop's status, 0.
constexpr int returnedFromTheQuit = 10;

const AtQuit atQuit[] = {
    {"a network job that outlasts the bound", "network job", 0, false},
    {"a calendar read that ignores its stop", "read ignoring its stop", 0, true},
    {"a calendar read that stops when asked", "read stopping when asked", returnedFromTheQuit, true},
};

// The personal calendars' read, which blocks once it has begun: until its
// stop is asked for, or past any quit when it ignores that. Notes in
// `folder` when the stop is asked for.
std::function<std::optional<std::vector<SharedEvent>>(const testing::FakeEventStore::Read&, std::stop_token)>
blockingRead(std::filesystem::path folder, bool stopsWhenAsked, std::latch& begun)
{
    return [folder = std::move(folder), stopsWhenAsked, &begun](const testing::FakeEventStore::Read&,
                                                                std::stop_token stop) {
        const std::stop_callback asked(stop, [&folder] { std::ofstream(folder / "read asked to stop"); });
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        begun.count_down();
        if (stopsWhenAsked) {
            never.wait(lock, stop, [] { return false; });
            return std::optional<std::vector<SharedEvent>>();
        }
        never.wait_for(lock, 60s, [] { return false; });
        std::_Exit(4); // the quit waited for the read
    };
}

// args: folder of the board and preferences, and what runs on (AtQuit).
// Queues the edits on a board whose writes wait for the event loop to end
// and then take a while each, asks itself to end as a termination signal
// would, and leaves as the application does.
TIRAK_CHILD_ROLE("board-writes-at-quit")
{
    testing::testApplication();
    quitOnTerminationSignals();
    const std::filesystem::path folder(args.at(0));
    const std::string running = args.at(1);
    Preferences preferences(folder / "shared.json");
    auto board = std::make_shared<GatedTaskBoard>(folder / "tasks.sqlite", 250ms);
    auto events = std::make_shared<testing::FakeEventStore>();
    const bool reads = running != "network job";
    std::latch readBegun(reads ? 1 : 0);
    if (reads) {
        events->accessState = CalendarAccess::fullAccess;
        events->calendarList = {PersonalCalendar{"personal", "Personal", {}, folder / "personal.ics"}};
        events->onRead = blockingRead(folder, running == "read stopping when asked", readBegun);
    }
    auto state = testing::makeFakeAppState(
        &preferences, board, std::make_shared<testing::RecordingWidgetReloads>(),
        std::make_shared<ManualAppClock>(dateFromSecondsSince1970(1779868800), TimeZoneID{"Asia/Tehran"}), events,
        false, false, true);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [board] { board->open(); });
    if (!reads) runNetworkJob([] { std::this_thread::sleep_for(30s); });
    readBegun.wait();
    queueEdits(*state, TaskStore(folder / "tasks.sqlite"));
    ::raise(SIGTERM);
    return runUntilQuit(*state) == 0 ? returnedFromTheQuit : 1;
}

class BoardWrites : public ::testing::Test, public testing::AppStateFixture {
protected:
    std::filesystem::path file() const { return folder / "tasks.sqlite"; }
};

// The writes take longer than the quit's bound for the rest, and are all
// written whatever else is still running; a read is asked to stop, and one
// that does not is left behind instead of holding the quit.
TEST_F(BoardWrites, EditsQueuedAtQuitAreAllWritten)
{
    if (!bus.started()) GTEST_SKIP() << bus.error();
    for (const AtQuit& quit : atQuit) {
        SCOPED_TRACE(quit.name);
        const std::filesystem::path home = folder / quit.running;
        std::filesystem::create_directories(home);
        const TaskStore store(home / "tasks.sqlite");
        fillBoard(store);
        auto child = testing::ChildProcess::start("board-writes-at-quit", {home.string(), quit.running});
        EXPECT_EQ(child.wait(), quit.status);
        // A new store on the same file, as the next start reads it.
        expectEditsWritten(TaskStore(home / "tasks.sqlite").tasks());
        EXPECT_EQ(std::filesystem::exists(home / "read asked to stop"), quit.readAskedToStop);
    }
}

TEST_F(BoardWrites, EditsQueuedWhenTheEventLoopEndsAreWrittenInOrder)
{
    const TaskStore store(file());
    fillBoard(store);
    auto board = std::make_shared<GatedTaskBoard>(file());
    state = backgroundState(*this, board);
    queueEdits(*state, store);
    widgets->calls.clear();
    // No turn of the event loop comes any more: finishing alone writes them.
    board->open();
    state->finishTaskWrites();
    expectEditsWritten(TaskStore(file()).tasks());
    EXPECT_EQ(widgets->calls, (std::vector<std::string>{"app.tirak.widget.tasks", "app.tirak.widget.calendar"}))
        << "the widget host still hears of the writes";
}

TEST_F(BoardWrites, EditorSaveQueuedBehindAMoveKeepsBoth)
{
    const TaskStore store(file());
    fillBoard(store);
    auto board = std::make_shared<GatedTaskBoard>(file());
    state = backgroundState(*this, board);
    ASSERT_TRUE(testing::processEventsUntil([&] { return state->tasks().size() == 5; }));
    // The editor was opened on the card while it was still in its first lane.
    BoardTask edited = named(state->tasks(), "A");
    TaskWrites writes(*state);
    writes.move(edited.id, TaskColumn::inProgress, std::nullopt, TaskColumn::todo);
    edited.title = "A with a day";
    edited.dueDate = CivilDay::validated(1405, 4, 1);
    std::vector<std::string> steps;
    writes.update(
        edited, [&] { steps.push_back("close"); }, [&](bool ok) { steps.push_back(ok ? "saved" : "failed"); });

    // Both show at once, while neither is stored yet.
    const BoardTask shown = named(state->tasks(), "A with a day");
    EXPECT_EQ(shown.column, TaskColumn::inProgress);
    EXPECT_EQ(shown.dueDate, edited.dueDate);
    EXPECT_TRUE(steps.empty()) << "the sheet closes once the save is written";
    EXPECT_TRUE(holds(store.tasks(), "A"));

    board->open();
    ASSERT_TRUE(testing::processEventsUntil([&] { return steps.size() == 2; }));
    EXPECT_EQ(steps, (std::vector<std::string>{"close", "saved"}));
    const BoardTask stored = named(store.tasks(), "A with a day");
    EXPECT_EQ(stored.column, TaskColumn::inProgress);
    EXPECT_EQ(stored.dueDate, edited.dueDate);
    ASSERT_TRUE(testing::processEventsUntil([&] { return state->tasks() == store.tasks(); }));
    EXPECT_TRUE(state->error().isEmpty());
}

TEST_F(BoardWrites, EditorSaveQueuedBehindTheUndoOfADeleteFindsTheTask)
{
    const TaskStore store(file());
    fillBoard(store);
    const BoardTask deleted = named(store.tasks(), "B");
    store.remove(deleted.id);
    auto board = std::make_shared<GatedTaskBoard>(file());
    state = backgroundState(*this, board);
    ASSERT_TRUE(testing::processEventsUntil([&] { return state->tasks().size() == 4; }));
    TaskWrites writes(*state);
    writes.restore(deleted);
    // Edited as soon as it is back on the board, before the restore is stored.
    BoardTask edited = named(state->tasks(), "B");
    edited.title = "B again";
    bool saved = false;
    writes.update(edited, {}, [&](bool ok) { saved = ok; });
    board->open();
    ASSERT_TRUE(testing::processEventsUntil([&] { return holds(store.tasks(), "B again"); }));
    EXPECT_TRUE(testing::processEventsUntil([&] { return saved; }));
    EXPECT_TRUE(state->error().isEmpty()) << state->error().toStdString();
}

// A write asked on the GUI thread returns before it is stored, and is stored
// on another thread: a board another program holds locked never holds the GUI.
TEST_F(BoardWrites, NoWriteRunsOnTheGuiThread)
{
    const TaskStore store(file());
    fillBoard(store);
    {
        // A row another version wrote, for the removal of unreadable rows.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE tasks SET stage = 'someday' WHERE title = 'E'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const auto tasks = store.tasks();
    ASSERT_EQ(store.board().unreadable.size(), 1u);
    const std::int64_t unreadable = store.board().unreadable.front().row;

    struct Case {
        const char* name;
        std::function<void(TaskWrites&, TaskWrites::Finished)> write;
    };
    // In this order on the one file: the restore puts back the task deleted before it.
    const std::vector<Case> cases = {
        {"add", [](TaskWrites& w, auto done) { w.add("F", TaskColumn::todo, std::nullopt, {}, done); }},
        {"save", [&](TaskWrites& w, auto done) {
             BoardTask task = named(tasks, "A");
             task.title = "A saved";
             w.update(task, {}, done);
         }},
        {"move", [&](TaskWrites& w, auto done) { w.move(named(tasks, "B").id, TaskColumn::done, {}, {}, done); }},
        {"advance", [&](TaskWrites& w, auto done) { w.advance(named(tasks, "C").id, TaskColumn::todo, done); }},
        {"delete", [&](TaskWrites& w, auto done) { w.remove(named(tasks, "D").id, {}, done); }},
        {"restore", [&](TaskWrites& w, auto done) { w.restore(named(tasks, "D"), done); }},
        {"remove unreadable", [&](TaskWrites& w, auto done) { w.removeUnreadable(unreadable, done); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = std::make_shared<GatedTaskBoard>(file());
        state = backgroundState(*this, board);
        TaskWrites writes(*state);
        std::optional<bool> result;
        c.write(writes, [&](bool ok) { result = ok; });
        EXPECT_FALSE(result) << "returned once written";
        EXPECT_TRUE(board->writers().empty()) << "written before the gate opened";
        board->open();
        ASSERT_TRUE(testing::processEventsUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(*result) << state->error().toStdString();
        ASSERT_EQ(board->writers().size(), 1u);
        EXPECT_NE(board->writers().front(), QThread::currentThreadId());
        state.reset();
        waitForBackgroundWork();
    }
}

// The board read again as the panel opens waits behind a queued write on the
// writes' thread, never on the GUI thread, and then shows what was written.
TEST_F(BoardWrites, AReloadWaitsBehindAQueuedWriteOffTheGuiThread)
{
    const TaskStore store(file());
    fillBoard(store);
    auto board = std::make_shared<GatedTaskBoard>(file());
    state = backgroundState(*this, board);
    ASSERT_TRUE(testing::processEventsUntil([&] { return state->tasks().size() == store.tasks().size(); }));
    const std::size_t readsBefore = board->readers().size();

    std::optional<bool> added;
    TaskWrites(*state).add("queued", TaskColumn::todo, std::nullopt, {}, [&](bool ok) { added = ok; });
    state->reloadTasks();
    EXPECT_EQ(board->readers().size(), readsBefore) << "read before the queued write";
    board->open();
    ASSERT_TRUE(testing::processEventsUntil([&] { return board->readers().size() > readsBefore && added.has_value(); }));
    const auto readers = board->readers();
    for (std::size_t i = readsBefore; i < readers.size(); ++i) EXPECT_NE(readers[i], QThread::currentThreadId());
    EXPECT_TRUE(*added);
    ASSERT_TRUE(testing::processEventsUntil([&] { return state->tasks() == store.tasks(); }));
    state.reset();
    waitForBackgroundWork();
}

} // namespace
} // namespace tirak
