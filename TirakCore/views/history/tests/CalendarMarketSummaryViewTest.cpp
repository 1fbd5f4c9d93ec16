/*
 * Checks which rows the day-prices panel shows, keeps or drops as its day, favourites and
 * visibility change. The fixture gives the view a fixed clock and a made-up fetch that counts its
 * calls and derives the dollar price from the day, so a price tells which load it came from. The
 * tests change the view, let until run the event loop until the answer has arrived, then look rows
 * up by instrument id and read their labels. No test leaves the rows to a real price service.
 */
#include "TirakCore/views/history/CalendarMarketSummaryView.h"

#include "TirakCore/testing/JoinedThreads.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tirak {
namespace {

using namespace std::chrono_literals;
using Value = CalendarMarketPrices::Value;

// The result is dereferenced unchecked, so the id must be one that fromID knows.
MarketInstrument item(const char* id) { return *MarketInstrument::fromID(id); }

// 15:30 in Tehran on 20 Dey 1404.
const Date now = dateFromSecondsSince1970(1'768'046'400);
// Must stay the Tehran day of `now`: that is noon UTC, and three and a half hours more still fall
// on the same day. The 21st is thus in the future for the view.
const CivilDay today = *CivilDay::validated(1404, 10, 20);

// Runs the event loop on the calling thread, since queued updates reach the view only there. Gives
// up with false after ten seconds; on success it handles events once more, for updates queued just
// as the condition came true.
bool until(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10'000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(2ms);
    }
    QApplication::processEvents();
    return true;
}

// Collects hidden labels too, so visibility has to be checked separately.
QStringList texts(const QWidget& row)
{
    QStringList result;
    for (const QLabel* label : row.findChildren<QLabel*>()) result << label->text();
    return result;
}

class CalendarMarketSummaryViewTest : public ::testing::Test {
protected:
    // Qt needs the application object before the first widget is made.
    void SetUp() override { viewtesting::application(); }

    CalendarMarketSummaryModel::Options options()
    {
        CalendarMarketSummaryModel::Options options;
        options.clock = std::make_shared<ManualClock>(now);
        options.runner = loads.runner();
        // Ignores the asked favourites and the stop token. The share therefore has no price, and a
        // load that was replaced still delivers its answer, which the view has to discard.
        options.fetch = [this](const CivilDay& day, const std::vector<MarketInstrument>&, std::stop_token) {
            ++requests;
            // The earlier day answers last, long after the later one.
            if (day.day() == 18) std::this_thread::sleep_for(600ms);
            return CalendarMarketPrices::Prices{
                {item("USD"), Value{Decimal(day.day() * 1000), "IRT", Value::Method::average}},
                {item("XAU"), Value{Decimal(3321), "USD", Value::Method::close}},
            };
        };
        return options;
    }

