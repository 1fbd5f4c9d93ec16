// The price tools: the price calculator, the price-history chart in each of
// its phases, the day-prices panel, the share card in both formats and the
// market data credits.

#include "tools/screenshots/Scene.h"

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/history/TehranMarketDay.h"
#include "TirakCore/market/MarketInk.h"
#include "TirakCore/views/history/CalendarMarketSummaryView.h"
#include "TirakCore/views/history/HistoryPlotView.h"
#include "TirakCore/views/history/MarketHistoryChartView.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/tools/MarketCalculatorView.h"
#include "TirakCore/views/tools/MarketDataCreditsView.h"
#include "TirakCore/views/tools/MarketShareCard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace tirak::screenshots {
namespace {

using namespace std::chrono_literals;

// The result of fromID is dereferenced unchecked, so the id must be one it knows.
MarketInstrument item(const char* id) { return *MarketInstrument::fromID(id); }

// The text must parse, as the result is dereferenced unchecked. Starting from text keeps a price
// such as 2641.35 from being rounded to a binary double first.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// The dollar's price as the price pages would show it at the scene's instant.
MarketPriceDisplay dollarQuote(const SceneContext& c)
{
    MarketPriceDisplay quote;
    quote.primary = c.persian() ? "82,350 تومان" : "82,350 toman";
    // Counted back from the scene's instant, not the system clock, so the picture doesn't change
    // from run to run. The history quote below carries the same time.
    quote.asOf = c.now - 4min;
    quote.hasQuoteTime = true;
    // U+2066 and U+2069 isolate the change as left-to-right text, so the arrow, number and percent
    // sign keep their order inside a Persian line.
    quote.change = c.persian() ? "\u2066↑ 1.24%\u2069" : "↑ 1.24%";
    quote.movement = PriceMovement::rise;
    quote.movementColor = MarketInk::red;
    // Repeats the 82,350 written out in `primary`; the two must change together, or the text and
    // the chart's quote disagree.
    quote.historyQuote = MarketHistoryQuote{{c.now - 4min, 82350}, "IRT", true};
    return quote;
}

// Waits, pumping events, until `done` holds (at most two seconds).
void settle(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the first pass, so a view that is already done costs no wait.
    // Running out of time isn't reported: the caller goes on with whatever state the view has
    // reached.
    while (!done() && timer.elapsed() < 2000) {
        // Work queued to this thread is handled only while events are pumped, so a plain sleep
        // here would never let a queued result arrive.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    // One more pass, so that updates queued by the change that ended the wait are handled before
    // the picture.
    QApplication::processEvents();
}

// Two months of daily dollar prices ending yesterday, a gentle rise with waves.
MarketHistorySeries dollarMonth(const SceneContext& c)
{
    MarketHistorySeries series{"USD", "1m", "IRT", "daily", "nerkhara", {}};
    // The instant is cut to a whole day first. At 15:00 on 10 March of a common year the start is
    // 8 February, and the thirty points run from noon that day to noon on 9 March.
    const Date start = std::chrono::floor<std::chrono::days>(c.now) - std::chrono::days(30);
    for (int day = 0; day < 30; ++day) {
        // Built from the day number alone, with no random part, so each run draws the same curve.
        // Day 0 gives 78000 + 0 + 0 + 300 = 78300.
        const double value = 78000 + day * 130 + 900 * std::sin(day / 3.0) + 300 * std::cos(day * 1.7);
        series.points.push_back({start + std::chrono::days(day) + 12h, std::round(value)});
    }
    return series;
}

enum class ChartPhase { loading, failed, empty, loaded };

// A host with a margin around the view, shown offscreen at the scene's size
// before the picture is taken, so the view loads as it would on screen.
std::unique_ptr<QWidget> host(QSize size)
{
    auto widget = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(widget.get());
    // The margins come out of the scene's size: a 404 by 224 host leaves 380 by 200 for the view,
    // and a 324 by 214 host leaves 300 by 190.
    layout->setContentsMargins(12, 12, 12, 12);
    widget->resize(size);
    return widget;
}

// Builds the real chart over a fetch that answers from `phase`, shows it, and returns it once
// loading has ended or the wait has run out. The loading picture returns without that wait.
std::unique_ptr<QWidget> chart(const SceneContext& c, ChartPhase phase)
{
    MarketHistoryChartView::Options options;
    options.clock = c.clock;
    // The phase and the series are captured by value, because the model may call this after
    // chart() has returned. The instrument and range asked for are ignored, so each request gets
    // the same answer.
    options.model.fetch = [phase, series = dollarMonth(c)](const MarketInstrument&, MarketHistoryRange,
                                                          const std::optional<std::string>&,
                                                          std::stop_token stop) -> MarketHistoryResult {
        switch (phase) {
        case ChartPhase::loading: {
            // Still on its way when the picture is taken; ends when the chart goes.
            std::mutex mutex;
            // The `_any` variant is the one whose waits accept a stop token; a plain
            // condition_variable could not be woken by the stop request.
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            // The predicate is always false, so a notification or a spurious wake-up can't end the
            // wait. Only a stop request or the thirty seconds does, and the calling thread is
            // blocked until then.
            never.wait_for(lock, stop, 30s, [] { return false; });
            return MarketHistoryError{MarketHistoryError::Kind::transport, {}, {}};
        }
        case ChartPhase::failed: return MarketHistoryError{MarketHistoryError::Kind::badServerResponse, {}, {}};
        case ChartPhase::empty: return MarketHistorySeries{"USD", "1m", "IRT", "daily", "nerkhara", {}};
        case ChartPhase::loaded: return series;
        }
        // Each of the four phases returns inside the switch, so this is reached only by a value
        // outside the enum.
        return series;
    };
    MarketPriceDisplay quote = dollarQuote(c);
    // The price text stays, but without the history quote the chart is given no point from either
    // source, the fetched series being empty too.
    if (phase == ChartPhase::empty) quote.historyQuote.reset();
    auto frame = host({404, 224});
    // Locale and direction are set on the frame before the view is created as its child, so the
    // view inherits them from the start.
    frame->setLocale(c.locale());
    frame->setLayoutDirection(c.direction());
    auto* view = new MarketHistoryChartView(item("USD"), c.persian(), quote, options, frame.get());
    frame->layout()->addWidget(view);
    // Must come before the wait below: the view loads once it is shown, so waiting first would
    // only use up the two seconds.
    presentScene(*frame, frame->size());
    // The loading phase is left out because its fetch holds on for up to thirty seconds, and
    // settle() would spend its full two seconds for nothing.
    if (phase != ChartPhase::loading)
        settle([&] { return view->model().state().phase != MarketHistoryChartModel::Phase::loading; });
    // A reading in progress: the guide and the marker on a point of the past.
    if (phase == ChartPhase::loaded) view->plot()->setSelection(18);
    return frame;
}

// Types `keys` by clicking the view's own buttons, so the number shown has gone through the same
// input path as a user's. `rate` must be decimal text that dec() can parse.
std::unique_ptr<QWidget> calculator(const SceneContext& c, const char* id, const char* keys, const char* rate)
{
    // Parsed here and captured by value, so the rate callback depends on neither the `rate`
    // pointer nor this call's lifetime.
    const Decimal toman = dec(rate);
    auto view = std::make_unique<MarketCalculatorView>(
        item(id), c.persian(), [toman](bool perGram) -> std::optional<MarketConversionRate> {
            // The same rate spread over 31.1034768 grams: 276400000 becomes about 8,886,466 for
            // one gram.
            if (perGram) return MarketConversionRate{toman / dec("31.1034768"), false, false};
            return MarketConversionRate{toman, false, false};
        });
    // Each character becomes an object name: '1' gives "price.calculator.1", while '=' and '.'
    // have names of their own.
    for (const char* key = keys; *key; ++key) {
        const QString name = *key == '=' ? QStringLiteral("price.calculator.equals")
                           : *key == '.' ? QStringLiteral("price.calculator.decimal")
                                         : QStringLiteral("price.calculator.%1").arg(QChar::fromLatin1(*key));
        // A key with no matching button is passed over silently, so a renamed button shows up as a
        // missing digit in the picture, not as a failure.
        if (auto* button = view->findChild<QAbstractButton*>(name)) button->click();
    }
    return view;
}

std::unique_ptr<QWidget> daySummary(const SceneContext& c)
{
    CalendarMarketSummaryModel::Options options;
    options.clock = c.clock;
    options.fetch = [](const CivilDay&, const std::vector<MarketInstrument>&, std::stop_token) {
        using Value = CalendarMarketPrices::Value;
        // The day and the list asked for are ignored. IR-FOOLAD is requested below but has no
        // entry here, so the picture also covers an instrument without a price.
        return CalendarMarketPrices::Prices{
            // Today's averages beside the fixture's live prices; the ounce read live.
            {item("USD"), Value{dec("100850"), "IRT", Value::Method::average}},
            {item("EMAMI"), Value{dec("84100000"), "IRT", Value::Method::average}},
            {item("BTC"), Value{dec("100120.5"), "USDT", Value::Method::average}},
            {item("XAU"), Value{dec("2641.35"), "USD", Value::Method::observation}},
        };
    };
    // The day is read in the market's zone, not the machine's, so the date doesn't depend on where
    // the picture is taken.
    const CivilDay today = CivilDay::from(c.now, TehranMarketDay::zone());
    auto frame = host({324, 214});
    frame->setLocale(c.locale());
    frame->setLayoutDirection(c.direction());
    auto* view = new CalendarMarketSummaryView(
        today, c.persian(), std::vector<MarketInstrument>{item("USD"), item("EMAMI"), item("BTC"), item("XAU"),
                                                          item("IR-FOOLAD")},
        options, frame.get());
    frame->layout()->addWidget(view);
    presentScene(*frame, frame->size());
    settle([&] { return !view->model().state().loading; });
    return frame;
}

void shareCard(QPainter& p, const QRect& rect, const SceneContext& c, MarketShareFormat format)
{
    const auto content = MarketShareContent::make(item("USD"), dollarQuote(c), c.persian());
    // With no content to share, the sheet is left unpainted.
    if (!content) return;
    const MarketShareCanvas canvas = shareCanvas(format);
    // The card at its design size beside a half-size preview of the same composition.
    MarketShareCard::paint(p, QRectF(16, 16, canvas.width, canvas.height), *content, format);
    // Starts 16 past the right edge of the full card. Halving both sides keeps the proportions, so
    // the two cards can be compared directly.
    MarketShareCard::paint(p, QRectF(16 + canvas.width + 16, 16, canvas.width / 2.0, canvas.height / 2.0), *content,
                           format);
    (void)rect;
}

// A widget inside a margin, on the window colour.
std::unique_ptr<QWidget> framed(std::unique_ptr<QWidget> inner, int margin = 12)
{
    auto host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(margin, margin, margin, margin);
    // The layout makes the widget a child of the host, which then deletes it; release() gives up
    // the first owner so it isn't deleted twice.
    layout->addWidget(inner.release());
    return host;
}

const SceneRegistrar calculatorDollar{{"tools-calculator", {360, 470}, [](const SceneContext& c) {
                                           return framed(calculator(c, "USD", "1250=", "82350"));
                                       }}};
// No '=' at the end, unlike the dollar scene, so this one shows an entry still being typed.
const SceneRegistrar calculatorOunce{{"tools-calculator-ounce", {360, 470}, [](const SceneContext& c) {
                                          return framed(calculator(c, "XAU", "0.5", "276400000"));
                                      }}};
// The size repeats the one chart() gives its host; change both together, here and in the three
// scenes below.
const SceneRegistrar chartLoading{{"history-chart-loading", {404, 224}, [](const SceneContext& c) {
                                       return chart(c, ChartPhase::loading);
                                   }}};
const SceneRegistrar chartFailed{{"history-chart-failed", {404, 224}, [](const SceneContext& c) {
                                      return chart(c, ChartPhase::failed);
                                  }}};
const SceneRegistrar chartEmpty{{"history-chart-empty", {404, 224}, [](const SceneContext& c) {
                                     return chart(c, ChartPhase::empty);
                                 }}};
const SceneRegistrar chartLoaded{{"history-chart-loaded", {404, 224}, [](const SceneContext& c) {
                                      return chart(c, ChartPhase::loaded);
                                  }}};
// The size must match the host made in daySummary().
const SceneRegistrar daySummaryScene{{"calendar-day-prices", {324, 214}, daySummary}};
// The empty third field is the place of the widget builder; a painted scene fills the fourth
// instead. The width fits a card 360 wide: 16 + 360 + 16 + 180 + 16 = 588.
const SceneRegistrar shareSquare{{"share-card-square", {588, 392}, {},
                                  [](QPainter& p, const QRect& r, const SceneContext& c) {
                                      shareCard(p, r, c, MarketShareFormat::square);
                                  }}};
const SceneRegistrar shareStory{{"share-card-story", {588, 672}, {},
                                 [](QPainter& p, const QRect& r, const SceneContext& c) {
                                     shareCard(p, r, c, MarketShareFormat::story);
                                 }}};
const SceneRegistrar credits{{"about-market-credits", {420, 340}, [](const SceneContext& c) {
                                  return framed(std::make_unique<MarketDataCreditsView>(c.persian()));
                              }}};

} // namespace
} // namespace tirak::screenshots
