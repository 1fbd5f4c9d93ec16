// The portfolio card in its states: empty, waiting for quotes and history,
// partly valued and full, the currency switch and the inspected day.

#include "TirakCore/views/portfolio/PortfolioOverview.h"

#include "TirakCore/views/portfolio/PortfolioAllocationView.h"
#include "TirakCore/views/portfolio/PortfolioHistoryChart.h"
#include "TirakCore/views/portfolio/PortfolioHoldingsSheet.h"
#include "TirakCore/views/portfolio/PortfolioPreview.h"
#include "TirakCore/views/portfolio/PortfolioViewModel.h"
#include "TirakCore/views/portfolio/SetAsideNotice.h"

#include "TirakCore/market/MarketInk.h"
#include "TirakCore/testing/TestValues.h"
#include "TirakCore/views/common/AnchoredPopover.h"
#include "TirakCore/views/common/SegmentedControl.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::dec;

// The id must be one that fromID knows, as the result is dereferenced without a check.
MarketInstrument item(const char* id) { return *MarketInstrument::fromID(id); }

// 2026-05-12 12:00 UTC: 22 Ordibehesht 1405.
const Date now = Date{std::chrono::sys_days{std::chrono::year{2026} / 5 / 12}} + std::chrono::hours(12);

// Builds cards over view models that the fixture owns. A test's local cards go before the
// fixture's members do, so a card can refer to its model for its whole life.
class PortfolioOverviewTest : public ::testing::Test {
protected:
    // Widgets can't be constructed before the application object exists, so this runs ahead of the
    // test body.
    void SetUp() override { viewtesting::application(); }

    // Makes a model from the state and a card over it, and points `portfolio` at that model. A
    // second call moves `portfolio` on, so a test that changes the first card's state must do so
    // before it makes another card.
    std::unique_ptr<PortfolioOverview> card(PortfolioModel::State state, bool fa, int width = 720)
    {
        // The model lives on the heap, so the reference given to the card stays good when the
        // vector grows. The callback does nothing: these tests look at the card, not at what an
        // edit passes on.
        models.push_back(
            std::make_unique<PortfolioViewModel>(std::move(state), [](const Decimal&, const MarketInstrument&) {}));
        portfolio = models.back().get();
        auto made = std::make_unique<PortfolioOverview>(*portfolio, fa);
        made->resize(width, 260);
        return made;
    }

    // Each card's portfolio outlives every card of the test.
    std::vector<std::unique_ptr<PortfolioViewModel>> models;
    // The model of the card made last, null until card() has run. Tests call setState on it to see
    // the card follow.
    PortfolioViewModel* portfolio = nullptr;
};

// A summary valued now in both currencies over three days, changed by `change` dollars.
PortfolioModel::State valued(const char* usd, const char* toman, std::optional<const char*> change,
                             std::optional<const char*> percent)
{
    // Holdings, totals and points are filled in by hand here, so they needn't agree with one
    // another: 100 dollars are held whatever `usd` says.
    PortfolioModel::State state;
    state.holdings = {{item("USD"), dec("100")}};
    state.summary.usd = dec(usd);
    state.summary.toman = dec(toman);
    if (change) {
        state.summary.usdChange = dec(*change);
        // The toman change is the dollar change times a fixed 100,000, so "12.5" gives 1,250,000
        // toman.
        state.summary.tomanChange = dec(*change) * Decimal(100000);
    }
    // The percent is given apart from the change and is the same in both currencies. A test can
    // leave it out, or give it a sign that the change doesn't have.
    if (percent) {
        state.summary.usdChangePercent = dec(*percent);
        state.summary.tomanChangePercent = dec(*percent);
    }
    // Oldest first: two days ago, yesterday and now, with dollars rising by one a day. For
    // "1250.5" the points hold 1248.5, 1249.5 and 1250.5.
    for (int day = 0; day < 3; ++day) {
        PortfolioPoint point{now - std::chrono::days(2 - day)};
        point.usd = dec(usd) - Decimal(2 - day);
        // The middle day has dollars but no toman, which gives the inspection test a day without a
        // rate.
        if (day != 1) point.toman = dec(toman);
        state.summary.points.push_back(point);
    }
    state.summary.allocation = {{item("USD"), dec("1")}};
    return state;
}

