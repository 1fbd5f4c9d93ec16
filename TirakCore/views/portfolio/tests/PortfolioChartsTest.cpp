// The history chart and the allocation view as widgets: what they draw, what
// the pointer, the keys and assistive technologies do with them.

#include "TirakCore/views/portfolio/PortfolioAllocationView.h"
#include "TirakCore/views/portfolio/PortfolioHistoryChart.h"
#include "TirakCore/views/portfolio/PortfolioPreview.h"

#include "TirakCore/testing/TestValues.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QPainter>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::dec;

MarketInstrument item(const char* id) { return *MarketInstrument::fromID(id); }

// Noon UTC, `n` days after 2 May 2026. That day is 12 Ordibehesht, so day(2) is the 14th in the
// spoken texts below.
Date day(int n) { return Date{std::chrono::sys_days{std::chrono::year{2026} / 5 / 2}} + std::chrono::hours(12 + 24 * n); }

// One point a day from day(0) on. An entry without characters still takes its day but gets no
// value, which is how the tests make gaps; toman is never set, so the charts here are shown in
// dollars.
std::vector<PortfolioPoint> series(std::initializer_list<const char*> usd)
{
    std::vector<PortfolioPoint> points;
    int n = 0;
    for (const char* value : usd) {
        PortfolioPoint point{day(n++)};
        if (*value) point.usd = dec(value);
        points.push_back(point);
    }
    return points;
}

// Adds up the differences of the three channels, so antialiased pixels still match: (10, 20, 30)
// and (20, 30, 50) differ by 40 and just pass the default. Alpha is not compared.
bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

class PortfolioChartsTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget. The scheme is set for each test, so
    // the pixel checks can compare with colours asked for with the same `false`.
    void SetUp() override
    {
        viewtesting::application();
        AppColorScheme::applyToApplication(false);
    }
};

TEST_F(PortfolioChartsTest, ChartShowsItsPlaceholderWithoutValues)
{
    // No points at all and points without values both count as nothing to draw; the loading flag
    // then decides which of the two sentences stands there.
    const struct {
        std::vector<PortfolioPoint> points;
        bool loading;
        bool fa;
        QString text;
    } cases[] = {
        {{}, true, false, "Loading price history…"},
        {series({"", ""}), false, false, "Daily history unavailable."},
        {{}, true, true, "در حال دریافت تاریخچه…"},
        {series({""}), false, true, "تاریخچهٔ روزانه در دسترس نیست."},
    };
    for (const auto& c : cases) {
        PortfolioHistoryChart chart;
        chart.setData(c.points, PortfolioCurrency::usd, c.fa, c.loading);
        EXPECT_FALSE(chart.hasGraph());
        EXPECT_EQ(chart.placeholderText(), c.text);
        chart.step(1);
        EXPECT_FALSE(chart.selection()) << "nothing to step through";
    }
    // The loading flag alone must not hide a graph: with values present, they are drawn while the
    // history is still being fetched.
    PortfolioHistoryChart loadingWithValues;
    loadingWithValues.setData(series({"1", "2"}), PortfolioCurrency::usd, false, true);
    EXPECT_TRUE(loadingWithValues.hasGraph());
}