    // Atomic because the fetch may count on a loading thread while the test reads. It goes up when
    // a fetch begins, not when its prices arrive, so tests also wait for the end of loading or for
    // a row.
    std::atomic<int> requests{0};
    testing::JoinedThreads loads; // last: joined before the rest goes
};

TEST_F(CalendarMarketSummaryViewTest, RowsOfTheSelectedDayOnly)
{
    CalendarMarketSummaryView view(*CivilDay::validated(1404, 10, 18), true,
                                   {item("USD"), item("XAU"), item("IR-FOOLAD")}, options());
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // Makes sure that the load for the 18th is really under way before the day changes; otherwise
    // no late answer would come to be dropped.
    ASSERT_TRUE(until([&] { return requests == 1; }));
    view.setSelection(*CivilDay::validated(1404, 10, 19), {item("USD"), item("XAU"), item("IR-FOOLAD")});
    ASSERT_TRUE(until([&] { return !view.model().state().loading; }));
    // Let the slow answer for the 18th come back: it is dropped.
    std::this_thread::sleep_for(800ms);
    QApplication::processEvents();

    // The fetch prices the dollar at the day times 1000, so 19,000 belongs to the 19th; a late
    // answer for the 18th would have put 18,000 here.
    auto* dollar = view.findChild<QWidget*>("USD");
    ASSERT_NE(dollar, nullptr);
    // Persian: the number isolated, Latin digits, the unit after it in reading order.
    EXPECT_TRUE(texts(*dollar).contains(QString::fromUtf8("\u200F\u206619,000\u2069 تومان")));
    auto* ounce = view.findChild<QWidget*>("XAU");
    ASSERT_NE(ounce, nullptr);
    EXPECT_TRUE(texts(*ounce).contains(QString::fromUtf8("نرخ پایانی")));
    // The marks around the amount are a right-to-left mark, then the start and the end of a
    // left-to-right isolate.
    EXPECT_TRUE(texts(*ounce).contains(QStringLiteral("\u200F\u2066$3,321\u2069")));
    // The fetch has no price for the share. Its row must still be there and say so, both on screen
    // and in its accessible name.
    auto* share = view.findChild<QWidget*>("IR-FOOLAD");
    ASSERT_NE(share, nullptr);
    EXPECT_TRUE(texts(*share).contains(QString::fromUtf8("در دسترس نیست")));
    EXPECT_TRUE(share->accessibleName().endsWith(QString::fromUtf8("در دسترس نیست")));
}

TEST_F(CalendarMarketSummaryViewTest, AmountUnitSideFollowsTheLanguage)
{
    // A Persian toman amount reads "19,000 toman": its unit shows to the left of the number.
    struct Case {
        bool persian;
        const char* unit;
        viewtesting::Side side;
    };
    // The 19th avoids the slow answer of the 18th, and a single favourite leaves no doubt about
    // whose amount label is found.
    for (const Case& c : {Case{true, "تومان", viewtesting::Side::left}, Case{false, "toman", viewtesting::Side::right}}) {
        CalendarMarketSummaryView view(*CivilDay::validated(1404, 10, 19), c.persian, {item("USD")}, options());
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        ASSERT_TRUE(until([&] { return view.findChild<QLabel*>("amount") != nullptr; }));
        const QLabel& amount = *view.findChild<QLabel*>("amount");
        EXPECT_EQ(viewtesting::unitSide(amount, QString::fromUtf8(c.unit)), c.side)
            << amount.text().toStdString() << " shows its unit " << viewtesting::name(viewtesting::unitSide(amount, QString::fromUtf8(c.unit)));
    }
}

TEST_F(CalendarMarketSummaryViewTest, ShownAgainWithTheSamePricesItKeepsItsRows)
{
    CalendarMarketSummaryView view(today, false, {item("USD"), item("XAU")}, options());
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    ASSERT_TRUE(until([&] {
        const QWidget* row = view.findChild<QWidget*>("USD");
        return requests == 1 && row && row->isVisible();
    }));
    // A QPointer turns null when its widget is deleted, so a new row made at the same address
    // cannot pass for the old one.
    QPointer<QWidget> dollar = view.findChild<QWidget*>("USD");
    // The panel closed and opened again: the prices are fetched anew and come back the same.
    view.hide();
    view.show();
    // The second request proves that reopening fetched again; the end of loading proves that its
    // answer was taken in before the rows are compared.
    ASSERT_TRUE(until([&] { return requests == 2 && !view.model().state().loading; }));
    EXPECT_EQ(view.findChild<QWidget*>("USD"), dollar.data());
    ASSERT_TRUE(dollar);
    EXPECT_TRUE(dollar->isVisible());
    EXPECT_TRUE(texts(*dollar).contains(QStringLiteral("20,000 toman")));
    // Other favourites are other rows.
    view.setSelection(today, {item("XAU")});
    ASSERT_TRUE(until([&] {
        const QWidget* ounce = view.findChild<QWidget*>("XAU");
        return requests == 3 && ounce && ounce->isVisible();
    }));
    EXPECT_EQ(view.findChild<QWidget*>("USD"), nullptr);
}

TEST_F(CalendarMarketSummaryViewTest, LoadedAheadItShowsItsRowsAtOnceThenWhatTheFreshLoadBrings)
{
    auto fresher = options();
    fresher.fetch = [this](const CivilDay&, const std::vector<MarketInstrument>&, std::stop_token) {
        // Each load finds the dollar a thousand dearer.
        const int load = ++requests;
        // The first load gives 20,000 and the second 21,000, so the text tells which load a row
        // shows.
        return CalendarMarketPrices::Prices{{item("USD"), Value{Decimal(19'000 + 1'000 * load), "IRT", Value::Method::average}}};
    };
    CalendarMarketSummaryView view(today, false, {item("USD")}, fresher);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    bool rowsChanged = false;
    // Connected before the load starts, so the signal cannot be missed.
    QObject::connect(&view, &CalendarMarketSummaryView::rowsChanged, [&rowsChanged] { rowsChanged = true; });
    // The view has not been shown yet, so this call alone starts the first load.
    ASSERT_TRUE(view.loadAhead());
    ASSERT_TRUE(until([&] { return rowsChanged; }));
    const QWidget* dollar = view.findChild<QWidget*>("USD");
    ASSERT_NE(dollar, nullptr);
    EXPECT_TRUE(texts(*dollar).contains(QStringLiteral("20,000 toman")));

    view.show();
    // The fresh load must not count as loading while there are rows from the one made ahead.
    EXPECT_FALSE(view.model().state().loading);
    // The fresh load may already have replaced the row: look it up again.
    const QWidget* shown = view.findChild<QWidget*>("USD");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    ASSERT_TRUE(until([&] {
        const QWidget* row = view.findChild<QWidget*>("USD");
        return requests == 2 && row && texts(*row).contains(QStringLiteral("21,000 toman"));
    }));
}

TEST_F(CalendarMarketSummaryViewTest, NothingForTomorrow)
{
    CalendarMarketSummaryView view(*CivilDay::validated(1404, 10, 21), false, {item("USD")}, options());
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    // Asks whether a label would show within the view, whatever the state of the view's own
    // window.
    for (const QLabel* label : view.findChildren<QLabel*>()) EXPECT_FALSE(label->isVisibleTo(&view));
    EXPECT_EQ(requests, 0);
    // The same view must recover from a day with nothing to show: moving to today makes exactly
    // one request and brings the row.
    view.setSelection(today, {item("USD")});
    ASSERT_TRUE(until([&] { return !view.model().state().loading; }));
    EXPECT_EQ(requests, 1);
    EXPECT_NE(view.findChild<QWidget*>("USD"), nullptr);
}

} // namespace
} // namespace tirak