TEST_F(PortfolioOverviewTest, EmptyCardInvitesToAddHoldings)
{
    // Walks the whole round in both languages: the invitation, the sheet it opens, and the sheet's
    // end.
    for (const bool fa : {false, true}) {
        auto view = card(portfoliopreview::empty(), fa);
        EXPECT_TRUE(view->isEmptyCard());
        auto* add = view->findChild<QPushButton*>("portfolio.add");
        ASSERT_TRUE(add);
        // The card itself isn't shown here, so isVisible() would be false. isVisibleTo() asks
        // whether the button would appear once the card did.
        EXPECT_TRUE(add->isVisibleTo(view.get()));
        EXPECT_EQ(add->text(), fa ? "افزودن دارایی" : "Add holdings");
        EXPECT_EQ(view->findChild<QLabel*>("portfolio.empty")->text(),
                  fa ? "هنوز دارایی ثبت نشده است." : "No holdings yet.");
        add->click();
        ASSERT_TRUE(view->holdingsSheet());
        EXPECT_EQ(view->holdingsSheet()->layoutDirection(), fa ? Qt::RightToLeft : Qt::LeftToRight);
        view->holdingsSheet()->doneButton()->click();
        // No event loop runs in the test, so a deferred delete would stay queued. Sending it by
        // hand lets the next line see the sheet gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(view->holdingsSheet()) << "dismissing ends the sheet";
    }
}

TEST_F(PortfolioOverviewTest, WaitingCardShowsWhatIsMissing)
{
    auto view = card(portfoliopreview::waiting(), false);
    EXPECT_FALSE(view->isEmptyCard());
    // A dash stands for the missing value on screen, while the accessible description says it in
    // words, since a screen reader can't make much of a dash.
    EXPECT_EQ(view->valueText(), "\u2014");
    EXPECT_EQ(view->findChild<ShrinkingLabel*>("portfolio.value")->accessibleDescription(), "Unavailable");
    EXPECT_EQ(view->equivalentText(), "Waiting for valuation quotes…");
    EXPECT_EQ(view->changeLineText(), "Loading monthly history…");
    EXPECT_EQ(view->chart()->placeholderText(), "Loading price history…");
    EXPECT_TRUE(view->allocation()->isWaiting());

    // The same state with loading over: the line must turn from "loading" to "unavailable", so the
    // two causes of a missing change stay distinct. The card picks this up from the model without
    // being rebuilt.
    auto idle = portfoliopreview::waiting();
    idle.isLoadingHistory = false;
    portfolio->setState(idle);
    EXPECT_EQ(view->changeLineText(), "One-month change unavailable.");

    // From here `portfolio` belongs to the Persian card, which is why the English card's state was
    // changed above.
    auto persian = card(portfoliopreview::waiting(), true);
    EXPECT_EQ(persian->equivalentText(), "دریافت نرخ\u200cهای لازم برای ارزش\u200cگذاری…");
    EXPECT_EQ(persian->changeLineText(), "دریافت روند یک\u200cماهه…");
}

