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
    explicit LoggedReloads(std::vector<std::string>& log) : log_(log) {}
    void reloadTimelines(std::string_view kind) override
    {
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

class TaskWritesTest : public ::testing::Test, public testing::AppStateFixture {
protected:
    void SetUp() override
    {
        if (!bus.started()) GTEST_SKIP() << bus.error();
        reloads = std::make_shared<LoggedReloads>(log);
    }

    AppState& makeWithHost()
    {
        AppState::Dependencies dependencies;
        dependencies.preferences = preferences.get();
        dependencies.tasks = board;
        dependencies.widgets = reloads;
        dependencies.clock = clock;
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
        QObject::connect(state.get(), &AppState::tasksChanged, [this] { log.push_back("tasks"); });
        return *state;
    }

    // The host has answered every request it was sent.
    bool hostReceived(const testing::FakeWidgetHost& host, std::size_t count)
    {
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

    const auto added = writes.add("  Call the bank \n", TaskColumn::todo, std::nullopt, [&] { log.push_back("page"); });
    ASSERT_TRUE(added);
    EXPECT_EQ(added->title, "Call the bank");
    EXPECT_EQ(log, (std::vector<std::string>{"page", "tasks", "widget " + boardKind, "widget " + calendarKind}));
    ASSERT_EQ(app.tasks().size(), 1u);
    EXPECT_TRUE(app.error().isEmpty());
    ASSERT_TRUE(hostReceived(host, 2));
    EXPECT_EQ(host.calls, (std::vector<std::string>{boardKind, calendarKind}));

    // Every operation follows the same protocol.
    BoardTask edited = app.tasks().front();
    edited.title = "Call the bank at nine";
    edited.dueDate = CivilDay::validated(1404, 1, 15);
    EXPECT_TRUE(writes.update(edited));
    EXPECT_TRUE(writes.advance(edited.id, TaskColumn::todo));
    EXPECT_EQ(app.tasks().front().column, TaskColumn::inProgress);
    EXPECT_TRUE(writes.remove(edited.id));
    EXPECT_TRUE(app.tasks().empty());
    EXPECT_TRUE(writes.restore(edited));
    EXPECT_EQ(app.tasks().size(), 1u);
    ASSERT_TRUE(hostReceived(host, 10));
    for (std::size_t i = 0; i < host.calls.size(); ++i)
        EXPECT_EQ(host.calls[i], i % 2 == 0 ? boardKind : calendarKind) << i;
}

TEST_F(TaskWritesTest, StaleMoveIsANoOpThatStillReloads)
{
    AppState& app = makeWithHost();
    TaskWrites writes(app);
    const auto task = writes.add("Pay rent", TaskColumn::todo, std::nullopt);
    ASSERT_TRUE(task);
    log.clear();
    EXPECT_TRUE(writes.move(task->id, TaskColumn::done, std::nullopt, TaskColumn::inProgress,
                            [&] { log.push_back("page"); }));
    EXPECT_EQ(app.tasks().front().column, TaskColumn::todo);
    // The list did not change, so it is not announced again; both widget kinds still reload.
    EXPECT_EQ(log, (std::vector<std::string>{"page", "widget " + boardKind, "widget " + calendarKind}));
}

TEST_F(TaskWritesTest, FailureShowsTheMessageReloadsTheListAndNothingElse)
{
    testing::FakeWidgetHost host;
    ASSERT_TRUE(host.registered());
    AppState& app = makeWithHost();
    TaskWrites writes(app);
    // Another program adds a task the state has not seen yet.
    TaskStore(folder / "tasks.sqlite").add("Written elsewhere", TaskColumn::done, std::nullopt);
    log.clear();

    bool pageRan = false;
    EXPECT_FALSE(writes.add(" \n\t", TaskColumn::todo, std::nullopt, [&] { pageRan = true; }));
    EXPECT_FALSE(pageRan);
    EXPECT_EQ(app.error(), "Enter a task title.");
    EXPECT_EQ(log, (std::vector<std::string>{"tasks"})); // reloaded, no widget asked
    ASSERT_EQ(app.tasks().size(), 1u);
    EXPECT_EQ(app.tasks().front().title, "Written elsewhere");

    BoardTask gone = app.tasks().front();
    gone.id = Uuid::random();
    gone.title = "Renamed";
    EXPECT_FALSE(writes.update(gone));
    EXPECT_EQ(app.error(), "This task was removed.");

    QCoreApplication::processEvents();
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(TaskWritesTest, WriteSucceedsWithoutAWidgetHost)
{
    AppState& app = makeWithHost();
    TaskWrites writes(app);
    EXPECT_TRUE(writes.add("Water the plants", TaskColumn::todo, std::nullopt));
    QCoreApplication::processEvents();
    EXPECT_TRUE(app.error().isEmpty());
    EXPECT_EQ(app.tasks().size(), 1u);
}

} // namespace
} // namespace tirak