TEST_F(PortfolioChartsTest, ChartIsReadByPointerKeysAndAssistiveActions)
{
    PortfolioHistoryChart chart;
    chart.setData(series({"1000", "", "1500", "2000"}), PortfolioCurrency::usd, false, false);
    chart.resize(305, 86); // drawing width 295: one day every 98.33 points
    chart.show();
    int changes = 0;
    QObject::connect(&chart, &PortfolioHistoryChart::selectionChanged, [&] { ++changes; });

    // With a margin of 5 on each side, x 110 is (110 - 5) / 98.33 = 1.07 days in, so day 1 is
    // nearest. x 112 gives 1.09 and the same day; the height plays no part.
    QTest::mouseMove(&chart, QPoint(110, 40));
    EXPECT_EQ(chart.selection(), day(1)) << "a day without value can be inspected";
    QTest::mouseMove(&chart, QPoint(112, 60));
    EXPECT_EQ(changes, 1) << "the same day is not written again";
    // x 2 and x 303 lie outside the drawing's 5 to 300, so the chart has to clamp them to its
    // first and last day.
    QTest::mouseMove(&chart, QPoint(2, 40));
    EXPECT_EQ(chart.selection(), day(0)) << "the left margin is the first day";
    QTest::mouseMove(&chart, QPoint(303, 40));
    EXPECT_EQ(chart.selection(), day(3)) << "the right margin is the last day";

    // Steps from day 3, where the pointer left the selection, so the keys and the pointer must
    // share one selection.
    QTest::keyClick(&chart, Qt::Key_Left);
    EXPECT_EQ(chart.selection(), day(2));
    EXPECT_EQ(chart.spokenSelection(), "14 Ordibehesht, $1,500");

    // Sent straight to the chart, so the check does not depend on where the real pointer is.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    EXPECT_FALSE(chart.selection()) << "leaving clears";

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Daily portfolio value chart");
    EXPECT_EQ(accessible->text(QAccessible::Value), "15 Ordibehesht, $2,000") << "the latest day when none is inspected";
    auto* actions = accessible->actionInterface();
    ASSERT_TRUE(actions);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(chart.selection(), day(3)) << "increment without selection selects the last day";
    // Two steps back from day 3 end on day 1, the gap: stepping stops at days without a value too,
    // and the text then says so in place of an amount.
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(accessible->text(QAccessible::Value), "13 Ordibehesht, Unavailable");
    EXPECT_EQ(chart.objectName(), "portfolio.chart");

    chart.hide();
    EXPECT_FALSE(chart.selection()) << "hiding clears";
}

TEST_F(PortfolioChartsTest, ChartDrawsRunsAndTheInspectedMarker)
{
    PortfolioHistoryChart chart;
    // Two runs; the second reaches the last day and ends in a dot.
    chart.setData(series({"500", "500", "", "500", "500"}), PortfolioCurrency::usd, false, false);
    // Day 2 is the gap between the runs, so this selection asks for the rule without a marker.
    chart.setSelection(day(2));
    // Width 210 leaves 200 pixels for four steps, 50 a day: the runs cover x 5 to 55 and 155 to
    // 205, and day 2 stands at 105. The samples below follow from this, so a new size or series
    // means new coordinates.
    const QImage image = viewtesting::render(chart, {210, 86});
    const QColor jade = TirakColors::jade(false);
    // The flat line lies across the middle (y 43); x runs 5 to 205 over four days.
    EXPECT_TRUE(near(image.pixelColor(30, 43), jade)) << "first run's line";
    EXPECT_TRUE(near(image.pixelColor(205, 43), jade)) << "the dot on the last day";
    // Taken in the corner, outside the drawing area, as the background the other pixels are
    // compared with.
    const QColor paper = image.pixelColor(1, 1);
    EXPECT_EQ(image.pixelColor(80, 43), paper) << "no line between the runs";
    // The inspected day without value: a rule, no marker.
    EXPECT_NE(image.pixelColor(105, 20), paper) << "rule at the missing day";
    EXPECT_EQ(image.pixelColor(105, 2), paper) << "the rule stays inside the margin";
}

// Fills the allocation only, in the order given; totals and points stay at their defaults. The
// fractions are passed on as they are, so each caller has to make them add up to 1.
PortfolioSummary summaryOf(std::initializer_list<std::pair<const char*, const char*>> shares)
{
    PortfolioSummary summary;
    for (const auto& [id, fraction] : shares) summary.allocation.push_back({item(id), dec(fraction)});
    return summary;
}

TEST_F(PortfolioChartsTest, AllocationCentreCountsInTheAppsLanguage)
{
    // The desktop's locale must not decide the digits.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const struct {
        bool fa;
        PortfolioSummary summary;
        QString centre;
    } cases[] = {
        {false, summaryOf({{"BTC", "1"}}), "1 asset"},
        {true, summaryOf({{"BTC", "1"}}), "۱ دارایی"},
        {false, summaryOf({{"USD", "0.5"}, {"BTC", "0.5"}}), "2 assets"},
        {true, summaryOf({{"USD", "0.4"}, {"BTC", "0.2"}, {"EUR", "0.15"}, {"ETH", "0.15"}, {"XAU", "0.1"}}),
         "۵ دارایی"},
    };
    // The count is of holdings, not of wedges: five holdings read as 5, although the ring draws
    // them as four wedges (see the next test).
    for (const auto& c : cases) {
        PortfolioAllocationView view(c.fa);
        view.setSummary(c.summary);
        EXPECT_EQ(view.centreText(), c.centre);
        EXPECT_FALSE(view.isWaiting());
    }
}

