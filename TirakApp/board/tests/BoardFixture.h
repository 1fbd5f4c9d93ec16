#pragma once

// The task board over a real board file in a temporary folder: an AppState
// over fakes on 6 Khordad 1405, and a window that holds the board under test
// and records the keys nothing inside took.

#include "TirakApp/board/KanbanBoard.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/board/TaskLane.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tirak::testing {

// A window (the main window or the panel) that notes the keys reaching it.
class HostWindow : public QWidget {
public:
    HostWindow()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys << event->key();
        event->accept();
    }
};

class BoardFixture : public ::testing::Test {
protected:
    BoardFixture()
    {
        viewtesting::application();
        SurfaceLook::setOverride(SurfaceLook{});
    }
    ~BoardFixture() override
    {
        window.reset();
        QApplication::processEvents();
        state.reset();
        waitForBackgroundWork();
        SurfaceLook::setOverride(std::nullopt);
    }

    // `inBackground`: the board is read and its cards written away from the GUI thread.
    AppState& make(const char* language = "en", bool inBackground = false)
    {
        preferences->set("language", std::string(language));
        state = makeFakeAppState(preferences.get(), board, widgets, clock, std::make_shared<FakeEventStore>(), false,
                                 false, inBackground);
        return *state;
    }

    // A board in its own active window, laid out at a usable size.
    KanbanBoard& show(bool compact, QSize size = {})
    {
        window = std::make_unique<HostWindow>();
        const bool fa = state->fa();
        window->setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
        window->setLocale(QLocale(fa ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
        auto* kanban = new KanbanBoard(*state, compact, window.get());
        window->layout()->addWidget(kanban);
        window->resize(size.isValid() ? size : (compact ? QSize(520, 600) : QSize(960, 640)));
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
        return *kanban;
    }

    // Lets posted work (focus, deferred deletions, layout) run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static bool until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // Titles of a lane as stored, in order.
    std::vector<std::string> stored(TaskColumn column) const
    {
        std::vector<std::string> titles;
        for (const BoardTask& task : board->tasks())
            if (task.column == column)
                titles.push_back(task.title);
        return titles;
    }

    BoardTask storedTask(const std::string& title) const
    {
        for (const BoardTask& task : board->tasks())
            if (task.title == title)
                return task;
        ADD_FAILURE() << "no task " << title;
        return {};
    }

    // Replaces the board's file with a folder, so every write fails.
    void breakBoard()
    {
        for (const char* name : {"tasks.sqlite", "tasks.sqlite-wal", "tasks.sqlite-shm"})
            std::filesystem::remove(folder / name);
        std::filesystem::create_directory(folder / "tasks.sqlite");
    }

    TempDir folder;
    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>(folder / "shared.json");
    std::shared_ptr<SqliteTaskBoard> board = std::make_shared<SqliteTaskBoard>(TaskStore(folder / "tasks.sqlite"));
    std::shared_ptr<RecordingWidgetReloads> widgets = std::make_shared<RecordingWidgetReloads>();
    // 2026-05-27 08:00 UTC: 6 Khordad 1405 in Tehran.
    std::shared_ptr<ManualAppClock> clock =
        std::make_shared<ManualAppClock>(dateFromSecondsSince1970(1779868800), TimeZoneID{"Asia/Tehran"});
    std::unique_ptr<AppState> state;
    std::unique_ptr<HostWindow> window;
};

} // namespace tirak::testing
