// Drawing the calendar and board faces: surface decision and layout into a
// plan, painting at twice the point size, and both followed by the PNG
// encoding the host's render command adds. Layout and painting together
// should stay under 20 ms a face; the encoding of a face over its scene
// picture costs more than the face itself and is measured apart.
//
// Then the faces' timelines at scale: a board of 100, 1,000 and 10,000 tasks
// and calendars of 100, 2,000 and 20,000 events (files under a fresh data
// home, read as the widgets read them). For each size it prints, as medians,
// the large board face's and the large calendar face's timeline (the entry
// for now and the next day's, each reading the board and the day's events),
// its layout into a plan, and the heap the timeline's entries hold; with the
// ratio to the smallest size and the goal: 50 ms, and entries that hold what
// the face shows, not the board.

#include "TirakCore/events/PersonalAgenda.h"
#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "bench/CalendarFiles.h"
#include "TirakWidgets/faces/board/BoardFace.h"
#include "TirakWidgets/faces/calendar/CalendarFace.h"
#include "TirakWidgets/faces/testing/FaceFixtures.h"
#include "TirakWidgets/host/WidgetRenderer.h"
#include "TirakWidgets/timelines/CalendarBoardTimeline.h"
#include "Measuring.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace {

using tirak::bench::millisecondsSince;
using tirak::bench::median;
using tirak::bench::heapInUse;

using namespace tirak::widgets;

face::FacePlan planFace(const TirakEntry& entry, WidgetFamily family, bool calendar)
{
    static const auto occasions = face::sharedOccasions();
    WidgetEnvironment environment;
    environment.family = family;
    face::SurfaceInputs inputs{entry.persian, entry.appearance, entry.background, entry.when};
    const face::WidgetSurface surface(inputs, {.themeBackground = true, .brandTab = !calendar}, environment);
    return surface.plan(calendar ? face::calendarFace(entry, surface.context(), occasions)
                                 : face::boardFace(entry, surface.context()));
}

// The layout step alone: the plain plan of one entry.
void layoutFace(benchmark::State& state, WidgetFamily family, bool calendar, bool persian)
{
    const TirakEntry entry = face::fixtures::sampleEntry(persian);
    for (auto _ : state) benchmark::DoNotOptimize(planFace(entry, family, calendar).items.size());
}

