/*
 * Drives the prices page and its detail sheet with clicks, keys and typed text, then checks what
 * the widgets show and what the AppState and the portfolio hold. Each test starts with page, which
 * opens the window and navigates to the prices; tests of the sheet go on with detail, which
 * selects an instrument in the state and takes the sheet the page puts up in answer. Pages and
 * sheets live only as long as their window, so after a reset both must be fetched again. Refreshes
 * finish in the background, and tests poll for them for up to ten seconds.
 */
#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/legacy/LegacyMarketDetail.h"
#include "TirakApp/legacy/LegacyMarketPage.h"
#include "TirakApp/legacy/tests/LegacyFixture.h"
#include "TirakApp/shell/ErrorAlert.h"
#include "TirakApp/style/ControlStyle.h"
#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/portfolio/HoldingAmount.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/common/SegmentedControl.h"
#include "TirakCore/views/prices/MarketFavoriteButton.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <future>

namespace tirak {
namespace {

const MarketInstrument usd = MarketInstrument::fiat(FiatCurrency::usd);
const MarketInstrument emami = MarketInstrument::metal(MetalAsset::emami);
const MarketInstrument ounce = MarketInstrument::metal(MetalAsset::worldOunce);

// GoogleTest makes a new object for each test, so each one starts with its own folder, stores and
// fakes.
class LegacyPricesTest : public ::testing::Test, public testing::LegacyFixture {
protected:
    // The default language is written to the preferences like any other, so a call without an
    // argument returns to English after a Persian page. The check is an EXPECT because an ASSERT
    // needs a function that returns void.
    LegacyMarketPage& page(const char* language = "en")
    {
        open(language);
        state->navigate(Destination::prices, false);
        auto* shown = window->findChild<LegacyMarketPage*>();
        EXPECT_TRUE(shown);
        return *shown;
    }
    // The sheet is there as soon as the selection is set, with no events processed in between.
    // Tests that show several instruments on one page clear the selection before the next.
    LegacyMarketDetail& detail(LegacyMarketPage& shown, const MarketInstrument& item)
    {
        state->setSelectedInstrument(item);
        EXPECT_TRUE(shown.detail());
        return *shown.detail();
    }
    // Formats the expected amount with the formatter from MarketFormat, so a comparison tests the
    // number and its wording together without spelling the text out here.
    QString toman(const char* amount, bool fa = false)
    {
        return QString::fromStdString(MarketFormat::toman(*Decimal::parse(amount), fa));
    }
};

TEST_F(LegacyPricesTest, SectionsSearchAndFavouritesFirst)
{
    LegacyMarketPage& shown = page();
    EXPECT_EQ(shown.sectionTitles(), (QStringList{"Currencies", "Precious assets", "Cryptocurrencies",
                                                  "Iranian stock market", "World stock markets"}));
    const QStringList rows = shown.rowTexts();
    ASSERT_FALSE(rows.isEmpty());
    // A row's text starts with the name and a tab. Including the tab keeps a name from matching a
    // longer one that begins with it.
    EXPECT_TRUE(rows.front().startsWith(QString::fromStdString(usd.name(false)) + '\t'));

    QTest::keyClicks(shown.searchField(), "zzzz");
    EXPECT_TRUE(shown.sectionTitles().isEmpty()) << "no match, no headers";
    EXPECT_TRUE(shown.rowTexts().isEmpty());
    shown.searchField()->clear();

    // The pound made a favourite moves before the other currencies and wears the filled heart.
    const MarketInstrument gbp = MarketInstrument::fiat(FiatCurrency::gbp);
    const MarketInstrument cny = MarketInstrument::fiat(FiatCurrency::cny);
    // Position among all the rows shown, across sections, or -1 when the item has no row.
    const auto place = [&](const MarketInstrument& item) {
        const QStringList rows = shown.rowTexts();
        for (qsizetype index = 0; index < rows.size(); ++index)
            if (rows[index].startsWith(QString::fromStdString(item.name(false)) + '\t')) return index;
        return qsizetype(-1);
    };
    // The list need not be empty at the start, so it is kept and compared after the favourite is
    // taken back.
    const std::vector<MarketInstrument> before = state->marketFavorites().items;
    ASSERT_LT(place(cny), place(gbp)) << "catalogue order";
    auto* heart = shown.row(gbp)->findChild<MarketFavoriteButton*>("favorite");
    ASSERT_TRUE(heart);
    EXPECT_FALSE(heart->isFavorite());
    QTest::mouseClick(heart, Qt::LeftButton);
    QCoreApplication::processEvents();
    // A new favourite joins at the end of the list, yet its row still moves ahead of currencies
    // that are not favourites.
    EXPECT_EQ(state->marketFavorites().items.back(), gbp);
    EXPECT_GT(place(cny), place(gbp));
    // The heart is looked up again instead of using the earlier pointer, so the check does not
    // depend on the old row surviving the new order.
    EXPECT_TRUE(shown.row(gbp)->findChild<MarketFavoriteButton*>("favorite")->isFavorite());
    EXPECT_GE(widgets->calls.size(), 3u) << "the price widgets follow the favourites";

    QTest::mouseClick(shown.row(gbp)->findChild<MarketFavoriteButton*>("favorite"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->marketFavorites().items, before);
    EXPECT_LT(place(cny), place(gbp)) << "back in its catalogue place";
}

TEST_F(LegacyPricesTest, PersianSearchFoldsArabicLetters)
{
    LegacyMarketPage& shown = page("fa");
    EXPECT_EQ(shown.sectionTitles().front(), QStringLiteral("ارزها"));
    // Arabic yeh and kaf in "دلار آمريكا".
    shown.searchField()->setText(QStringLiteral("دلار آمريكا"));
    ASSERT_FALSE(shown.rowTexts().isEmpty());
    // Folding serves the match alone: the row still shows the name in the catalogue's spelling.
    EXPECT_TRUE(shown.rowTexts().front().startsWith(QString::fromStdString(usd.name(true))));
}

TEST_F(LegacyPricesTest, RefreshButtonIsOffWhileAnyRefreshRuns)
{
    // The fake refresh waits on this promise, which holds the loading state open for as long as
    // the checks need. A shared future lets more than one refresh wait on it, and should the test
    // end early, destroying the promise ends the wait too.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Set before the page opens, so that a refresh started from there on takes this path.
    crypto->onRefresh = [this, released](bool, std::stop_token) {
        released.wait();
        return crypto->cached();
    };
    LegacyMarketPage& shown = page();
    EXPECT_TRUE(shown.refreshButton()->isEnabled());
    QTest::mouseClick(shown.refreshButton(), Qt::LeftButton);
    // Loading is already true when the click returns, so the button can be checked without
    // waiting.
    EXPECT_TRUE(state->prices().loading());
    EXPECT_FALSE(shown.refreshButton()->isEnabled());
    release.set_value();
    QElapsedTimer timer;
    timer.start();
    while (state->prices().loading() && timer.elapsed() < 10'000) QTest::qWait(10);
    EXPECT_TRUE(shown.refreshButton()->isEnabled());
}

TEST_F(LegacyPricesTest, PortfolioValueAppearsWithAHolding)
{
    LegacyMarketPage& shown = page();
    EXPECT_FALSE(shown.portfolioValue()->isVisibleTo(&shown)) << "no holding, no value";
    LegacyMarketDetail& sheet = detail(shown, usd);
    sheet.quantityField()->setText("2");
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(state->error().isEmpty());
    state->prices().refresh(true);
    QElapsedTimer timer;
    timer.start();
    while (!shown.portfolioValue()->isVisibleTo(&shown) && timer.elapsed() < 10'000) QTest::qWait(10);
    // Two dollars at the fixture price of 101,250 toman make 202,500. If the wait above runs out,
    // this comparison still reports what the label holds.
    EXPECT_EQ(shown.portfolioValue()->text(), toman("202500"));
}

struct QuantityCase {
    const char* typed;
    const char* language;
    const char* message; // none: stored
};

// Each case gets a new window and state over the same portfolio. The rejected inputs must come
// before the stored one, because they check that no holding of this coin exists.
TEST_F(LegacyPricesTest, QuantityEditorMessagesAndStoredAmount)
{
    // 2.5 is a valid number but not a whole count of coins, so it gets a different message from -1
    // and abc, which are not amounts at all.
    const QuantityCase cases[] = {
        {"2.5", "en", "Enter a whole number of coins."},
        {"-1", "en", "Enter a nonnegative amount, such as 2.5."},
        {"2.5", "fa", "تعداد سکه باید عدد صحیح باشد."},
        {"abc", "fa", "یک مقدار نامنفی وارد کنید، مثلاً ۲٫۵."},
        {"3", "en", nullptr},
    };
    for (const QuantityCase& c : cases) {
        SCOPED_TRACE(c.typed);
        LegacyMarketPage& shown = page(c.language);
        LegacyMarketDetail& sheet = detail(shown, emami);
        sheet.quantityField()->setText(QString::fromUtf8(c.typed));
        QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
        if (c.message) {
            EXPECT_EQ(state->error(), QString::fromUtf8(c.message));
            ASSERT_TRUE(window->errorAlert()->box());
            EXPECT_EQ(portfolio->holdings().count(emami), 0u);
        } else {
            EXPECT_TRUE(state->error().isEmpty());
            EXPECT_EQ(portfolio->holdings().at(emami), *Decimal::parse("3"));
            // Compares addresses: saving must keep the same sheet, not close it and put up
            // another.
            EXPECT_EQ(shown.detail(), &sheet) << "the sheet stays open";
        }
        // The window goes first because it shows the state. Dropping the state also drops its
        // error, so the next case starts without one.
        window.reset();
        state.reset();
    }

    // Reopened, the stored quantity is shown in plain Latin digits.
    LegacyMarketPage& shown = page("fa");
    // The holding of 3 saved in the last case is still there, since the portfolio belongs to the
    // fixture and not to the state.
    EXPECT_EQ(detail(shown, emami).quantityField()->text(), "3");
    EXPECT_EQ(shown.detail()->quantityLabel()->text(), QStringLiteral("دارایی شما · عدد"));
}

TEST_F(LegacyPricesTest, IndexSheetHasNoCalculatorOrQuantity)
{
    const auto index = MarketInstrument::fromID("IR-TEDPIX");
    ASSERT_TRUE(index && index->isIndex());
    // Leaving out the calculator and the quantity makes an index sheet 215 shorter: 570 - 355.
    EXPECT_EQ(LegacyMarketDetail::sheetSize(*index), QSize(440, 355));
    EXPECT_EQ(LegacyMarketDetail::sheetSize(emami), QSize(440, 570));
    LegacyMarketPage& shown = page();
    LegacyMarketDetail& sheet = detail(shown, *index);
    // For an index these accessors return null, so code shared between instruments has to check
    // before using the fields.
    EXPECT_EQ(sheet.quantityField(), nullptr);
    EXPECT_EQ(sheet.amountField(), nullptr);
    // The sheet stands in a top-level window of its own; inside the legacy window this would be
    // 720 by 640.
    EXPECT_EQ(sheet.window()->size(), QSize(440, 355));
}

TEST_F(LegacyPricesTest, DetailSheetKeepsTheWholeChartAndScrollsWhatDoesNotFit)
{
    // The application's scroll bars, which lie over the content: a scroll
    // bar beside it would narrow the banner below its legible width.
    const struct WithControlStyle {
        WithControlStyle() { applyControlStyle(); }
        ~WithControlStyle() { QApplication::setStyle(previous); }
        // Initialised before the constructor body runs, so it holds the style's name from before
        // the change. The destructor restores it even when an ASSERT leaves the test early.
        const QString previous = QApplication::style()->name();
    } style;
    const MarketInstrument index = *MarketInstrument::fromID("IR-TEDPIX");
    for (const bool banner : {false, true}) {
        for (const char* language : {"fa", "en"}) {
            window.reset(); // the workspace goes before the state it shows
            // Must be set before page, which passes it on when the window is built.
            houseBanner = banner;
            LegacyMarketPage& shown = page(language);
            for (const MarketInstrument& item : {index, usd}) {
                SCOPED_TRACE(std::string(language) + " " + item.id() + (banner ? " with the banner" : ""));
                LegacyMarketDetail& sheet = detail(shown, item);
                // Sizes and scroll ranges are right only after the pending layout events have run.
                QCoreApplication::processEvents();
                const auto* slot = sheet.findChild<AppCampaignBanner*>();
                // With banners off the sheet has no slot at all, rather than a hidden or collapsed
                // one.
                ASSERT_EQ(slot != nullptr, banner);
                if (banner) {
                    EXPECT_FALSE(slot->collapsed());
                    EXPECT_TRUE(slot->drawnPicture()) << "the house banner";
                    EXPECT_GE(slot->height(), AppCampaignBanner::legibleWidth / 6);
                }
                // The chart's area never gives up height for the banner.
                const auto* area = sheet.chart()->findChild<QStackedWidget*>();
                ASSERT_TRUE(area);
                EXPECT_GE(area->height(), 136);
                const auto* scroll = sheet.findChild<QScrollArea*>();
                ASSERT_TRUE(scroll);
                const int content = scroll->widget()->minimumSizeHint().height();
                const int shownHeight = scroll->viewport()->height();
                // The scroll range must be exactly what does not fit. Content of 600 in a viewport
                // of 520 would give 80, and content that fits gives 0, never a negative number.
                EXPECT_EQ(scroll->verticalScrollBar()->maximum(), std::max(0, content - shownHeight))
                    << content << " in " << shownHeight;
                if (!banner) { EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the sheet alone fits"; }
                // Closes the sheet, so the next instrument is laid out from the start on the same
                // page.
                state->setSelectedInstrument(std::nullopt);
            }
        }
    }
}

TEST_F(LegacyPricesTest, DetailTextsStandOffTheArtwork)
{
    // The index's picture is a bright chart line across the card, the
    // dollar's a banknote with its code: behind the price, its second line,
    // the change and the time even muted text keeps 4.5:1.
    const struct LightAgain {
        ~LightAgain() { AppColorScheme::applyToApplication(false); }
    } restore;
    for (const char* id : {"IR-TEDPIX", "USD", "BTC"}) {
        for (const char* language : {"fa", "en"}) {
            for (const bool dark : {false, true}) {
                SCOPED_TRACE(std::string(id) + " " + language + (dark ? " dark" : " light"));
                // Applied before the window is built, so the page and the sheet are made under the
                // scheme being tested.
                AppColorScheme::applyToApplication(dark);
                window.reset();
                LegacyMarketDetail& sheet = detail(page(language), *MarketInstrument::fromID(id));
                QCoreApplication::processEvents();
                QWidget& card = *sheet.card();
                const QImage surface = viewtesting::ownPainting(card, sheet.palette().color(QPalette::Window));
                for (QLabel* text : {sheet.priceLabel(), sheet.secondaryLabel(), sheet.changeLabel(), sheet.timeLabel()}) {
                    // Not every instrument fills all four lines, and a hidden label has no place
                    // on the card to measure.
                    if (!text->isVisibleTo(&card)) continue;
                    // The box is cut to the picture so that only existing pixels are sampled; a
                    // label wholly outside it leaves an empty box and fails below.
                    const QRect box = viewtesting::drawnBox(*text, card) & surface.rect();
                    ASSERT_FALSE(box.isEmpty()) << text->text().toStdString();
                    // Takes the worst contrast found in the box, not an average, and measures it
                    // with the muted colour for all four labels, whatever colour each is drawn in.
                    EXPECT_GE(testing::leastContrast(surface, box, TirakColors::muted(dark)), 4.5)
                        << text->text().toStdString();
                }
                state->setSelectedInstrument(std::nullopt);
            }
        }
    }
}

TEST_F(LegacyPricesTest, CalculatorConvertsBothWaysAndForGrams)
{
    LegacyMarketPage& shown = page();
    LegacyMarketDetail& sheet = detail(shown, usd);
    EXPECT_EQ(sheet.amountField()->text(), "1");
    EXPECT_EQ(sheet.resultLabel()->text(), toman("101250")) << "one unit's value at once";
    sheet.amountField()->setText("12");
    // 12 × 101,250 = 1,215,000, updated by the change of text alone, with no button to press.
    EXPECT_EQ(sheet.resultLabel()->text(), toman("1215000"));
    sheet.amountField()->setText("abc");
    // Input that is not a number hides the result, so the value of the previous amount does not
    // stay on view.
    EXPECT_FALSE(sheet.resultLabel()->isVisibleTo(&sheet));

    // Toman to dollars: the quotient is rounded as the price calculator rounds it.
    QTest::mouseClick(sheet.directionButton(), Qt::LeftButton);
    EXPECT_EQ(sheet.directionButton()->text(), "Toman \u2192 asset");
    EXPECT_EQ(sheet.amountField()->placeholderText(), "toman");
    sheet.amountField()->setText("1000000");
    // 1,000,000 / 101,250 = 9.876…, rounded to two places for a currency.
    EXPECT_EQ(sheet.resultLabel()->text(), "9.88 USD");

    state->setSelectedInstrument(std::nullopt);
    LegacyMarketDetail& gold = detail(shown, ounce);
    ASSERT_TRUE(gold.goldUnitPicker());
    EXPECT_EQ(gold.amountField()->placeholderText(), "troy oz");
    // The second choice is grams. It changes the unit of the amount at once, while the direction
    // is still from asset to toman.
    gold.goldUnitPicker()->setSelected(1);
    EXPECT_EQ(gold.amountField()->placeholderText(), "g");
    QTest::mouseClick(gold.directionButton(), Qt::LeftButton);
    gold.amountField()->setText("1000000");
    // Only the unit is checked here, not the number of grams.
    EXPECT_TRUE(gold.resultLabel()->text().endsWith(" g")) << gold.resultLabel()->text().toStdString();
}

// The order of characters in a string does not tell where they are drawn, as bidirectional layout
// decides that. The test therefore asks on which side of the number the unit appears in the label.
TEST_F(LegacyPricesTest, PersianAmountUnitSideIsLeftOfTheNumber)
{
    // "101,250 toman" read right to left: the number first, then "تومان" to its left.
    const QString toman = QStringLiteral("تومان");
    const auto expectLeft = [&](const QLabel& label, const QString& unit, const char* what) {
        EXPECT_EQ(viewtesting::unitSide(label, unit), viewtesting::Side::left)
            << what << ": " << label.text().toStdString() << " shows its unit "
            << viewtesting::name(viewtesting::unitSide(label, unit));
    };
    LegacyMarketPage& shown = page("fa");
    int tomanRows = 0;
    for (const QLabel* price : shown.findChildren<QLabel*>(QStringLiteral("price"))) {
        // Rows priced in something other than toman are passed over. The count checked after the
        // loop makes sure that enough rows were really examined.
        if (!price->text().contains(toman)) continue;
        ++tomanRows;
        expectLeft(*price, toman, "row");
    }
    EXPECT_GT(tomanRows, 3);

    LegacyMarketDetail& sheet = detail(shown, usd);
    expectLeft(*sheet.priceLabel(), toman, "detail price");
    expectLeft(*sheet.resultLabel(), toman, "calculator, asset to toman");
    QTest::mouseClick(sheet.directionButton(), Qt::LeftButton);
    sheet.amountField()->setText("1000000");
    // The unit's Persian name, since the result now counts dollars instead of toman.
    const QString dollar = QString::fromStdString(HoldingAmount::unit(usd, true));
    expectLeft(*sheet.resultLabel(), dollar, "calculator, toman to asset");

    sheet.quantityField()->setText("2");
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    state->prices().refresh(true);
    QElapsedTimer timer;
    timer.start();
    while (!shown.portfolioValue()->isVisibleTo(&shown) && timer.elapsed() < 10'000) QTest::qWait(10);
    expectLeft(*shown.portfolioValue(), toman, "portfolio value");
}

TEST_F(LegacyPricesTest, CardShareCopyTimeAndClosing)
{
    LegacyMarketPage& shown = page();
    LegacyMarketDetail& sheet = detail(shown, usd);
    EXPECT_TRUE(sheet.findChild<QLabel*>("price.detail.USD"));
    EXPECT_FALSE(sheet.priceLabel()->text().isEmpty());
    // The fixture's moment is 13:30 in Tehran, so this quote is one minute old.
    EXPECT_EQ(sheet.timeLabel()->text(), "1:29\u202FPM") << "a dollar quote of today: hour and minute in Tehran";
    ASSERT_TRUE(sheet.shareButton()->isVisibleTo(&sheet));
    QStringList actions;
    for (const QAction* action : sheet.shareButton()->menu()->actions()) actions << action->objectName();
    // Compares object names rather than the visible texts, which depend on the language, and fixes
    // the order of the entries.
    EXPECT_EQ(actions, (QStringList{"copyText", "copyPicture", "savePicture", "openPicture"}));

    QTest::mouseClick(sheet.copyButton(), Qt::LeftButton);
    // Checked first, since an empty text would equal an empty clipboard and prove nothing.
    EXPECT_FALSE(sheet.shareText().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sheet.shareText());

    QTest::mouseClick(sheet.closeButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Closing clears the selection in the state as well as removing the sheet, so the reference to
    // it must not be used from here on.
    EXPECT_EQ(state->selectedInstrument(), std::nullopt);
    EXPECT_EQ(shown.detail(), nullptr);

    // Escape closes the sheet too.
    LegacyMarketDetail& again = detail(shown, emami);
    // The key goes to the sheet's own top-level window, not to one of the fields inside it.
    QTest::keyClick(again.window(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->selectedInstrument(), std::nullopt);
}

// The franc has no price among the fixture's quotes. Its sheet still opens, with a note in place
// of the parts that need a price.
TEST_F(LegacyPricesTest, InstrumentWithoutPriceShowsNoShareOrTime)
{
    LegacyMarketPage& shown = page();
    const MarketInstrument chf = MarketInstrument::fiat(FiatCurrency::chf);
    LegacyMarketDetail& sheet = detail(shown, chf);
    EXPECT_FALSE(sheet.shareButton()->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.copyButton()->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.timeLabel()->isVisibleTo(&sheet));
    // Reads the accessible name, which must say in words that there is no price, whatever the
    // label draws.
    EXPECT_EQ(sheet.priceLabel()->accessibleName(), "Unavailable");
    EXPECT_TRUE(sheet.unavailableNote()->isVisibleTo(&sheet));
    // The field exists and is only hidden, unlike on an index sheet, where the accessor returns
    // null.
    EXPECT_FALSE(sheet.amountField()->isVisibleTo(&sheet));
}

} // namespace
} // namespace tirak
