// The task write protocol against a real board in a temporary folder, with a
// widget host on a private session bus that records the reloads it is asked for.

#include "TirakApp/tasks/TaskWrites.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/widgetkit/TirakWidgetKind.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Forwards to the real D-Bus reloads and notes each request in the shared log.
class LoggedReloads final : public WidgetReloads {
public:
    // Holds a reference, so widget requests land in the same vector as the test's own entries and
    // their relative order can be compared.
    explicit LoggedReloads(std::vector<std::string>& log) : log_(log) {}
    void reloadTimelines(std::string_view kind) override
    {
        // Logged before forwarding, so the request is on record whether or not a host is there to
        // receive it.
        log_.push_back("widget " + std::string(kind));
        host_.reloadTimelines(kind);
    }
    void reloadAllTimelines() override
    {
        log_.push_back("widget *");
        host_.reloadAllTimelines();
    }

private:
    std::vector<std::string>& log_;
    WidgetHostReloads host_;
};

// Each test drives TaskWrites on an AppState whose steps append to one log: page callbacks, the
// tasksChanged signal, widget requests and the final result. Comparing that vector checks the
// order of the steps, not just that they happened.
class TaskWritesTest : public ::testing::Test, public testing::AppStateFixture {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so no test here tries to reach a
        // host without a bus.
        if (!bus.started()) GTEST_SKIP() << bus.error();
        reloads = std::make_shared<LoggedReloads>(log);
    }

    // The fixture's make() accepts only the recording reloads, so the dependencies are put
    // together here to pass in the logging ones. The result lives in the fixture's state member,
    // and a second call would replace it.
    AppState& makeWithHost()
    {
        AppState::Dependencies dependencies;
        dependencies.preferences = preferences.get();
        dependencies.tasks = board;
        dependencies.widgets = reloads;
        dependencies.clock = clock;
        // With following off, a "tasks" entry comes from the write under test and not from a
        // change signal on the bus.
        dependencies.followTaskChanges = false;
        PriceModel::Dependencies prices;
        prices.crypto = std::make_shared<testing::FakeCrypto>();
        prices.rates = std::make_shared<testing::FakeRates>();
        dependencies.prices = new PriceModel(std::move(prices));
        PersonalCalendars::Dependencies calendars;
        calendars.store = events;
        calendars.preferences = preferences.get();
        calendars.clock = clock;
        dependencies.calendars = new PersonalCalendars(std::move(calendars));
        state = std::make_unique<AppState>(std::move(dependencies));
        // Connected once the constructor has returned, so anything emitted while the state is
        // being built stays out of the log.
        QObject::connect(state.get(), &AppState::tasksChanged, [this] { log.push_back("tasks"); });
        return *state;
    }

    // The host has answered every request it was sent.
    bool hostReceived(const testing::FakeWidgetHost& host, std::size_t count)
    {
        // The fake host sits in this same process and gets its calls through the event loop, so
        // events must run while waiting. The test is "at least", so callers compare the exact list
        // afterwards.
        return testing::processEventsUntil([&] { return host.calls.size() >= count; });
    }

    std::vector<std::string> log;
    std::shared_ptr<LoggedReloads> reloads;
    const std::string boardKind{TirakWidgetKind::board};
    const std::string calendarKind{TirakWidgetKind::calendar};
};

TEST_F(TaskWritesTest, SuccessRunsThePageStepsThenTheReloadThenBothWidgetKinds)
{
    testing::FakeWidgetHost host;
    ASSERT_TRUE(host.registered());
    AppState& app = makeWithHost();
    TaskWrites writes(app);

    std::optional<BoardTask> added;
    writes.add(
        "  Call the bank \n", TaskColumn::todo, std::nullopt,
        [&](const BoardTask& task) {
            added = task;
            log.push_back("page");
        },
        [&](bool ok) { log.push_back(ok ? "finished" : "failed"); });
    // No events have been processed yet, so this also shows that the write and its callbacks
    // finish before add() returns.
    ASSERT_TRUE(added);
    EXPECT_EQ(added->title, "Call the bank");
    // The page step comes before the list reload, and the result is reported last, after both
    // widget kinds were requested.
    EXPECT_EQ(log, (std::vector<std::string>{"page", "tasks", "widget " + boardKind, "widget " + calendarKind,
                                             "finished"}));
    ASSERT_EQ(app.tasks().size(), 1u);
    EXPECT_EQ(app.tasks().front(), *added);
    EXPECT_TRUE(app.error().isEmpty());
    ASSERT_TRUE(hostReceived(host, 2));
    EXPECT_EQ(host.calls, (std::vector<std::string>{boardKind, calendarKind}));

    // Every operation follows the same protocol.
    int succeeded = 0;
    // Captures the counter by reference, so copies of this callback handed to several writes all
    // add to the same total.
    const auto count = [&](bool ok) { succeeded += ok ? 1 : 0; };
    BoardTask edited = app.tasks().front();
    edited.title = "Call the bank at nine";
    edited.dueDate = CivilDay::validated(1404, 1, 15);
    writes.update(edited, {}, count);
    EXPECT_EQ(app.tasks().front().title, "Call the bank at nine");
    writes.advance(edited.id, TaskColumn::todo, count);
    EXPECT_EQ(app.tasks().front().column, TaskColumn::inProgress);
    bool removed = false;
    writes.remove(edited.id, [&](bool gone) { removed = gone; }, count);
    EXPECT_TRUE(removed);
    EXPECT_TRUE(app.tasks().empty());
    writes.restore(edited, count);
    EXPECT_EQ(app.tasks().size(), 1u);
    // The four are update, advance, remove and restore; the earlier add had its own callback.
    EXPECT_EQ(succeeded, 4);
    // Five writes with two requests each make 10, and the host's list was not cleared after the
    // first two.
    ASSERT_TRUE(hostReceived(host, 10));
    // Each write asks for the board first, so board requests sit at even positions and calendar
    // requests at odd ones.
    for (std::size_t i = 0; i < host.calls.size(); ++i)
        EXPECT_EQ(host.calls[i], i % 2 == 0 ? boardKind : calendarKind) << i;
}

