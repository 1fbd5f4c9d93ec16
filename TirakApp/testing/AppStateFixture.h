#pragma once

// An AppState over fakes and a temporary folder, for the tests of TirakApp.

#include "TirakApp/state/MainThread.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/testing/AppFakes.h"
#include "TirakApp/testing/StandInDependencies.h"
#include "TirakCore/testing/TempDir.h"

#include <QThreadPool>

#include <memory>

namespace tirak::testing {

// The board over a real file, with a step of the test's own before each
// read and each write.
class WrappedTaskBoard : public TaskBoardStore {
public:
    explicit WrappedTaskBoard(std::filesystem::path file) : board_(TaskStore(std::move(file))) {}

    std::vector<BoardTask> tasks() const override
    {
        beforeRead();
        return board_.tasks();
    }
    TaskBoard board() const override
    {
        beforeRead();
        return board_.board();
    }
    TaskBoardChanges changesSince(const BoardRevision& since) const override
    {
        beforeRead();
        return board_.changesSince(since);
    }
    BoardTask add(std::string_view title, TaskColumn column, std::optional<CivilDay> dueDate) const override
    {
        beforeWrite();
        return board_.add(title, column, dueDate);
    }
    void update(const BoardTask& task) const override
    {
        beforeWrite();
        board_.update(task);
    }
    void move(const Uuid& id, TaskColumn to, std::optional<Uuid> before,
              std::optional<TaskColumn> expected) const override
    {
        beforeWrite();
        board_.move(id, to, before, expected);
    }
    void advance(const Uuid& id, TaskColumn from) const override
    {
        beforeWrite();
        board_.advance(id, from);
    }
    bool remove(const Uuid& id) const override
    {
        beforeWrite();
        return board_.remove(id);
    }
    void restore(const BoardTask& task) const override
    {
        beforeWrite();
        board_.restore(task);
    }
    void removeUnreadable(std::int64_t row) const override
    {
        beforeWrite();
        board_.removeUnreadable(row);
    }

protected:
    virtual void beforeRead() const {}
    virtual void beforeWrite() const {}

private:
    SqliteTaskBoard board_;
};

// A board that can be told to fail every read, as a broken database does.
class SwitchableTaskBoard final : public WrappedTaskBoard {
public:
    using WrappedTaskBoard::WrappedTaskBoard;

    TaskBoardChanges changesSince(const BoardRevision& since) const override
    {
        auto changes = WrappedTaskBoard::changesSince(since);
        if (changes.whole) ++wholeReads;
        return changes;
    }

    std::optional<std::string> failure;
    mutable int reads = 0;
    // Reads that brought the whole board rather than what changed.
    mutable int wholeReads = 0;

private:
    void beforeRead() const override
    {
        ++reads;
        if (failure) throw TaskStoreError::database(*failure);
    }
};

// An AppState whose prices come from fakes and whose board, preferences,
// reloads, clock and calendars are the given ones.
inline std::unique_ptr<AppState> makeFakeAppState(Preferences* preferences, std::shared_ptr<TaskBoardStore> board,
                                                  std::shared_ptr<RecordingWidgetReloads> widgets,
                                                  std::shared_ptr<ManualAppClock> clock,
                                                  std::shared_ptr<FakeEventStore> events,
                                                  bool followTaskChanges = false, bool legacyWidgets = false,
                                                  bool tasksInBackground = false)
{
    StandIns parts;
    parts.preferences = preferences;
    parts.tasks = std::move(board);
    parts.widgets = std::move(widgets);
    parts.clock = std::move(clock);
    parts.events = std::move(events);
    parts.prices.crypto = std::make_shared<FakeCrypto>();
    parts.prices.rates = std::make_shared<FakeRates>();
    parts.followTaskChanges = followTaskChanges;
    parts.legacyWidgets = legacyWidgets;
    parts.tasksInBackground = tasksInBackground;
    return std::make_unique<AppState>(standInDependencies(std::move(parts)));
}

class AppStateFixture {
public:
    AppStateFixture() { testApplication(); }
    ~AppStateFixture()
    {
        state.reset();
        waitForBackgroundWork();
    }

    AppState& make(bool followTaskChanges = false, bool legacyWidgets = false)
    {
        state = makeFakeAppState(preferences.get(), board, widgets, clock, events, followTaskChanges, legacyWidgets);
        return *state;
    }

    // Board writes and reloads stay on a bus of this test's own.
    PrivateSessionBus bus;
    TempDir folder;
    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>(folder / "shared.json");
    std::shared_ptr<SwitchableTaskBoard> board = std::make_shared<SwitchableTaskBoard>(folder / "tasks.sqlite");
    std::shared_ptr<RecordingWidgetReloads> widgets = std::make_shared<RecordingWidgetReloads>();
    // 2025-03-20 20:00 UTC: 23:30 on 30 Esfand 1403 in Tehran.
    std::shared_ptr<ManualAppClock> clock =
        std::make_shared<ManualAppClock>(dateFromSecondsSince1970(1742500800), TimeZoneID{"Asia/Tehran"});
    std::shared_ptr<FakeEventStore> events = std::make_shared<FakeEventStore>();
    std::unique_ptr<AppState> state;
};

} // namespace tirak::testing