// Pins down how the three lines of text round, shorten and sign their numbers, and that the
// equivalent is written in the currency that wasn't chosen.
TEST_F(PortfolioOverviewTest, FullCardWritesValuesInTheChosenCurrency)
{
    // Dollars from a thousand up lose their cents here, with halves going up: 1250.5 reads $1,251,
    // while 99.5 keeps its decimal. Totals in toman are compact, so 12345678 is 12.3M and 9950000
    // rounds to 10 million, but a change in toman is written in full. Negative changes use U+2212,
    // not a hyphen, and zero has no sign. Amounts too small to show become a bound: 0.001 dollars
    // reads "< $0.01" after its plus sign, and 0.004 percent reads "<0.01%" with no sign.
    const struct {
        const char* name;
        PortfolioModel::State state;
        PortfolioCurrency currency;
        bool fa;
        QString value, equivalent, change;
    } cases[] = {
        {"dollars", valued("1250.5", "125000000", "12.5", "1.01"), PortfolioCurrency::usd, false, "$1,251",
         "≈ 125M toman", "+$12.5 (+1.01%) Past month"},
        {"toman compact", valued("1250.5", "12345678", "12.5", "1.01"), PortfolioCurrency::toman, false,
         "12.3M toman", "≈ $1,251", "+1,250,000 toman (+1.01%) Past month"},
        {"Persian keeps Latin digits", valued("99.5", "9950000", "-3", "-2.9"), PortfolioCurrency::usd, true, "$99.5",
         "≈ 10 میلیون تومان", "\u2212$3 (\u22122.9%) یک ماه اخیر"},
        {"no percent, no parenthesis", valued("10", "1000000", "0", std::nullopt), PortfolioCurrency::usd, false, "$10",
         "≈ 1M toman", "$0 Past month"},
        {"tiny percent", valued("10", "1000000", "0.001", "0.004"), PortfolioCurrency::usd, false, "$10",
         "≈ 1M toman", "+< $0.01 (<0.01%) Past month"},
    };
    for (const auto& c : cases) {
        auto view = card(c.state, c.fa);
        view->setCurrency(c.currency);
        EXPECT_EQ(view->valueText(), c.value) << c.name;
        EXPECT_EQ(view->equivalentText(), c.equivalent) << c.name;
        EXPECT_EQ(view->changeLineText(), c.change) << c.name;
    }
}

TEST_F(PortfolioOverviewTest, ChangeIsColouredByItsDirection)
{
    const struct {
        const char* change;
        AdaptiveColor ink;
    } cases[] = {{"5", MarketInk::green}, {"-5", MarketInk::red}, {"0", MarketInk::neutral}};
    for (const auto& c : cases) {
        // The percent is 1 in all three cases, so red for "-5" and neutral for "0" show that the
        // change itself picks the colour, not the percent.
        auto view = card(valued("10", "1000000", c.change, "1"), false);
        auto* change = view->findChild<ShrinkingLabel*>("portfolio.change");
        const QImage image = viewtesting::render(*change, {160, 22});
        // The glyphs' cores are drawn in the ink.
        const QColor ink = QColor::fromRgb(QRgb(0xFF000000u | c.ink.light));
        // The distance between two colours is the sum of their three channel differences, at most
        // 3 × 255 = 765, so the search starts from the worst case.
        int closest = 765;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                // Antialiased edges blend ink with background and match neither, so the nearest
                // pixel in the image is what counts.
                closest = std::min(closest, std::abs(pixel.red() - ink.red()) + std::abs(pixel.green() - ink.green()) +
                                                std::abs(pixel.blue() - ink.blue()));
            }
        // 24 over three channels is about 8 a channel, which leaves room for rendering differences
        // but not for another ink.
        EXPECT_LE(closest, 24) << c.change;
    }
}