TEST_F(PortfolioChartsTest, AllocationIsChosenByRingMenuAndAssistiveActions)
{
    PortfolioAllocationView view(false);
    view.setSummary(summaryOf({{"USD", "0.4"}, {"BTC", "0.2"}, {"EUR", "0.15"}, {"ETH", "0.15"}, {"XAU", "0.1"}}));
    view.resize(300, 140);
    view.show();
    const int side = view.dial()->width();

    // The shares run clockwise from the top: USD's 0.4 ends at 144 degrees and BTC's 0.2 at 216,
    // so six o'clock, at 180, falls in BTC.
    QTest::mouseClick(view.dial(), Qt::LeftButton, {}, QPoint(side / 2, side - 2)); // six o'clock
    ASSERT_TRUE(view.choice());
    EXPECT_EQ(view.choice()->item, item("BTC"));
    EXPECT_EQ(view.centreText(), "20%");
    auto* share = view.findChild<ShrinkingLabel*>("portfolio.allocation.selection");
    ASSERT_TRUE(share);
    EXPECT_TRUE(share->isVisibleTo(&view));

    // Five pixels beside the centre is in the ring's hole, where no holding can be hit.
    QTest::mouseClick(view.dial(), Qt::LeftButton, {}, QPoint(side / 2 + 5, side / 2));
    EXPECT_FALSE(view.choice()) << "a click near the centre clears";

    // The smallest holding has its own menu entry, so it can be chosen even when the ring does not
    // single it out.
    auto* fifth = view.legendMenu()->findChild<QAction*>("portfolio.allocation.select.XAU");
    ASSERT_TRUE(fifth);
    EXPECT_EQ(fifth->text(), QString::fromUtf8("World gold ounce  \u00b7  \u206610%\u2069"));
    fifth->trigger();
    QApplication::processEvents();
    EXPECT_EQ(view.choice()->item, item("XAU"));
    // Five holdings still make four wedges. XAU is last by share, so only the choice can bring it
    // to index 2.
    const auto wedges = view.wedges();
    ASSERT_EQ(wedges.size(), 4u);
    EXPECT_EQ(wedges[2].id.item, item("XAU")) << "the chosen fifth takes the third place";
    EXPECT_EQ(view.selectionDescription(), "World gold ounce 10%");
    // Looked up again instead of using `fifth`, so the check does not rely on the old action
    // outliving the choice.
    EXPECT_FALSE(view.legendMenu()->findChild<QAction*>("portfolio.allocation.select.XAU")->icon().isNull())
        << "the chosen holding is checked";

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.dial());
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Asset allocation");
    // The step follows the order of the summary, where ETH comes just before XAU, and not that of
    // the wedges, where BTC does.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(view.choice()->item, item("ETH"));
    view.legendMenu()->findChild<QAction*>("portfolio.allocation.all")->trigger();
    EXPECT_FALSE(view.choice());
    EXPECT_EQ(accessible->text(QAccessible::Value), "All holdings");
}

TEST_F(PortfolioChartsTest, AllocationWaitsForPrices)
{
    PortfolioAllocationView view(true);
    view.setSummary(summaryOf({{"USD", "1"}}));
    view.choose(PortfolioAllocationDial::Key::asset(item("USD")));
    // A summary without allocation stands for missing prices. The dial must give way to the note,
    // but the choice made above is not to be cleared.
    view.setSummary(PortfolioSummary{});
    EXPECT_TRUE(view.isWaiting());
    EXPECT_TRUE(view.dial()->isHidden());
    auto* note = view.findChild<QLabel*>("portfolio.allocation.unavailable");
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), "در انتظار قیمت دارایی\u200cها");
    // The choice outlives the gap and matches again when the holding returns.
    view.setSummary(summaryOf({{"USD", "1"}}));
    // The share in the centre proves the choice is back; without one it would show the count of
    // assets.
    EXPECT_EQ(view.centreText(), "100%");
}

