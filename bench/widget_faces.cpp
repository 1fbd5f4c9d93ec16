// Drawing the calendar and board faces: surface decision and layout into a
// plan, painting at twice the point size, and both followed by the PNG
// encoding the host's render command adds. Layout and painting together
// should stay under 20 ms a face; the encoding of a face over its scene
// picture costs more than the face itself and is measured apart.

#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakWidgets/faces/board/BoardFace.h"
#include "TirakWidgets/faces/calendar/CalendarFace.h"
#include "TirakWidgets/faces/testing/FaceFixtures.h"
#include "TirakWidgets/host/WidgetRenderer.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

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
    return 0;
}