TEST_F(PortfolioOverviewTest, InspectedDayShowsThatDayUntilTheCurrencyChanges)
{
    auto view = card(valued("1250.5", "125000000", "12.5", "1.01"), false);
    view->show();
    // The points are read before the setState below, which replaces the summary they belong to.
    const auto& points = portfolio->summary().points;
    // Selecting on the chart is what starts an inspection; the card's texts follow from it. This
    // day holds 1249.5 dollars, written $1,250, and has no toman.
    view->chart()->setSelection(points[1].date);
    EXPECT_EQ(view->valueText(), "$1,250") << "that day's dollars, 1 less";
    EXPECT_EQ(view->equivalentText(), "Rate unavailable for this day");
    // The change line gives way to the inspected date. `now` is 22 Ordibehesht, so the middle
    // point is the 21st.
    EXPECT_EQ(view->changeLineText(), "21 Ordibehesht");
    EXPECT_EQ(view->findChild<ShrinkingLabel*>("portfolio.value")->accessibleName(), "Portfolio value on selected day");

    // Switching ends the inspection and brings back the current total, in its compact form.
    view->setCurrency(PortfolioCurrency::toman);
    EXPECT_FALSE(view->inspectedDate()) << "a currency change ends the inspection";
    EXPECT_EQ(view->valueText(), "125M toman");

    // Two days ago: 1250.5 - 2 = 1248.5 dollars, rounded to $1,249. The toman is in full here,
    // unlike the compact current total.
    view->chart()->setSelection(points[0].date);
    EXPECT_EQ(view->valueText(), "125,000,000 toman") << "an inspected day's toman in full";
    EXPECT_EQ(view->equivalentText(), "≈ $1,249");

    // The same day as before, but now the missing toman is the main value, so a dash takes its
    // place and the dollars don't stand in for it.
    view->chart()->setSelection(points[1].date);
    EXPECT_EQ(view->valueText(), "\u2014") << "no toman that day";

    // A recomputed summary without the inspected day shows the current values.
    auto later = valued("1300", "130000000", "10", "1");
    // The inspected point was at now - 24 h. Shifted by 12 hours, the points lie at now - 36 h,
    // now - 12 h and now + 12 h, so no point matches the selection.
    for (auto& point : later.summary.points) point.date += std::chrono::hours(12);
    later.version = 9;
    portfolio->setState(later);
    EXPECT_EQ(view->valueText(), "130M toman");
}

TEST_F(PortfolioOverviewTest, StaleNoteAndPersianTexts)
{
    auto state = valued("10", "1000000", "1", "1");
    state.summary.hasStalePrices = true;
    auto view = card(state, true);
    auto* stale = view->findChild<QLabel*>("portfolio.stale");
    ASSERT_TRUE(stale);
    EXPECT_TRUE(stale->isVisibleTo(view.get()));
    EXPECT_EQ(stale->text(), "ارزش سبد شامل آخرین قیمت\u200cهای ذخیره\u200cشده است.");
    EXPECT_EQ(view->findChild<QLabel*>("portfolio.title")->text(), "سبد دارایی");
    // The segments are dollars at 0 and toman at 1; the index matters, as the card's reset is
    // checked by it too.
    auto* picker = view->findChild<SegmentedControl*>("portfolio.currency");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->segment(1)->text(), "تومان");
    EXPECT_EQ(view->findChild<QToolButton*>("portfolio.configure")->accessibleName(), "ویرایش دارایی\u200cها");

    // The note is part of the card even when prices are fresh; it is merely hidden. That is why
    // the lookup may be dereferenced.
    auto fresh = card(valued("10", "1000000", "1", "1"), false);
    EXPECT_FALSE(fresh->findChild<QLabel*>("portfolio.stale")->isVisibleTo(fresh.get()));
}

