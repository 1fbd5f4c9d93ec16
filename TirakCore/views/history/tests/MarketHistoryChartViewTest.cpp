/*
 * Runs the price history chart against a local HTTP server that answers with fixed JSON, and
 * checks what a reader of the chart would see. The fixture points the configuration at that
 * server, builds an English or Persian view and pumps Qt events until the view's model reaches the
 * awaited phase. The tests then click, hover, press keys, use the accessibility interface or hide
 * the view, and compare its texts and selection with the figures served. The last test needs
 * neither server nor chart view: it renders a bare plot and looks at its pixels.
 */
#include "TirakCore/views/history/MarketHistoryChartView.h"

#include "TirakCore/history/MarketHistoryService.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/testing/TestHttpServer.h"
#include "TirakCore/views/history/HistoryPlotView.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using testing::TestHttpAnswer;
using testing::TestHttpRequest;
using testing::TestHttpServer;
using Phase = MarketHistoryChartModel::Phase;

constexpr const char* path = "/api/market/history";

// Noon UTC on 1 to 3 June 2025, the dollar in toman.
std::string answer(const std::string& range, const std::string& points = "[1748779200, 58000], [1748865600, 58250.5], [1748952000, 59100]")
{
    // 1748736000 is midnight UTC on 1 June 2025; 43200 seconds more give the first stamp, and each
    // further point adds 86400. At noon UTC the calendar date is the same for offsets from -12 to
    // just under +12 hours. An empty `points` still gives well-formed JSON, with an empty array.
    return R"({"asset": "USD", "range": ")" + range + R"(", "unit": "IRT", "interval": "daily", "source": "nerkhara",
               "points": [)" + points + "]}";
}

// The order of steps matters: constructing the fixture stores the current configuration in
// `saved`, SetUp() replaces it, the test makes its view, and TearDown() puts the old one back so
// that later tests do not inherit this server's address.
class MarketHistoryChartViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewtesting::application();
        Configuration::setCurrentForTesting(
            Configuration::fromText(nlohmann::json{{"services", {{"maker", server.baseUrl()}}}}.dump()));
    }
    void TearDown() override { Configuration::setCurrentForTesting(saved); }

    std::unique_ptr<MarketHistoryChartView> make(bool fa = false)
    {
        MarketHistoryChartView::Options options;
        // A fixed clock keeps the fixed points recent however late the test runs. 1749000000 is
        // 48000 seconds after the last point, so 01:20 UTC on 4 June.
        options.clock = std::make_shared<ManualClock>(dateFromSecondsSince1970(1'749'000'000)); // 4 June 2025
        auto view = std::make_unique<MarketHistoryChartView>(MarketInstrument::fiat(FiatCurrency::usd), fa, quote,
                                                             options);
        // show() then goes through layout and visibility as usual, but no window appears on the
        // desktop.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(380, 200);
        return view;
    }

    // Pumps events until `done` holds; false after ten seconds.
    static bool until(const std::function<bool()>& done)
    {
        // The condition is tested before the time, so one that already holds succeeds without
        // waiting. The short sleep keeps the loop from spinning while an answer is on its way.
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 10'000) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(2ms);
        }
        // One more round delivers events that were posted by the very change `done` was waiting
        // for, such as deferred layout.
        QApplication::processEvents();
        return true;
    }

    static QWidget* page(const MarketHistoryChartView& view) { return view.findChild<QStackedWidget*>()->currentWidget(); }

    static bool pageShows(const MarketHistoryChartView& view, const QString& text)
    {
        // isVisibleTo() asks whether the label would show if its page did, so a label hidden
        // explicitly does not count even when its text matches.
        for (const QLabel* label : page(view)->findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(page(view))) return true;
        // findChildren() leaves out the page itself, which may be a plain label rather than a
        // container.
        if (auto* label = qobject_cast<QLabel*>(page(view))) return label->text() == text;
        return false;
    }

    const Configuration saved = Configuration::current();
    TestHttpServer server;
    // Passed to the view by make(). Tests that need a live price fill it first; later changes are
    // handed over with setQuote().
    MarketPriceDisplay quote;
};