TEST_F(PortfolioChartsTest, AllocationLegendNameStandsBesideItsDot)
{
    // Dot, name, then the free space, then the share at the far edge; in
    // either language, whatever direction the painter comes with (on screen
    // it is the widget's own).
    for (const bool fa : {false, true}) {
        for (const Qt::LayoutDirection painted : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(std::string(fa ? "fa" : "en") + (painted == Qt::RightToLeft ? ", painted right to left" : ""));
            PortfolioAllocationView view(fa);
            view.setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
            view.setSummary(summaryOf({{"USD", "0.5"}, {"BTC", "0.5"}}));
            viewtesting::render(view, {460, 140});
            auto* legend = view.findChild<QWidget*>("portfolio.allocation.legend");
            ASSERT_TRUE(legend);
            // Wide enough to leave free space between name and share, so a name pushed towards the
            // far edge would miss the range checked at the end.
            ASSERT_GT(legend->width(), 250);
            QImage image(legend->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            {
                // The painter lives in its own block so that it has finished before the pixels are
                // read. Only the children are drawn, without the widget's background, so the paper
                // stays the white filled in above.
                QPainter painter(&image);
                painter.setLayoutDirection(painted);
                legend->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            }
            // x counted from the legend's leading edge.
            auto at = [&](int x, int y) { return image.pixelColor(fa ? image.width() - 1 - x : x, y); };
            const QColor paper(Qt::white);
            int dotCentre = -1;
            // Going up column 3, the first inked pixel is taken as the dot's lower edge and the
            // centre as 3 above it: ink at y 60 gives 57. If nothing is found, -1 stays and stops
            // the test.
            for (int y = image.height() - 1; y >= 0 && dotCentre < 0; --y)
                if (!near(at(3, y), paper, 60)) dotCentre = y - 3; // the last line's dot, from below
            ASSERT_GE(dotCentre, 0) << "no dot at the leading edge";
            int nameStart = -1;
            // Starts at 8, past the dot, and looks at seven rows around its centre, as a single
            // row could miss the strokes of the first letter. If no ink is found, the -1 fails the
            // lower bound.
            for (int x = 8; x < image.width() && nameStart < 0; ++x)
                for (int dy = -3; dy <= 3; ++dy)
                    if (!near(at(x, dotCentre + dy), paper, 60)) nameStart = x;
            EXPECT_GE(nameStart, 10);
            EXPECT_LE(nameStart, 22) << "the name starts right after the dot";
        }
    }
}

TEST_F(PortfolioChartsTest, AllocationRingIsDrawnWithTheHoldingsColours)
{
    PortfolioAllocationView view(false);
    view.setSummary(summaryOf({{"USD", "0.5"}, {"BTC", "0.5"}}));
    // Choosing one of two equal halves gives a full and a dimmed band in the same picture, and the
    // two differ in reach as well.
    view.choose(PortfolioAllocationDial::Key::asset(item("BTC")));
    const QImage image = viewtesting::render(view, {320, 120});
    const QPoint origin = view.dial()->mapTo(&view, QPoint(0, 0));
    const int side = view.dial()->width();
    // Three o'clock is the dollars' band (dimmed), nine o'clock the chosen bitcoin's (full).
    const QColor usd = image.pixelColor(origin + QPoint(side - 10, side / 2));
    const QColor btc = image.pixelColor(origin + QPoint(4, side / 2));
    EXPECT_GT(usd.green(), usd.red()) << "the dollars' green";
    EXPECT_GT(btc.red(), btc.blue()) << "bitcoin's orange";
    const QColor paper = image.pixelColor(origin + QPoint(side / 2, 22)); // inside the ring, above the centre label
    EXPECT_EQ(image.pixelColor(origin + QPoint(side - 2, side / 2)), paper) << "an unchosen band stops short";
    EXPECT_NE(image.pixelColor(origin + QPoint(1, side / 2)), paper) << "the chosen band reaches the edge";
}

} // namespace
} // namespace tirak