TEST_F(TaskWritesTest, StaleMoveIsANoOpThatStillReloads)
{
    AppState& app = makeWithHost();
    TaskWrites writes(app);
    std::optional<BoardTask> task;
    writes.add("Pay rent", TaskColumn::todo, std::nullopt, [&](const BoardTask& added) { task = added; });
    ASSERT_TRUE(task);
    // Drops the entries of the setup write, leaving only what the move causes.
    log.clear();
    writes.move(task->id, TaskColumn::done, std::nullopt, TaskColumn::inProgress,
                [&](bool ok) { log.push_back(ok ? "finished" : "failed"); });
    EXPECT_EQ(app.tasks().front().column, TaskColumn::todo);
    EXPECT_EQ(board->tasks().front().column, TaskColumn::todo);
    EXPECT_TRUE(app.error().isEmpty());
    // Both widget kinds still reload.
    const std::vector<std::string> last = {"widget " + boardKind, "widget " + calendarKind, "finished"};
    ASSERT_GE(log.size(), last.size());
    // Only the last three entries are compared, so a "tasks" entry before them is allowed but not
    // required.
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()), last);
}

TEST_F(TaskWritesTest, FailureShowsTheMessageReloadsTheListAndNothingElse)
{
    // The host is present so that its empty call list at the end means no request was sent, not
    // that nobody was listening.
    testing::FakeWidgetHost host;
    ASSERT_TRUE(host.registered());
    AppState& app = makeWithHost();
    TaskWrites writes(app);
    // Another program adds a task the state has not seen yet.
    TaskStore(folder / "tasks.sqlite").add("Written elsewhere", TaskColumn::done, std::nullopt);
    log.clear();

    bool pageRan = false;
    // Starts empty, so a callback that was not run differs from one that reported false.
    std::optional<bool> result;
    // The title is only whitespace and is refused, so the page step must not run although the
    // final callback does.
    writes.add(" \n\t", TaskColumn::todo, std::nullopt, [&](const BoardTask&) { pageRan = true; },
               [&](bool ok) { result = ok; });
    EXPECT_FALSE(pageRan);
    EXPECT_EQ(result, false);
    EXPECT_EQ(app.error(), "Enter a task title.");
    EXPECT_EQ(log, (std::vector<std::string>{"tasks"})); // reloaded, no widget asked
    // The task written by the other program appears, which shows that a failed write still reloads
    // the list from the file.
    ASSERT_EQ(app.tasks().size(), 1u);
    EXPECT_EQ(app.tasks().front().title, "Written elsewhere");

    // A save shown at once is taken back.
    BoardTask gone = app.tasks().front();
    // A fresh id matches no row in the file, so the update meets a task that does not exist there.
    gone.id = Uuid::random();
    gone.title = "Renamed";
    writes.update(gone, [&] { pageRan = true; }, [&](bool ok) { result = ok; });
    EXPECT_FALSE(pageRan);
    EXPECT_EQ(result, false);
    EXPECT_EQ(app.error(), "This task was removed.");
    ASSERT_EQ(app.tasks().size(), 1u);
    EXPECT_EQ(app.tasks().front().title, "Written elsewhere");

    // Lets queued bus messages be delivered first, so a request sent by mistake would show up in
    // the check below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.calls.empty());
}

// No FakeWidgetHost is created, so the reload requests have no receiver. The write must still
// report success, and the error must stay empty even after events have run.
TEST_F(TaskWritesTest, WriteSucceedsWithoutAWidgetHost)
{
    AppState& app = makeWithHost();
    TaskWrites writes(app);
    bool added = false;
    writes.add("Water the plants", TaskColumn::todo, std::nullopt, {}, [&](bool ok) { added = ok; });
    EXPECT_TRUE(added);
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.error().isEmpty());
    EXPECT_EQ(app.tasks().size(), 1u);
}

} // namespace
} // namespace tirak
