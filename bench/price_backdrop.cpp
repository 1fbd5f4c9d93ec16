// Price-card backdrops: a repaint draws the finished layer from the cache; the
// per-pixel passes (the tether recolouring, saturation, opacity and the two
// fading masks) run once per photograph, size, layout and appearance.

#include "TirakCore/views/kit/PriceBackdrop.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace tirak;

const MarketInstrument usd = MarketInstrument::fiat(FiatCurrency::usd);

// Painting a 360 x 170 card's backdrop at 2x, the layer already made.
void BM_CachedCardPaint(benchmark::State& state)
{
    PriceBackdrops& backdrops = PriceBackdrops::shared();
    QImage card(QSize(720, 340), QImage::Format_ARGB32_Premultiplied);
    card.setDevicePixelRatio(2);
    BackdropOptions options;
    if (!backdrops.processed(usd, card.size(), options)) {
        state.SkipWithError("no market-usd photograph in the bundle");
        return;
    }
    for (auto _ : state) {
        QPainter painter(&card);
        backdrops.paint(painter, QRectF(0, 0, 360, 170), usd, options);
        painter.end();
        benchmark::DoNotOptimize(card.constBits());
    }
}
BENCHMARK(BM_CachedCardPaint)->Unit(benchmark::kMicrosecond);

// The first processing of one full-size photograph for a detail card.
void BM_FirstFullSizeProcessing(benchmark::State& state)
{
    const auto photo = TirakImages::shared().backdrop("market-usd");
    if (!photo) {
        state.SkipWithError("no market-usd photograph in the bundle");
        return;
    }
    BackdropOptions options;
    options.layout = BackdropLayout::detail;
    const QColor ink(0, 0, 0, 217);
    for (auto _ : state)
        benchmark::DoNotOptimize(PriceBackdrops::finish(*photo, photo->size(), options, ink));
}
BENCHMARK(BM_FirstFullSizeProcessing)->Unit(benchmark::kMillisecond);

// Recolouring the full dollar photograph green for tether, done once per process.
void BM_TetherRecolouring(benchmark::State& state)
{
    const auto photo = TirakImages::shared().backdrop("market-usd");
    if (!photo) {
        state.SkipWithError("no market-usd photograph in the bundle");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PriceBackdrops::recolorTether(*photo));
}
BENCHMARK(BM_TetherRecolouring)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
