// The price tools' drawing: a five-year daily price history painted as the
// chart does on every repaint (about 1,300 points), the plot positions
// recomputed as on a resize, and one share card rendered to its picture.

#include "TirakCore/history/HistoryReadout.h"
#include "TirakCore/views/history/HistoryPlotView.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/ViewTesting.h"
#include "TirakCore/views/tools/MarketShareCard.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tirak;

namespace {

// Every five points are followed by a two-day gap, like a market closed at weekends: point 4 falls
// on day 4, point 5 on day 7, and the last, 1299, on day 1817, just under five years. The price
// climbs 40 a point with a wave of 2,500 either way, so the line has both a trend and turns.
HistoryReadout fiveYears()
{
    std::vector<MarketHistoryPoint> points;
    const Date start = dateFromSecondsSince1970(1'609'502'400);
    for (int day = 0; day < 1'300; ++day)
        points.push_back({start + std::chrono::days(day) + std::chrono::days(day / 5 * 2),
                          30'000 + day * 40.0 + 2'500 * std::sin(day / 17.0)});
    return HistoryReadout(std::move(points), "IRT", false, std::nullopt, false);
}

void BM_HistoryChartPaint(benchmark::State& state)
{
    viewtesting::application();
    const HistoryReadout readout = fiveYears();
    // Computed once, as a repaint reuses them; the size must match the image and the rectangle
    // painted below.
    const auto positions = readout.positions(360, 114);
    QImage image(360, 114, QImage::Format_ARGB32_Premultiplied);
    const QColor color = TirakColors::resolve(readout.lineColor(), false);
    const QColor paper = TirakColors::paper(false);
    for (auto _ : state) {
        // Without clearing, each pass would blend over the line of the one before. The fill is
        // part of the measured time.
        image.fill(Qt::transparent);
        // Destroyed at the end of each pass, so painting has ended before the next fill writes to
        // the image.
        QPainter painter(&image);
        HistoryPlotView::paintLine(painter, QRectF(0, 0, 360, 114), positions, std::size_t(640), color, paper);
    }
}
BENCHMARK(BM_HistoryChartPaint)->Unit(benchmark::kMillisecond);

void BM_HistoryChartLayout(benchmark::State& state)
{
    const HistoryReadout readout = fiveYears();
    for (auto _ : state) benchmark::DoNotOptimize(readout.positions(360, 114));
}
BENCHMARK(BM_HistoryChartLayout)->Unit(benchmark::kMicrosecond);

void BM_HistoryChartNearestPoint(benchmark::State& state)
{
    const HistoryReadout readout = fiveYears();
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(readout.nearestIndex(x, 360));
        // Sweeps the width in steps of 0.7, so lookups land all along the chart. The last one, at
        // 360.5, lies just past the right edge, and then x returns to 0.
        x = x > 360 ? 0 : x + 0.7;
    }
}
BENCHMARK(BM_HistoryChartNearestPoint);

void BM_ShareCardRender(benchmark::State& state)
{
    viewtesting::application();
    MarketPriceDisplay quote;
    quote.primary = "82,350 toman";
    quote.asOf = dateFromSecondsSince1970(1'778'563'800);
    quote.change = "↑ 1.24%";
    const auto content = MarketShareContent::make(MarketInstrument::fiat(FiatCurrency::usd), quote, false);
    // Argument 0 selects the square card and any other value the story one.
    const auto format = state.range(0) == 0 ? MarketShareFormat::square : MarketShareFormat::story;
    for (auto _ : state) benchmark::DoNotOptimize(MarketShareCard::render(*content, format));
}
BENCHMARK(BM_ShareCardRender)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