// The monthly change starts afresh when its history was set aside, and the
// holdings when theirs was: the card says so in the user's words, and where
// the copy is, until the user closes the note.
TEST_F(PortfolioOverviewTest, FilesSetAsideAreSaidInBothLanguagesUntilClosed)
{
    const SetAsideFile history{"/data/portfolio-market-history.json",
                               "/data/portfolio-market-history.json.unreadable-20260512T120000Z", "damaged"};
    const SetAsideFile holdings{"/data/portfolio-holdings.json",
                                "/data/portfolio-holdings.json.unreadable-20260512T120000Z", "damaged"};
    struct Case {
        const char* name;
        PortfolioModel::State state;
        const char* noteName;
        SetAsideFile copy;
        QString english;
        QString persian;
    };
    // Each case sets aside one file, and on the kind of card where its loss would be noticed: the
    // history on a valued card, the holdings on an empty one.
    auto full = valued("10", "1000000", std::nullopt, std::nullopt);
    full.historySetAside = history;
    auto empty = portfoliopreview::empty();
    empty.holdingsSetAside = holdings;
    const Case cases[] = {
        {"history, full card", full, "portfolio.historySetAside", history,
         "Your price history could not be read and was set aside; a new one was started. The old copy is kept at:",
         "تاریخچهٔ قیمت\u200cهای شما خوانده نشد و کنار گذاشته شد؛ تاریخچهٔ تازه\u200cای شروع شد. "
         "نسخهٔ قبلی در این مسیر نگه داشته شده است:"},
        {"holdings, empty card", empty, "portfolio.holdingsSetAside", holdings,
         "Your holdings could not be read and were set aside; a new list was started. The old copy is kept at:",
         "فهرست دارایی\u200cهای شما خوانده نشد و کنار گذاشته شد؛ فهرست تازه\u200cای شروع شد. "
         "نسخهٔ قبلی در این مسیر نگه داشته شده است:"},
    };
    for (const Case& c : cases)
        for (const bool fa : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fa ? " fa" : " en"));
            auto view = card(c.state, fa);
            // The holdings note exists twice under one name, so the first match could be the
            // hidden one. The loop picks the one that shows.
            SetAsideNotice* shown = nullptr;
            for (auto* note : view->findChildren<SetAsideNotice*>(c.noteName))
                if (note->isVisibleTo(view.get())) shown = note;
            ASSERT_TRUE(shown);
            // The path sits between U+2066 and U+2069, which keep its slashes and dots in
            // left-to-right order inside the Persian sentence.
            EXPECT_EQ(shown->text(), (fa ? c.persian : c.english) + " \u2066" + QString::fromStdString(c.copy.keptAs.string())
                                         + "\u2069");
            EXPECT_FALSE(shown->text().contains(".json\"")) << "the path only as the place";
            shown->closeButton()->click();
            EXPECT_FALSE(shown->isVisibleTo(view.get()));
            // Closing hides a note and doesn't delete it, so the count is unchanged: two for the
            // holdings, one for the history.
            EXPECT_EQ(view->findChildren<SetAsideNotice*>(c.noteName).size(), c.copy == holdings ? 2 : 1);
            // The twin must not turn up in place of the note just closed, so the check covers
            // every notice on the card.
            for (auto* note : view->findChildren<SetAsideNotice*>())
                EXPECT_FALSE(note->isVisibleTo(view.get())) << "closed";
        }
    auto plain = card(valued("10", "1000000", "1", "1"), false);
    for (auto* note : plain->findChildren<SetAsideNotice*>()) EXPECT_FALSE(note->isVisibleTo(plain.get()));
}

// Offline with the history set aside, a dollar holding showed "$0 (0%) Past
// month": a change no price backed.
TEST_F(PortfolioOverviewTest, OfflineCardWithoutHistoryShowsNoChange)
{
    PortfolioModel::State state;
    state.holdings = {{item("USD"), dec("100")}};
    // A saved rate thirty hours old is the sole price here; the market snapshot and the history
    // are both empty.
    FiatRate dollar{FiatCurrency::usd, dec("85000"), now - std::chrono::hours(30)};
    dollar.hasQuoteTime = true;
    FiatSnapshot saved;
    saved.rows = {dollar};
    // The real calculation runs here, not a summary filled in by hand, as the point is what it
    // leaves unset. A holding of 100 dollars is worth $100 without a rate, but with no history
    // there is no earlier price to compare it with.
    state.summary = PortfolioSummary::calculate(state.holdings, MarketSnapshot::empty(), saved,
                                                PortfolioHistory::empty(), now);
    for (const bool fa : {false, true}) {
        auto view = card(state, fa);
        EXPECT_EQ(view->valueText(), "$100");
        EXPECT_EQ(view->changeLineText(), fa ? QStringLiteral("تغییر یک\u200cماهه در دسترس نیست.")
                                             : QStringLiteral("One-month change unavailable."));
    }
}

