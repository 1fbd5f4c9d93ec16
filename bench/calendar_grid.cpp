// One redraw of the calendar page's month grid: the day marks worked out from
// the occasions, a board of tasks and a year of personal events (already
// indexed, as the personal calendars keep them), then the grid painted.

#include "TirakApp/calendar/DayMarks.h"
#include "TirakApp/calendar/MonthGridView.h"
#include "TirakApp/calendar/PanelDayGrid.h"
#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/events/EventDayIndex.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <random>

using namespace tirak;

namespace {

// Times the making of a month's day cells alone, then the making and painting together for two
// grid classes, each with Persian off and on. All of them read one Sample, built on first use
// before the timing starts, so its random events and their index cost the loops nothing. The
// painting runs share paintOneMonth, which draws into an image in memory.
CivilDay day(int y, int m, int d) { return *CivilDay::validated(y, m, d); }

struct Sample {
    CalendarNavigation navigation{day(1405, 3, 14)};
    CivilDay today = day(1405, 3, 6);
    std::vector<BoardTask> tasks;
    EventDayIndex events;

    Sample()
    {
        std::mt19937 random(1405);
        const CivilDay first = day(1405, 1, 1);
        std::vector<SharedEvent> year;
        // Three events on most days of the year, some spanning several days.
        for (int offset = 0; offset < 365; ++offset) {
            const CivilDay on = first.addingDays(offset);
            // Draws 0 to 3 events, so about a quarter of the days stay empty and the year holds
            // around 550.
            const int count = static_cast<int>(random() % 4);
            for (int i = 0; i < count; ++i) {
                const DateInterval interval = on.interval(TimeZoneID{"Asia/Tehran"});
                const bool allDay = random() % 3 == 0;
                // Timed events start 9, 10 or 11 hours into the interval and last 45 minutes, so
                // those of one day don't overlap.
                const Date start = allDay ? interval.start : interval.start + std::chrono::hours(9 + i);
                // An all-day event ends at the start of the day 1 to 3 days on. The length is
                // drawn only for all-day events, so changing this condition shifts all later
                // draws.
                const Date end = allDay ? on.addingDays(1 + static_cast<int>(random() % 3)).interval(TimeZoneID{"Asia/Tehran"}).start
                                        : start + std::chrono::minutes(45);
                year.emplace_back("e" + std::to_string(offset) + "-" + std::to_string(i), "Meeting", start, end, allDay,
                                  "3477AB", std::string("work"), TimeZoneID{"Asia/Tehran"});
            }
        }
        const auto grid = navigation.visibleMonth.monthGrid();
        events = EventDayIndex(year, grid.front(), grid.back(), TimeZoneID{"Asia/Tehran"});
        for (int i = 0; i < 60; ++i) {
            BoardTask task;
            task.id = Uuid::random();
            task.title = "Task";
            task.column = static_cast<TaskColumn>(i % 3);
            // Half the tasks get a due day, 0, 10, 20 and so on up to 290 days into the year;
            // those at 70, 80 and 90 fall in month 3, the month shown.
            if (i % 2 == 0)
                task.dueDate = first.addingDays(i * 5);
            tasks.push_back(task);
        }
        // Called for its effect alone: whatever the first call has to set up is done here, outside
        // the timed loops.
        CalendarOccasions::shared();
    }
};

const Sample& sample()
{
    static const Sample value;
    return value;
}

void BM_MonthGridMarks(benchmark::State& state)
{
    const Sample& s = sample();
    for (auto _ : state) {
        // The due days are worked out from the tasks on each pass and so are timed, while the
        // event index is ready-made.
        auto cells = DayMarksModel::month(s.navigation, s.today, DayMarksModel::dueDays(s.tasks), &s.events,
                                          CalendarOccasions::shared());
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_MonthGridMarks)->Unit(benchmark::kMicrosecond);

template <typename Grid>
void paintOneMonth(benchmark::State& state, QSize size, bool persian)
{
    // Comes before the grid is made, as Qt needs its application object before any widget.
    viewtesting::application();
    const Sample& s = sample();
    Grid grid;
    grid.setPersian(persian);
    grid.setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    grid.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        grid.setCells(DayMarksModel::month(s.navigation, s.today, DayMarksModel::dueDays(s.tasks), &s.events,
                                           CalendarOccasions::shared()));
        // Clears the last pass's drawing, which would otherwise show through; a new QImage also
        // starts with undefined pixels.
        image.fill(Qt::transparent);
        // Made anew each pass, so that its destructor ends the painting before the next fill.
        QPainter painter(&image);
        grid.paintGrid(painter, QRectF(QPointF(0, 0), size));
    }
}

void BM_CalendarPageGridBuildAndPaint(benchmark::State& state)
{
    paintOneMonth<MonthGridView>(state, {700, 490}, state.range(0) != 0);
}
// Arg(0) gives the left-to-right row and Arg(1) the Persian, right-to-left one.
BENCHMARK(BM_CalendarPageGridBuildAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PanelGridBuildAndPaint(benchmark::State& state)
{
    paintOneMonth<PanelDayGrid>(state, {494, 220}, state.range(0) != 0);
}
BENCHMARK(BM_PanelGridBuildAndPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