TEST_F(MarketHistoryChartViewTest, EveryPhase)
{
    std::atomic<int> calls{0};
    // The answers follow the order of the calls: 0 fails, 1 has no points, 2 and later have three.
    // The 300 ms delay on the failure leaves time to see the loading text before it.
    server.on("GET", path, [&](const TestHttpRequest& request) {
        const int call = calls++;
        if (call == 0) return TestHttpAnswer::serverError(500).withDelay(300ms);
        if (call == 1) return TestHttpAnswer::json(answer(*request.queryValue("range"), ""));
        return TestHttpAnswer::json(answer(*request.queryValue("range")));
    });
    auto view = make();
    view->show();
    // Loading, then the failure with its retry button.
    EXPECT_TRUE(pageShows(*view, "Loading price history\u2026"));
    ASSERT_TRUE(until([&] { return view->model().state().phase == Phase::failed; }));
    EXPECT_TRUE(pageShows(*view, "Price history couldn\u2019t be loaded."));
    auto* retry = view->findChild<QPushButton*>("price.history.retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisibleTo(view.get()));

    // Retried: an empty range.
    retry->click();
    ASSERT_TRUE(until([&] { return view->model().state().phase == Phase::loaded; }));
    EXPECT_TRUE(pageShows(*view, "No prices are available for this period."));

    // Another range: the plot, read at its last point.
    auto* year = view->findChild<QWidget*>("price.history.range")->findChildren<QToolButton*>().at(3);
    year->click();
    // The phase may still be "loaded" from the empty answer, so it proves nothing alone; waiting
    // for a readout as well makes sure the new points have arrived.
    ASSERT_TRUE(until([&] { return view->model().state().phase == Phase::loaded && view->plot()->readout(); }));
    // The fourth range button, index 3, must ask for one year; the last recorded request shows
    // what was really sent.
    EXPECT_EQ(server.requests(path).back().queryValue("range"), "1y");
    EXPECT_EQ(view->valueText(), "59,100 toman");
    EXPECT_EQ(view->dateText(), "Jun 3, 2025");
}

TEST_F(MarketHistoryChartViewTest, ReadingByPointerKeysAndAccessibility)
{
    server.on("GET", path, [](const TestHttpRequest& request) {
        return TestHttpAnswer::json(answer(*request.queryValue("range")));
    });
    quote.primary = "59,400 toman";
    // The live quote is stamped 38000 seconds after the last served point, so it sorts behind it
    // as a fourth point with index 3.
    quote.historyQuote = MarketHistoryQuote{{dateFromSecondsSince1970(1'748'990'000), 59400}, "IRT", true};
    auto view = make();
    view->show();
    ASSERT_TRUE(until([&] { return view->plot()->readout() != nullptr; }));
    HistoryPlotView* plot = view->plot();
    // The live price is the last point and reads as the price pages show it.
    EXPECT_EQ(view->valueText(), "59,400 toman");

    // Hovering the left edge reads the first point; leaving returns to the last.
    QMouseEvent hover(QEvent::MouseMove, QPointF(0, 50), plot->mapToGlobal(QPointF(0, 50)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers at once, so the reading can be checked on the next line without pumping
    // events.
    QApplication::sendEvent(plot, &hover);
    EXPECT_EQ(view->valueText(), "58,000 toman");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    EXPECT_EQ(view->valueText(), "59,400 toman");

    // Dragging past the right edge holds the last point; lifting the finger ends the reading.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5000, 50), plot->mapToGlobal(QPointF(5000, 50)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &press);
    // Three served points and the live one make the last index 3. The x of 5000 lies far outside a
    // view 380 wide, so the position has to be held at the end of the line.
    EXPECT_EQ(plot->selection(), 3u);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5000, 50), plot->mapToGlobal(QPointF(5000, 50)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &release);
    EXPECT_EQ(plot->selection(), std::nullopt);

    // Arrow keys step from the last point.
    EXPECT_EQ(plot->focusPolicy(), Qt::StrongFocus);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // With no selection the step starts from index 3, the live price, and lands on index 2: 59,100
    // on 3 June.
    QApplication::sendEvent(plot, &left);
    EXPECT_EQ(view->valueText(), "59,100 toman");
    EXPECT_EQ(view->dateText(), "Jun 3, 2025");

    // The accessibility actions move the same reading.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(plot);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Price chart");
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(plot->selection(), 1u);
    // One step down from index 2 reaches 2 June, whose served value 58250.5 reads without its
    // fraction.
    EXPECT_EQ(accessible->text(QAccessible::Value), "Jun 2, 2025, 58,250 toman");
    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(plot->selection(), 2u);

    // A new live price keeps the reading where it is.
    quote.primary = "59,450 toman";
    quote.historyQuote->point.value = 59450;
    view->setQuote(quote);
    // Index 2 is a served point, not the live one, so neither the selection nor its text may move
    // when 59,400 becomes 59,450.
    EXPECT_EQ(view->plot()->selection(), 2u);
    EXPECT_EQ(view->valueText(), "59,100 toman");
}

TEST_F(MarketHistoryChartViewTest, PersianReadoutAndHidingStopsTheLoad)
{
    server.on("GET", path, [](const TestHttpRequest& request) {
        return TestHttpAnswer::json(answer(*request.queryValue("range")));
    });
    auto view = make(true);
    view->show();
    ASSERT_TRUE(until([&] { return view->plot()->readout() != nullptr; }));
    // No live quote is set here, so the last served point is read: 59,100 in Persian digits, with
    // U+066C between the thousands.
    EXPECT_EQ(view->valueText(), QString::fromUtf8("\u06F5\u06F9\u066C\u06F1\u06F0\u06F0 تومان"));
    // 3 June 2025 in the Persian calendar: 13 Khordad 1404.
    EXPECT_EQ(view->dateText(), QString::fromUtf8("۱۳ خرداد ۱۴۰۴"));
    // The plot stays left to right in a right-to-left chart.
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(view->plot()->layoutDirection(), Qt::LeftToRight);

    // Hidden during a reload: the load stops and the chart keeps its phase.
    server.on("GET", path, TestHttpAnswer::json(answer("1m")).withDelay(800ms));
    quote.historyProvider = "nobitex";
    view->setQuote(quote);
    // Checked without pumping events: a changed provider must start the reload inside setQuote()
    // itself.
    EXPECT_EQ(view->model().state().phase, Phase::loading);
    view->hide();
    // Longer than the 800 ms delay, so an answer that had not been stopped would be there by now
    // and the next round of events could turn the phase to loaded.
    std::this_thread::sleep_for(1200ms);
    QApplication::processEvents();
    EXPECT_EQ(view->model().state().phase, Phase::loading);
    // Shown again: a new load.
    server.on("GET", path, TestHttpAnswer::json(answer("1m")));
    view->show();
    ASSERT_TRUE(until([&] { return view->model().state().phase == Phase::loaded; }));
    // The load started by showing the view again must carry the provider that was set before it
    // was hidden.
    EXPECT_EQ(server.requests(path).back().queryValue("provider"), "nobitex");
}

TEST(HistoryPlotView, TheLineIsDrawnInItsColour)
{
    viewtesting::application();
    // Declared before the plot, which gets only its address: locals are destroyed in reverse
    // order, so the readout outlives the plot.
    HistoryReadout rising({{dateFromSecondsSince1970(0), 100}, {dateFromSecondsSince1970(86400), 200}}, "IRT", false,
                          std::nullopt, false);
    HistoryPlotView plot;
    plot.setReadout(&rising);
    const QImage image = viewtesting::render(plot, {200, 114});
    // The line rises from bottom left to top right: the middle of the plot is on it, in red.
    const QColor middle = image.pixelColor(100, 57);
    // Two points give one straight line, and (100, 57) is the centre of the 200 by 114 image. The
    // margin of 50 tells the line's red from a mere tint.
    EXPECT_GT(middle.red(), middle.green() + 50) << middle.name().toStdString();
    // Above the line only the window; below it the faint red area fill.
    const QColor above = image.pixelColor(20, 20);
    const QColor below = image.pixelColor(190, 30);
    // At x = 20 the line is still near the bottom, so y = 20 is above it; at x = 190 it is near
    // the top, so y = 30 is below it. Window grey may differ by up to 12 between red and green,
    // while the fill must lean to red by more than 8.
    EXPECT_LE(std::abs(above.red() - above.green()), 12) << above.name().toStdString();
    EXPECT_GT(below.red() - below.green(), 8) << below.name().toStdString();
}

} // namespace
} // namespace tirak