// A taller card than its message pulled the title and the note apart, a blank
// row between them, and put the plate between their lines.
TEST_F(PortfolioOverviewTest, EmptyCardKeepsItsMessageTogether)
{
    // Two widths, two heights and two languages make eight cards. The taller height is the one
    // with space to spare, where the layout could spread the lines.
    for (const int width : {720, 300})
        for (const int height : {110, 240})
            for (const bool fa : {false, true}) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (fa ? " fa" : " en"));
                auto view = card(portfoliopreview::empty(), fa, width);
                // Positions are read after rendering, once the layout has placed the labels at
                // this size.
                viewtesting::render(*view, {width, height});
                QLabel* title = nullptr;
                // More than one label may carry this name, so the visible one is looked for.
                for (auto* shown : view->findChildren<QLabel*>("portfolio.title"))
                    if (shown->isVisibleTo(view.get())) title = shown;
                ASSERT_TRUE(title);
                auto* note = view->findChild<QLabel*>("portfolio.empty");
                // Both boxes are mapped into the card's coordinates, since labels inside different
                // containers can't be compared by their own positions.
                const QRect titleBox(title->mapTo(view.get(), QPoint()), title->size());
                const QRect noteBox(note->mapTo(view.get(), QPoint()), note->size());
                // QRect::bottom() is the last row inside the box, hence the extra 1: a title on
                // rows 10 to 29 and a note starting at 30 have a gap of 30 - 29 - 1 = 0.
                EXPECT_LE(noteBox.top() - titleBox.bottom() - 1, 3) << "the note right under the title";
                const QRect plate = viewtesting::drawnBox(*view->findChild<QWidget*>("portfolio.emptyPlate"), *view);
                EXPECT_LE(std::abs(plate.top() - titleBox.top()), 2) << "the plate level with the title";
            }
}

TEST_F(PortfolioOverviewTest, ButtonsOpenTheSheetAndTheMethodNote)
{
    auto view = card(valued("10", "1000000", "1", "1"), false);
    view->show();
    view->findChild<QToolButton*>("portfolio.configure")->click();
    ASSERT_TRUE(view->holdingsSheet());
    EXPECT_TRUE(view->holdingsSheet()->isVisible());
    view->holdingsSheet()->close();

    view->findChild<QToolButton*>("portfolio.method")->click();
    ASSERT_TRUE(view->methodNote());
    EXPECT_TRUE(view->methodNote()->isVisible());
    // The note may hold several labels, so the results are or-ed together: one label with the
    // phrase is enough.
    bool mentionsDeposits = false;
    for (auto* label : view->methodNote()->findChildren<QLabel*>())
        mentionsDeposits |= label->text().contains("deposits and withdrawals");
    EXPECT_TRUE(mentionsDeposits);
}

TEST_F(PortfolioOverviewTest, CardTakenOffThePageStartsAfresh)
{
    // Declared before the card so that it is destroyed after it. The card then leaves its parent
    // first; in the other order the page would delete its child and the unique_ptr would delete it
    // again.
    QWidget page;
    auto view = card(valued("10", "1000000", "1", "1"), false);
    view->setParent(&page);
    page.show();
    view->setCurrency(PortfolioCurrency::toman);
    // Selected after the currency is set, because a currency change would end the inspection and
    // leave nothing for hide() to clear.
    view->chart()->setSelection(portfolio->summary().points[0].date);
    view->hide(); // the page drops it while the search has terms
    view->show();
    EXPECT_EQ(view->currency(), PortfolioCurrency::usd);
    EXPECT_FALSE(view->inspectedDate());
    // The picker has to go back along with the currency, or it would mark toman while the card
    // shows dollars.
    EXPECT_EQ(view->findChild<SegmentedControl*>("portfolio.currency")->selected(), 0);
}

