// Drawing the price and clock faces and the legacy widgets: surface, face
// and painting at twice the point size, alone and followed by the PNG
// encoding the render command adds. A live clock is painted every second
// while shown; painting the heaviest face should stay under 20 ms.

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakWidgets/faces/prices/PriceKindFaces.h"
#include "TirakWidgets/legacy/LegacyWidgetFace.h"
#include "TirakWidgets/host/WidgetRenderer.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace tirak;
using namespace tirak::widgets;

// Built on the first call and then shared, so opening the preferences is not repeated for each
// benchmark. The folder is declared first and is therefore destroyed last, after the Preferences
// object whose file lies in it. The fixed moment and zone keep the painted faces the same from run
// to run.
const WidgetWorld& world()
{
    static tirak::testing::TempDir folder;
    static const std::shared_ptr<WidgetWorld> shared = [] {
        auto w = std::make_shared<WidgetWorld>();
        w->now = [] { return pricefixture::moment(); };
        w->zone = [] { return TimeZoneID{"Asia/Tehran"}; };
        w->defaults = std::make_shared<Preferences>(folder / "shared.json");
        return w;
    }();
    return *shared;
}

// Takes its time and its day from the same fixed moment. The callers build the entry before their
// timed loop starts, so this work stays out of the figures.
TirakEntry entry(bool persian)
{
    TirakEntry e(pricefixture::moment(), world().dayOf(pricefixture::moment()));
    const auto prices = pricefixture::snapshots();
    e.market = prices->crypto;
    e.fiat = prices->fiat;
    e.persian = persian;
    // The results of fromID are dereferenced at once, so these must stay identifiers it knows.
    e.selectedPrices = {*MarketInstrument::fromID("USD"), *MarketInstrument::fromID("BTC"),
                        *MarketInstrument::fromID("GOLD18K")};
    e.instrument = *MarketInstrument::fromID("BTC");
    return e;
}

// Read by measure on each pass. The benchmarks run one after another on one thread, which is what
// lets a plain global carry the choice.
bool encodes = true; // set per run by the "paint" captures below

// Each pass makes a new image, paints it through the given callable and, while encodes is true,
// writes the PNG to memory. The callable must return something with a regions list, whose size is
// handed to the benchmark library so that the painting counts as used.
template <class Paint>
void measure(benchmark::State& state, WidgetFamily family, Paint paint)
{
    WidgetEnvironment environment;
    environment.family = family;
    environment.now = pricefixture::moment();
    for (auto _ : state) {
        // Twice the pixels with a pixel ratio of 2 lets a face draw in points: a family of 100 by
        // 50 would get 200 by 100 pixels and still be painted as 100 by 50.
        QImage image(familySize(family) * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(2);
        QPainter painter(&image);
        benchmark::DoNotOptimize(paint(painter, environment).regions.size());
        // The painter has to let go of the image before the encoder reads it.
        painter.end();
        if (!encodes) continue;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        writeFacePng(image, buffer);
        benchmark::DoNotOptimize(bytes.size());
    }
}

void priceFace(benchmark::State& state, PriceFaceKind kind, WidgetFamily family, bool persian)
{
    const TirakEntry e = entry(persian);
    measure(state, family, [&](QPainter& painter, const WidgetEnvironment& environment) {
        return paintPriceKindFace(kind, painter, e, environment, {});
    });
}

// Size and language are the same for all clocks, so two clock results differ only by style and by
// the legacy flag.
void clockFace(benchmark::State& state, ClockStyle style, bool legacy)
{
    ClockPriceEntry e(entry(true));
    measure(state, WidgetFamily::systemMedium, [&](QPainter& painter, const WidgetEnvironment& environment) {
        return paintClockKindFace(style, legacy, painter, e, environment, world());
    });
}

void legacyFace(benchmark::State& state, LegacyKind kind, WidgetFamily family)
{
    const TirakEntry e = entry(true);
    measure(state, family, [&](QPainter& painter, const WidgetEnvironment& environment) {
        return paintLegacyWidgetFace(painter, kind, e, environment, {});
    });
}

// Painting alone, without the PNG encoding.
void paintOnly(benchmark::State& state, PriceFaceKind kind, WidgetFamily family)
{
    // Put back to true afterwards, because the captures that run later share the variable and
    // expect the encoding.
    encodes = false;
    priceFace(state, kind, family, true);
    encodes = true;
}
void paintClockOnly(benchmark::State& state, ClockStyle style)
{
    encodes = false;
    clockFace(state, style, false);
    encodes = true;
}

BENCHMARK_CAPTURE(paintOnly, marketLarge, PriceFaceKind::market, WidgetFamily::systemLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintOnly, combined, PriceFaceKind::combined, WidgetFamily::systemLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintOnly, rows, PriceFaceKind::rows, WidgetFamily::systemSmall)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paintClockOnly, analog, ClockStyle::analog)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(priceFace, singleMedium, PriceFaceKind::single, WidgetFamily::systemMedium, false)->Unit(benchmark::kMillisecond);
// Same kind, size and language as paintOnly/rows, so the difference between the two is the cost of
// the PNG. The combined pair matches too, while marketLarge uses the other language here.
BENCHMARK_CAPTURE(priceFace, rows, PriceFaceKind::rows, WidgetFamily::systemSmall, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(priceFace, rotating, PriceFaceKind::rotating, WidgetFamily::systemSmall, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(priceFace, marketMedium, PriceFaceKind::market, WidgetFamily::systemMedium, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(priceFace, marketLarge, PriceFaceKind::market, WidgetFamily::systemLarge, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(priceFace, combined, PriceFaceKind::combined, WidgetFamily::systemLarge, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clockFace, digital, ClockStyle::digital, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clockFace, analog, ClockStyle::analog, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(clockFace, legacyAnalog, ClockStyle::analog, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(legacyFace, combined, LegacyKind::combined, WidgetFamily::systemLarge)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(legacyFace, market, LegacyKind::market, WidgetFamily::systemMedium)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform name while the application object is built, so it is set before that.
    // A value from the caller's environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    tirak::TirakFonts::useBundledFontsOnly();
    QGuiApplication app(argc, argv);
    tirak::TirakFonts::registerFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
