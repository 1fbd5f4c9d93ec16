// Drawing the calendar and board faces: surface decision, layout into a
// plan, painting at twice the point size and PNG encoding, as the host does
// for every timeline entry. Each should stay well under 20 ms.

#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakWidgets/faces/board/BoardFace.h"
#include "TirakWidgets/faces/calendar/CalendarFace.h"
#include "TirakWidgets/faces/testing/FaceFixtures.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace tirak::widgets;

void drawFace(benchmark::State& state, WidgetFamily family, bool calendar, bool persian)
{
    const TirakEntry entry = face::fixtures::sampleEntry(persian);
    const auto occasions = face::sharedOccasions();
    WidgetEnvironment environment;
    environment.family = family;
    for (auto _ : state) {
        face::SurfaceInputs inputs{persian, entry.appearance, entry.background, entry.when};
        const face::WidgetSurface surface(inputs, {.themeBackground = true, .brandTab = !calendar}, environment);
        const face::FacePlan plan = surface.plan(calendar ? face::calendarFace(entry, surface.context(), occasions)
                                                          : face::boardFace(entry, surface.context()));
        QImage image(familySize(family) * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(2, 2);
        face::paintPlan(painter, plan);
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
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
