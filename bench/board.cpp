// The task board at 100, 1,000 and 10,000 tasks: the board's first visit (from
// the click's turn to the end of the turn that painted the cards in view, and
// the longest of those turns), a card advanced, moved by its menu, dragged to
// another lane, deleted and the delete undone, the memory the board grows by
// per task and the longest time the GUI thread was busy in one turn. Each size
// runs in a process of its own over a board file made by the task store in a
// fresh temporary home. A card write shows at once and is stored in the
// background: a move's time is to the card painted in its new place; the
// turns that take the write's result in count in the longest stall.
//
//     bench_board            every size, and the table with the ratios and goals
//     bench_board --size N   one size, as one line of figures
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (on Xvfb: DISPLAY set
// and QT_QPA_PLATFORM=xcb). Use a Release build. BENCH_BOARD_TRACE=1 prints
// the first visit's turns, where each move spends its time and any turn over
// 30 ms while the board settles.

#include "TirakApp/board/BoardUndo.h"
#include "TirakApp/board/CardList.h"
#include "TirakApp/board/KanbanBoard.h"
#include "TirakApp/board/TaskLane.h"
#include "TirakApp/board/TaskTile.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/testing/AppFakes.h"
#include "TirakApp/testing/StandInDependencies.h"
#include "TirakCore/tasks/TaskStore.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "Measuring.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace tirak;

namespace {

using tirak::bench::now;
using tirak::bench::median;
using tirak::bench::residentKilobytes;

constexpr int sizes[] = {100, 1000, 10000};
constexpr int repeats = 5;

// The longest single turn of the event loop seen.
double longestStall = 0;
const bool trace = std::getenv("BENCH_BOARD_TRACE") != nullptr;

void settle(double forMs = 0)
{
    const double until = now() + forMs;
    do {
        for (int i = 0; i < 4; ++i) {
            const double start = now();
            QApplication::processEvents(QEventLoop::AllEvents);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            longestStall = std::max(longestStall, now() - start);
            if (trace && now() - start > 30) std::fprintf(stderr, "a turn of %.1f ms while settling\n", now() - start);
        }
    } while (now() < until);
}

// A board of `count` tasks made the store's way: a tenth to do, a tenth in
// progress, the rest done; every fifth with a due day; titles of one to
// three lines. The rows beyond the first go in one transaction.
void makeBoard(const std::filesystem::path& file, int count)
{
    TaskStore store(file);
    store.add("Task 0", TaskColumn::todo, std::nullopt);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO tasks (id,title,stage,due,position) VALUES (?,?,?,?,?)", -1, &insert, nullptr);
    std::map<TaskColumn, int> next{{TaskColumn::todo, 1}};
    const std::string words = "Call the bank about the transfer and write down what they said for the accountant";
    for (int i = 1; i < count; ++i) {
        const TaskColumn column = i % 10 == 0 ? TaskColumn::todo : i % 10 == 1 ? TaskColumn::inProgress : TaskColumn::done;
        const std::string id = Uuid::random().toString();
        const std::string title = "Task " + std::to_string(i) + " " + words.substr(0, std::size_t(10 + (i * 37) % 70));
        const std::string stage(rawValue(column));
        const std::string due = R"({"year":1405,"month":)" + std::to_string(1 + i % 12) + R"(,"day":)" +
                                std::to_string(1 + i % 28) + "}";
        const std::string position = std::to_string(next[column]++);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, stage.c_str(), -1, SQLITE_TRANSIENT);
        if (i % 5 == 0)
            sqlite3_bind_text(insert, 4, due.c_str(), -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(insert, 4);
        sqlite3_bind_text(insert, 5, position.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct Figures {
    double firstVisit = 0, advance = 0, menu = 0, drag = 0, remove = 0, undo = 0, bytesPerTask = 0, stall = 0,
           visitTurn = 0;
};

// True once every lane with cards shows the cards that fill its view;
// `counts` are the lanes' sizes.
bool boardFilled(KanbanBoard* board, const std::map<TaskColumn, std::size_t>& counts)
{
    for (const auto& [column, count] : counts) {
        TaskLane* lane = board->lane(column);
        const auto& cards = lane->list()->cards();
        if (count == 0) continue;
        if (cards.size() != count) return false;
        const auto tiles = lane->tiles();
        if (tiles.empty()) return false;
        const QWidget* view = lane->list()->viewport();
        if (tiles.back()->task().id != cards.back().id && tiles.back()->geometry().bottom() < view->height())
            return false;
    }
    return true;
}

// Sees the first paint of a card made once the board is filled: the visit's end.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    KanbanBoard* board = nullptr;
    std::map<TaskColumn, std::size_t> counts;
    bool complete = false;
    double firstPaint = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (firstPaint == 0 && board && event->type() == QEvent::Paint) firstPaint = now();
        if (!complete && board && event->type() == QEvent::Paint && qobject_cast<TaskTile*>(watched) &&
            boardFilled(board, counts))
            complete = true;
        return false;
    }
};

// A card of the lane in view, `skip` cards from its top.
TaskTile* cardInView(TaskLane* lane, std::size_t skip = 0)
{
    const auto tiles = lane->tiles();
    if (tiles.empty()) return nullptr;
    return tiles[std::min(tiles.size() - 1, skip + 1)];
}

QAction* menuAction(TaskLane* lane, const BoardTask& task, const QString& name, QMenu& menu)
{
    lane->fillActions(menu, task);
    for (QAction* action : menu.actions())
        if (action->objectName() == name) return action;
    return nullptr;
}

Figures measure(int count)
{
    testing::TempDir home;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::setenv(name, (home / name).c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    viewtesting::application();
    makeBoard(home / "tasks.sqlite", count);

    Preferences preferences(home / "shared.json");
    preferences.set(AppState::languageKey, std::string("fa"));

    // Fonts, styles and the board's pictures are loaded once by a board of
    // no task, so the memory counted is the tasks'.
    testing::TempDir emptyHome;
    auto makeState = [&](const std::filesystem::path& file) {
        testing::StandIns parts;
        parts.preferences = &preferences;
        parts.tasks = std::make_shared<SqliteTaskBoard>(TaskStore(file));
        parts.widgets = std::make_shared<testing::RecordingWidgetReloads>();
        parts.clock = AppClock::system();
        parts.events = std::make_shared<testing::FakeEventStore>();
        parts.prices.crypto = std::make_shared<testing::FakeCrypto>();
        parts.prices.rates = std::make_shared<testing::FakeRates>();
        auto dependencies = testing::standInDependencies(std::move(parts));
        dependencies.readTasksInBackground = true;
        dependencies.writeTasksInBackground = true;
        return std::make_unique<AppState>(std::move(dependencies));
    };
    {
        auto warm = makeState(emptyHome / "tasks.sqlite");
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(new KanbanBoard(*warm, false, &window));
        window.resize(960, 640);
        window.show();
        settle(300);
    }
    settle(100);
    // The window is on screen before the tasks are read and the visit made,
    // as the main window is when its board page is chosen; its pixels are
    // no task's.
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    window.setLayout(new QVBoxLayout);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    window.resize(960, 640);
    window.show();
    settle(100);
    const long before = residentKilobytes();

    Figures figures;
    auto state = makeState(home / "tasks.sqlite");
    // The start-up read runs away from the GUI thread.
    while (state->tasks().size() < std::size_t(count)) settle();

    // The visit: the click's turn makes the board and shows it in the
    // window; the turns after it run until the board has painted with the
    // cards in view.
    longestStall = 0;
    PaintWatch watch;
    for (const BoardTask& task : state->tasks()) ++watch.counts[task.column];
    const double start = now();
    auto* kanban = new KanbanBoard(*state, false, &window);
    watch.board = kanban;
    window.layout()->addWidget(kanban);
    kanban->show();
    std::vector<double> turns{now() - start};
    while (!watch.complete && turns.size() < 100) {
        const double began = now();
        QApplication::processEvents();
        turns.push_back(now() - began);
    }
    figures.firstVisit = now() - start;
    figures.visitTurn = *std::max_element(turns.begin(), turns.end());
    longestStall = std::max(longestStall, figures.visitTurn);
    if (trace) {
        std::fprintf(stderr, "first visit %.1f ms in turns of", figures.firstVisit);
        for (const double turn : turns) std::fprintf(stderr, " %.1f", turn);
        std::fprintf(stderr, " ms; first paint at %.1f ms\n", watch.firstPaint - start);
    }
    qApp->removeEventFilter(&watch);
    settle(count >= 10000 ? 3000 : 500); // the idle measuring of the heights out of view

    TaskLane* todo = kanban->lane(TaskColumn::todo);
    TaskLane* progress = kanban->lane(TaskColumn::inProgress);
    TaskLane* done = kanban->lane(TaskColumn::done);
    // The write in the background and the read after it are done, and their
    // results taken in (a person's next click comes later than that). Not by
    // waitForDone(): that ends the pool's thread, and the next job would start
    // another with an allocator arena of its own.
    auto written = [&] {
        for (int i = 0; i < 3; ++i) {
            while (orderedPool().activeThreadCount() > 0) QThread::msleep(1);
            settle();
        }
    };
    auto timed = [&](const std::function<void()>& action) {
        written();
        const double began = now();
        action();
        const double acted = now();
        QApplication::processEvents();
        const double handled = now();
        window.repaint();
        if (trace)
            std::fprintf(stderr, "move: action %.1f, events %.1f, paint %.1f ms\n", acted - began, handled - acted,
                         now() - handled);
        // The click's turn, the turn of what it posted and the paint's turn.
        longestStall = std::max({longestStall, acted - began, handled - acted, now() - handled});
        return now() - began;
    };

    std::vector<double> advance, menu, drag, remove, undo;
    for (int i = 0; i < repeats; ++i) {
        // A done card reopened: to the end of to do.
        if (TaskTile* tile = cardInView(done)) advance.push_back(timed([&] { tile->stageButton()->click(); }));
        // A card of to do moved to done by its menu.
        if (TaskTile* tile = cardInView(todo)) {
            const BoardTask task = tile->task();
            QMenu actions;
            QAction* to = menuAction(todo, task, QStringLiteral("board.action.moveTo.done"), actions);
            menu.push_back(timed([&] { to->trigger(); }));
        }
        // A card in progress dropped between two cards of done.
        if (TaskTile* tile = cardInView(progress)) {
            const QString id = QString::fromStdString(tile->task().id.toString());
            const auto mids = done->cardMidpoints();
            const qreal y = mids.size() > 2 ? (mids[1].second + mids[2].second) / 2 : 10;
            QMimeData data;
            data.setText(id);
            drag.push_back(timed([&] { done->takeDrop(data, y); }));
        }
        // A card near the top of done deleted, then the delete undone.
        if (TaskTile* tile = cardInView(done, 1)) {
            const BoardTask task = tile->task();
            QMenu actions;
            QAction* gone = menuAction(done, task, QStringLiteral("board.action.delete"), actions);
            remove.push_back(timed([&] { gone->trigger(); }));
            undo.push_back(timed([&] { BoardUndo::of(kanban, *state).undo(); }));
        }
    }
    settle(count >= 10000 ? 2000 : 300);
    figures.advance = median(advance);
    figures.menu = median(menu);
    figures.drag = median(drag);
    figures.remove = median(remove);
    figures.undo = median(undo);
    figures.bytesPerTask = double(residentKilobytes() - before) * 1024.0 / count;
    figures.stall = longestStall;
    window.hide();
    delete kanban;
    state.reset();
    waitForBackgroundWork();
    return figures;
}

std::string line(const Figures& f)
{
    std::ostringstream out;
    out << f.firstVisit << ' ' << f.advance << ' ' << f.menu << ' ' << f.drag << ' ' << f.remove << ' ' << f.undo
        << ' ' << f.bytesPerTask << ' ' << f.stall << ' ' << f.visitTurn;
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--size") {
        std::printf("%s\n", line(measure(std::atoi(argv[2]))).c_str());
        return 0;
    }
    std::map<int, std::vector<double>> results;
    for (const int size : sizes) {
        const std::string command = std::string(argv[0]) + " --size " + std::to_string(size);
        FILE* child = ::popen(command.c_str(), "r");
        char buffer[512] = {};
        std::string output;
        while (std::fgets(buffer, sizeof buffer, child)) output = buffer;
        ::pclose(child);
        std::istringstream in(output);
        std::vector<double> values;
        for (double value; in >> value;) values.push_back(value);
        if (values.size() != 9) {
            std::fprintf(stderr, "size %d gave no figures\n", size);
            return 1;
        }
        results[size] = values;
    }
    const char* names[] = {"first visit (ms)", "advance (ms)",   "menu move (ms)",     "drag (ms)",
                           "delete (ms)",      "undo (ms)",      "memory per task (B)", "longest GUI stall (ms)",
                           "longest visit turn (ms)"};
    const double goals[] = {100, 30, 30, 30, 30, 30, 2048, 50, 50};
    std::printf("%-24s", "tasks");
    for (const int size : sizes) std::printf("%18d", size);
    std::printf("%10s\n", "goal");
    for (int k = 0; k < 9; ++k) {
        std::printf("%-24s", names[k]);
        const double base = results[sizes[0]][std::size_t(k)];
        for (const int size : sizes) {
            const double value = results[size][std::size_t(k)];
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.1f (x%.1f)", value, base > 0 ? value / base : 0.0);
            std::printf("%18s", cell);
        }
        std::printf("%10.0f\n", goals[k]);
    }
    return 0;
}