BENCHMARK_CAPTURE(layoutFace, calendarLarge, WidgetFamily::systemLarge, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(layoutFace, boardLarge, WidgetFamily::systemLarge, false, true)->Unit(benchmark::kMillisecond);

// The painting step alone, at twice the point size.
void paintFace(benchmark::State& state, WidgetFamily family, bool calendar, bool persian)
{
    const TirakEntry entry = face::fixtures::sampleEntry(persian);
    const face::FacePlan plan = planFace(entry, family, calendar);
    for (auto _ : state) {
        QImage image(familySize(family) * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(2, 2);
        face::paintPlan(painter, plan);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}

BENCHMARK_CAPTURE(paintFace, calendarLarge, WidgetFamily::systemLarge, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintFace, boardLarge, WidgetFamily::systemLarge, false, true)->Unit(benchmark::kMillisecond);

// The render command's whole work: plan, paint at twice the size, PNG.
void drawFace(benchmark::State& state, WidgetFamily family, bool calendar, bool persian)
{
    const TirakEntry entry = face::fixtures::sampleEntry(persian);
    for (auto _ : state) {
        const face::FacePlan plan = planFace(entry, family, calendar);
        QImage image(familySize(family) * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(2, 2);
        face::paintPlan(painter, plan);
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        writeFacePng(image, buffer);
        benchmark::DoNotOptimize(bytes.size());
    }
}

BENCHMARK_CAPTURE(drawFace, calendarSmall, WidgetFamily::systemSmall, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFace, calendarMedium, WidgetFamily::systemMedium, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFace, calendarLarge, WidgetFamily::systemLarge, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFace, boardMedium, WidgetFamily::systemMedium, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawFace, boardLarge, WidgetFamily::systemLarge, false, true)->Unit(benchmark::kMillisecond);

// The faces' timelines at scale.

using tirak::bench::Clock;
const tirak::TimeZoneID tehran{"Asia/Tehran"};
// 12 May 2026, 09:30 in Tehran.
const tirak::Date benchNow = tirak::dateFromSecondsSince1970(1'778'565'600);

// `count` tasks as a board used for years holds them: most done, a tenth in
// progress, the rest to do, one in five dated.
std::vector<tirak::BoardTask> board(int count)
{
    std::vector<tirak::BoardTask> tasks;
    const tirak::CivilDay today = tirak::CivilDay::from(benchNow, tehran);
    std::int64_t positions[3] = {};
    for (int i = 0; i < count; ++i) {
        tirak::BoardTask task;
        task.id = tirak::Uuid::random();
        task.title = "Task " + std::to_string(i) + ": follow up the points of the weekly meeting";
        task.column = i % 10 == 0 ? tirak::TaskColumn::inProgress
                                  : (i % 3 == 0 ? tirak::TaskColumn::todo : tirak::TaskColumn::done);
        if (i % 5 == 0) task.dueDate = today.addingDays(i % 60 - 30);
        task.position = positions[int(task.column)]++;
        tasks.push_back(std::move(task));
    }
    return tasks;
}

std::shared_ptr<WidgetWorld> world(const std::filesystem::path& folder, const std::vector<tirak::BoardTask>& tasks,
                                   std::shared_ptr<const tirak::CalendarStore> calendars)
{
    auto made = std::make_shared<WidgetWorld>();
    made->now = [] { return benchNow; };
    made->zone = [] { return tehran; };
    made->defaults = std::make_shared<tirak::Preferences>(folder / "shared.json");
    // The host hands out a copy of the board it mirrors.
    made->tasks = [&tasks] { return tasks; };
    made->advanceTask = [](const tirak::Uuid&, tirak::TaskColumn) {};
    made->events = [calendars](const tirak::CivilDay& day) {
        if (!calendars) return std::vector<tirak::SharedEvent>{};
        return tirak::PersonalAgenda::read(*calendars, day, day, std::nullopt, tehran);
    };
    made->reloadKind = [](const QString&) {};
    made->systemLanguage = [] { return QStringLiteral("en"); };
    return made;
}

struct ScaleFigures {
    double timeline = 0, layout = 0, heap = 0, first = 0;
};
std::map<int, ScaleFigures> boardFigures;
std::map<int, ScaleFigures> calendarFigures;

// One face's timeline at one size, `rounds` times: its making, the layout of
// its first entry and the heap its entries hold.
ScaleFigures measure(const TirakProvider& provider, bool calendar, int rounds)
{
    ScaleFigures figures;
    std::vector<double> timelines, layouts;
    const WidgetAppearanceIntent configuration;
    for (int i = 0; i < rounds; ++i) {
        const std::size_t before = heapInUse();
        auto start = Clock::now();
        const EntryTimeline<TirakEntry> timeline = provider.timeline(WidgetFamily::systemLarge, configuration);
        timelines.push_back(millisecondsSince(start));
        figures.heap = double(std::max(heapInUse(), before) - before);
        start = Clock::now();
        benchmark::DoNotOptimize(planFace(timeline.entries.front(), WidgetFamily::systemLarge, calendar).items.size());
        layouts.push_back(millisecondsSince(start));
    }
    figures.timeline = median(timelines);
    figures.layout = median(layouts);
    return figures;
}

void BoardFaceAtScale(benchmark::State& state)
{
    const int count = int(state.range(0));
    tirak::testing::TempDir folder;
    const std::vector<tirak::BoardTask> tasks = board(count);
    const TirakProvider provider(TirakProvider::DataKind::board, world(folder.path(), tasks, nullptr));
    for (auto _ : state) boardFigures[count] = measure(provider, false, 5);
    state.counters["timeline_ms"] = boardFigures[count].timeline;
    state.counters["entries_heap_B"] = boardFigures[count].heap;
}

void CalendarFaceAtScale(benchmark::State& state)
{
    const int count = int(state.range(0));
    tirak::testing::TempDir home;
    tirak::bench::writeCalendars(home / "data", count);
    tirak::Preferences preferences(home / "preferences.json");
    auto store = std::make_shared<tirak::CalendarStore>(tirak::CalendarStore::Folders{home / "data", {}}, preferences);
    store->connect();
    // The store keeps only what was written before the file times' last tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const std::vector<tirak::BoardTask> tasks = board(100);
    const TirakProvider provider(TirakProvider::DataKind::calendar, world(home.path(), tasks, store));
    for (auto _ : state) {
        // The first timeline reads the files; the others share what the process keeps of them.
        const auto start = Clock::now();
        benchmark::DoNotOptimize(provider.timeline(WidgetFamily::systemLarge, {}).entries.size());
        const double first = millisecondsSince(start);
        calendarFigures[count] = measure(provider, true, 5);
        calendarFigures[count].first = first;
    }
    state.counters["timeline_ms"] = calendarFigures[count].timeline;
    state.counters["entries_heap_B"] = calendarFigures[count].heap;
}

BENCHMARK(BoardFaceAtScale)->Arg(100)->Arg(1'000)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(CalendarFaceAtScale)->Arg(100)->Arg(2'000)->Arg(20'000)->Iterations(1)->Unit(benchmark::kMillisecond);

void printScale(const char* title, const std::map<int, ScaleFigures>& figures, bool first)
{
    if (figures.empty()) return;
    const ScaleFigures& smallest = figures.begin()->second;
    const auto row = [&](const char* name, double ScaleFigures::*figure, const char* unit, const char* goal) {
        std::printf("%-24s", name);
        for (const auto& [count, values] : figures) {
            const double base = smallest.*figure;
            std::printf("  %6d: %8.1f %s (%4.1fx)", count, values.*figure, unit, base > 0 ? values.*figure / base : 0.0);
        }
        std::printf("   goal %s\n", goal);
    };
    std::printf("\n%s, median figure (ratio to the smallest size), goal\n", title);
    if (first) row("first timeline (files)", &ScaleFigures::first, "ms", "off the GUI thread");
    row("timeline", &ScaleFigures::timeline, "ms", "50 ms");
    row("layout of the face", &ScaleFigures::layout, "ms", "50 ms");
    row("heap of the entries", &ScaleFigures::heap, "B ", "not growing with the size");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    tirak::TirakFonts::useBundledFontsOnly();
    QGuiApplication app(argc, argv);
    tirak::TirakFonts::registerFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printScale("board face, tasks", boardFigures, false);
    printScale("calendar face, events (and 100 tasks)", calendarFigures, true);
    return 0;
}
