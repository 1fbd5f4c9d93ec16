// The agenda of a busy day, on the calendar page and in the panel: a day of
// 10, 100 and 1,000 personal events (already indexed, as the personal
// calendars keep them) and 20 due tasks. For each size it prints, as medians
// of five: the agenda made, laid out and painted in a scroll area of the
// page's size (what a click on the day waits for), the same again on the
// next day (a rebuild), and the widgets it holds; with the ratio to the
// smallest size and the goal: 50 ms, whatever the day holds.

#include "TirakApp/calendar/AgendaContent.h"
#include "TirakApp/calendar/StatusAgenda.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/testing/AppFakes.h"
#include "TirakApp/testing/StandInDependencies.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "Measuring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace tirak;

namespace {

using tirak::bench::now;
using tirak::bench::median;

const TimeZoneID tehran{"Asia/Tehran"};
const int sizes[] = {10, 100, 1000};

void settle()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct Figures {
    double open = 0, again = 0, widgets = 0;
};

// `count` events on `day` and the day after, timed through the day.
std::vector<SharedEvent> busyDays(const CivilDay& day, int count)
{
    std::vector<SharedEvent> events;
    for (const CivilDay on : {day, day.addingDays(1)}) {
        const Date start = on.interval(tehran).start;
        for (int i = 0; i < count; ++i) {
            const Date at = start + std::chrono::minutes(i * 1440 / count);
            events.emplace_back("e" + std::to_string(on.day()) + "-" + std::to_string(i),
                                "Meeting " + std::to_string(i) + " about the plans of the week", at,
                                at + std::chrono::minutes(30), false, "3477AB", std::string("work"), tehran);
        }
    }
    return events;
}

Figures measure(const CivilDay& day, const std::function<AgendaView*(const CivilDay&, QWidget*)>& make)
{
    Figures figures;
    std::vector<double> opens, agains;
    for (int round = 0; round < 5; ++round) {
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(420, 720);
        area.show();
        settle();
        double start = now();
        // Made where it shows, as the calendars make it.
        AgendaView* agenda = make(day, area.viewport());
        area.setWidget(agenda);
        settle();
        area.repaint();
        opens.push_back(now() - start);
        figures.widgets = double(agenda->findChildren<QWidget*>().size());

        start = now();
        agenda->setDay(day.addingDays(1));
        settle();
        area.repaint();
        agains.push_back(now() - start);
    }
    figures.open = median(opens);
    figures.again = median(agains);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    testing::TempDir home;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::setenv(name, (home / name).c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    viewtesting::application();

    std::map<int, Figures> page, panel;
    for (const int count : sizes) {
        testing::TempDir folder;
        Preferences preferences(folder / "shared.json");
        const auto clock = std::make_shared<ManualAppClock>(dateFromSecondsSince1970(1'778'565'600), tehran);
        const CivilDay day = CivilDay::from(clock->now(), tehran);
        auto events = std::make_shared<testing::FakeEventStore>();
        events->accessState = CalendarAccess::fullAccess;
        PersonalCalendar calendar;
        calendar.identifier = "work";
        calendar.title = "Work";
        events->calendarList = {calendar};
        events->events = busyDays(day, count);
        auto board = std::make_shared<SqliteTaskBoard>(TaskStore(folder / "tasks.sqlite"));
        for (int i = 0; i < 20; ++i) board->add("Task " + std::to_string(i), TaskColumn::todo, day);

        testing::StandIns parts;
        parts.preferences = &preferences;
        parts.tasks = board;
        parts.widgets = std::make_shared<testing::RecordingWidgetReloads>();
        parts.clock = clock;
        parts.events = events;
        parts.prices.crypto = std::make_shared<testing::FakeCrypto>();
        parts.prices.rates = std::make_shared<testing::FakeRates>();
        AppState state(testing::standInDependencies(std::move(parts)));
        state.reloadTasks();
        while (state.calendars().isBuilding() || !state.calendars().dayIndex()) settle();

        page[count] = measure(day, [&](const CivilDay& on, QWidget* parent) { return new AgendaContent(state, on, parent); });
        panel[count] = measure(day, [&](const CivilDay& on, QWidget* parent) { return new StatusAgenda(state, on, parent); });
        waitForBackgroundWork();
    }

    const auto print = [](const char* title, std::map<int, Figures>& figures) {
        std::printf("\n%s, median figure (ratio to the smallest size), goal\n", title);
        const auto row = [&](const char* name, double Figures::*figure, const char* unit, const char* goal) {
            std::printf("%-24s", name);
            const double base = figures.begin()->second.*figure;
            for (const auto& [count, values] : figures)
                std::printf("  %5d: %8.1f %s (%5.1fx)", count, values.*figure, unit, base > 0 ? values.*figure / base : 0.0);
            std::printf("   goal %s\n", goal);
        };
        row("open the day", &Figures::open, "ms", "50 ms");
        row("the next day", &Figures::again, "ms", "50 ms");
        row("widgets held", &Figures::widgets, "  ", "the rows in view");
    };
    std::printf("events on the day (and 20 due tasks)\n");
    print("calendar page's agenda", page);
    print("panel's agenda", panel);
    return 0;
}