// One card goes from empty to full and back, so switching must work both ways on the same widgets.
TEST_F(PortfolioOverviewTest, CardFollowsTheHoldings)
{
    auto view = card(portfoliopreview::empty(), false);
    EXPECT_TRUE(view->isEmptyCard());
    auto state = portfoliopreview::full(now);
    portfolio->setState(state);
    EXPECT_FALSE(view->isEmptyCard());
    EXPECT_EQ(view->allocation()->wedges().size(), 4u);
    EXPECT_TRUE(view->chart()->hasGraph());
    portfolio->setState(portfoliopreview::empty());
    EXPECT_TRUE(view->isEmptyCard()) << "the last holding removed";
}

// The button moves below the note before the note has to wrap. The switch comes at a different
// width in each language, as the texts differ in length.
TEST_F(PortfolioOverviewTest, EmptyCardPutsTheButtonUnderTheMessageWhenTheNoteWouldWrap)
{
    const struct {
        bool fa;
        int width;
        bool stacked;
    } cases[] = {
        {true, 720, false},
        {true, 340, false},
        {true, 308, true}, // the Persian note on one line leaves no room for the button beside it
        {false, 340, false},
        {false, 280, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fa ? "fa" : "en") + " at " + std::to_string(c.width));
        auto view = card(portfoliopreview::empty(), c.fa, c.width);
        viewtesting::render(*view, {c.width, 200});
        auto* add = view->findChild<QPushButton*>("portfolio.add");
        auto* note = view->findChild<QLabel*>("portfolio.empty");
        const int noteTop = note->mapTo(view.get(), QPoint()).y();
        const int addTop = add->mapTo(view.get(), QPoint()).y();
        EXPECT_EQ(addTop >= noteTop + note->fontMetrics().height(), c.stacked);
        // Holds in both arrangements: the text's full advance must fit the label's inner width.
        EXPECT_LE(note->fontMetrics().horizontalAdvance(note->text()), note->contentsRect().width())
            << "the note stays on one line";
    }
}

TEST_F(PortfolioOverviewTest, NarrowCardStacksItsParts)
{
    auto wide = card(portfoliopreview::full(now), false, 760);
    viewtesting::render(*wide, {760, 260});
    auto narrow = card(portfoliopreview::full(now), false, 340);
    viewtesting::render(*narrow, {340, 520});
    const auto* chartWide = wide->chart();
    const auto* allocationWide = wide->allocation();
    // The 1 makes a shared edge pass: a chart ending at x = 400 and an allocation starting at 400
    // are side by side.
    EXPECT_LT(chartWide->mapTo(wide.get(), QPoint()).x() + chartWide->width(),
              allocationWide->mapTo(wide.get(), QPoint()).x() + 1)
        << "side by side";
    // The same allowance downwards: the allocation may begin right where the chart ends.
    EXPECT_GT(narrow->allocation()->mapTo(narrow.get(), QPoint()).y(),
              narrow->chart()->mapTo(narrow.get(), QPoint()).y() + narrow->chart()->height() - 1)
        << "the allocation under the chart";
    auto* picker = narrow->findChild<SegmentedControl*>("portfolio.currency");
    QLabel* title = nullptr;
    for (auto* shown : narrow->findChildren<QLabel*>("portfolio.title"))
        if (shown->isVisibleTo(narrow.get())) title = shown;
    ASSERT_TRUE(title);
    // Compares the tops, so more than 10 pixels means a row of its own and not a small offset
    // within one row.
    EXPECT_GT(picker->mapTo(narrow.get(), QPoint()).y(), title->mapTo(narrow.get(), QPoint()).y() + 10)
        << "the picker under the heading";
}

} // namespace
} // namespace tirak
