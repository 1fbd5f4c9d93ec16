/*
 * Drives a PricesView through its widgets, the shared state and a manual clock, then reads back
 * its sections, cards, rows and detail sheet. page() builds a view over the fixture's state,
 * making that state first if the test has not. Cards and rows exist only near the visible results,
 * so itemView() can be null for an instrument that is listed, and several tests rely on that. Work
 * that ends later, such as refreshes and closing sheets, is awaited with until(), while search,
 * favourites and scrolling are checked straight after the call.
 */
#include "TirakApp/pricepages/PricesView.h"

#include "TirakApp/pricepages/MarketDetail.h"
#include "TirakApp/pricepages/PriceFlow.h"
#include "TirakApp/pricepages/tests/PricePagesFixture.h"
#include "TirakApp/state/Destination.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/Headings.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/common/PeriodicTicker.h"
#include "TirakCore/views/common/SegmentedControl.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/prices/MarketFavoriteButton.h"
#include "TirakCore/views/prices/MarketPriceTile.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <latch>

namespace tirak {
namespace {

using std::chrono::seconds;

// The lookup result is dereferenced unchecked, so the id has to be one that fromID() knows.
MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

// Keeps the order, so comparing two results checks sequence as well as content.
std::vector<std::string> ids(const std::vector<MarketInstrument>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.id());
    return out;
}

class PricesViewTest : public ::testing::Test, protected testing::PricePagesFixture {
protected:
    // The language counts only when no state exists yet; a test that wants the other language has
    // to reset the state first. Pumping events after show() lets the layout settle before a test
    // looks at positions or made cards.
    std::unique_ptr<PricesView> page(bool fa = false, bool show = true)
    {
        if (!state) make(fa);
        auto view = std::make_unique<PricesView>(*state, services());
        view->resize(900, 700);
        if (show) {
            view->show();
            QApplication::processEvents();
        }
        return view;
    }

    std::vector<MarketCategory> shownCategories(const PricesView& view) const
    {
        std::vector<MarketCategory> shown;
        for (const auto& section : view.sections()) shown.push_back(section.id);
        return shown;
    }
};

TEST_F(PricesViewTest, EmptySearchReadsOverALightSkyAndADarkDome)
{
    // The page stands on the scenery: its empty message and glyph keep 4.5:1
    // over the palest sky (a day's horizon under the scenery's shade) and a
    // dark dome of the pictures behind them.
    SurfaceLook::setOverride(SurfaceLook{});
    // Puts the live look back when the test ends, also when a failed ASSERT returns early, so that
    // the fixed look does not leak into later tests.
    const struct LiveLookAgain {
        ~LiveLookAgain() { SurfaceLook::setOverride(std::nullopt); }
    } restore;
    auto view = page();
    view->setQuery(QStringLiteral("zzqqxx"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->emptyState()->isVisibleTo(view.get()));
    auto* title = view->findChild<QWidget*>(QStringLiteral("markets.empty.title"));
    QWidget* glyph = view->emptyState()->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    ASSERT_NE(glyph, nullptr);
    // One pale and one dark colour: white ink that reads on the pale one has to get its contrast
    // from what the empty state paints itself.
    for (const QColor under : {QColor(0xA6, 0xBA, 0xC2), QColor(0x2D, 0x4A, 0x66)}) {
        SCOPED_TRACE(under.name().toStdString());
        for (QWidget* part : {title, glyph}) {
            // The empty state over the scenery's colour, as the page lays it there.
            QWidget& empty = *view->emptyState();
            // The empty state is painted without the part being measured, so the part's own ink
            // does not count as its background. The box is cut to the image so that only existing
            // pixels are read.
            const QImage behind = viewtesting::paintingWithout(empty, *part, under);
            const QRect box = viewtesting::drawnBox(*part, empty) & behind.rect();
            ASSERT_FALSE(box.isEmpty());
            // The lowest contrast in the whole box counts, so a single pale spot behind the words
            // is enough to fail.
            EXPECT_GE(testing::leastContrast(behind, box, Qt::white), 4.5)
                << part->objectName().toStdString() << " " << behind.pixelColor(box.center()).name().toStdString();
        }
    }
}

TEST_F(PricesViewTest, SectionHeadingsReadOnTheScenery)
{
    // Each section title against what is painted behind its words: the page
    // without the title, over the prices scenery of every theme, in light and
    // dark, with the title scrolled as high up the results as it goes, where
    // the sky is palest. Both languages: the Persian titles are other widths.
    const struct LiveLookAgain {
        // Both the look and the application's colour scheme are changed in the loop, so both are
        // put back, also after a failed ASSERT.
        ~LiveLookAgain()
        {
            SurfaceLook::setOverride(std::nullopt);
            AppColorScheme::applyToApplication(false);
        }
    } restore;
    const QSize window(900, 700);
    for (const bool dark : {false, true}) {
        SurfaceLook look;
        look.dark = dark;
        SurfaceLook::setOverride(look);
        AppColorScheme::applyToApplication(dark);
        // Each scenery is painted once per scheme and reused for both languages and all sections;
        // only the page itself is painted again for each title.
        std::vector<std::pair<TirakTheme, QImage>> sceneries;
        for (const TirakTheme theme : TirakTheme::allCases()) {
            QImage scenery(window, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&scenery);
            paintPageScenery(painter, QRectF(QPointF(), QSizeF(window)), scene(Destination::prices, theme), theme,
                             false, look);
            painter.end();
            // Guards the measurement: if the pixel at x = 450, y = 40 were still plain paper,
            // there would be no picture to measure against.
            ASSERT_NE(scenery.pixelColor(window.width() / 2, 40), TirakColors::paper(dark))
                << "the picture of " << theme.rawValue();
            sceneries.emplace_back(theme, scenery);
        }
        for (const bool fa : {false, true}) {
            // Without the reset, page() would keep the state of the previous language. The view of
            // the previous round is already gone by now, so nothing still uses the old state.
            state.reset();
            auto view = page(fa);
            view->resize(window);
            QApplication::processEvents();
            ASSERT_EQ(view->sections().size(), 5u);
            QWidget* viewport = view->results()->viewport();
            const QRect inView(viewport->mapTo(view.get(), QPoint()), viewport->size());
            for (const auto& section : view->sections()) {
                auto* title = view->sectionView(section.id)->findChild<ScenicHeading*>();
                ASSERT_NE(title, nullptr);
                SCOPED_TRACE(title->text().toStdString() + (dark ? " dark" : " light"));
                // Brings the title's top to the top of the viewport. The scroll bar limits the
                // value to its maximum, so titles near the end stay lower down.
                view->results()->verticalScrollBar()->setValue(title->mapTo(view->results()->widget(), QPoint()).y());
                QApplication::processEvents();
                // Painting over transparency leaves only what the page itself draws, which can
                // then be laid over each theme's scenery without painting the page again.
                const QImage drawn = viewtesting::paintingWithout(*view, *title, Qt::transparent);
                const QRect box = viewtesting::drawnBox(*title, *view);
                // A title partly outside the viewport would be measured where it is not shown.
                ASSERT_TRUE(inView.contains(box));
                const QImage drawnThere = drawn.copy(box);
                for (const auto& [theme, scenery] : sceneries) {
                    // Both cut-outs are taken at the same box, so drawing one on the other at 0, 0
                    // lines them up as they are in the window.
                    QImage behind = scenery.copy(box);
                    QPainter painter(&behind);
                    painter.drawImage(0, 0, drawnThere);
                    painter.end();
                    EXPECT_GE(testing::leastContrast(behind, behind.rect(), title->ink()), 4.5) << theme.rawValue();
                }
            }
        }
    }
}

// Runs one page through a table of queries, so each case also checks that what the previous query
// hid or showed is undone.
TEST_F(PricesViewTest, SearchChoosesSectionsPortfolioAndEmptyState)
{
    auto view = page();
    auto* card = new QWidget;
    view->setPortfolioCard(card);

    struct Case {
        const char* query;
        std::vector<MarketCategory> sections;
        bool portfolio;
    };
    // Three spaces count as no search. The portfolio card shows only without a search: "bitcoin"
    // has a result and still hides it.
    const Case cases[] = {
        {"",
         {MarketCategory::fiat, MarketCategory::metals, MarketCategory::crypto, MarketCategory::iranStocks,
          MarketCategory::worldStocks},
         true},
        {"   ",
         {MarketCategory::fiat, MarketCategory::metals, MarketCategory::crypto, MarketCategory::iranStocks,
          MarketCategory::worldStocks},
         true},
        {"bitcoin", {MarketCategory::crypto}, false},
        {"zzqqxx", {}, false},
    };
    for (const Case& c : cases) {
        view->setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(shownCategories(*view), c.sections) << c.query;
        EXPECT_EQ(card->isVisibleTo(view.get()), c.portfolio) << c.query;
        // isVisibleTo() asks whether a widget would show if the view did, so the answer does not
        // depend on the window itself being on screen.
        EXPECT_EQ(view->emptyState()->isVisibleTo(view.get()), c.sections.empty()) << c.query;
        for (MarketCategory category : MarketCategory::allCases()) {
            const bool shown = std::find(c.sections.begin(), c.sections.end(), category) != c.sections.end();
            EXPECT_EQ(view->sectionView(category)->isVisibleTo(view.get()), shown) << c.query << " " << category;
        }
    }
    view->setQuery(QStringLiteral("bitcoin"));
    ASSERT_EQ(view->sections().size(), 1u);
    EXPECT_EQ(ids(view->sections()[0].items), std::vector<std::string>{"BTC"});
    EXPECT_NE(view->itemView(instrument("BTC")), nullptr);
    EXPECT_EQ(view->itemView(instrument("ETH")), nullptr) << "hidden by the search";
    // Tiles made before the search can remain as hidden children, so finding one is no proof that
    // it shows; each tile's visibility is compared with the expected result.
    for (auto* tile : view->findChildren<MarketPriceTile*>())
        EXPECT_EQ(tile->isVisibleTo(view.get()), tile->item().id() == "BTC") << tile->item().id();
}

TEST_F(PricesViewTest, FavouritesLeadTheirSectionsInFavouriteOrder)
{
    make(false);
    // Favourites stored out of catalogue order, across categories.
    for (const auto& item : std::vector<MarketInstrument>(state->marketFavorites().items)) state->toggleFavorite(item);
    // The order of toggling is the favourite order. Split by category, fiat should start EUR, USD
    // and crypto SOL, BTC, although the two categories are interleaved here.
    for (const char* id : {"SOL", "EUR", "XAU", "BTC", "USD"}) state->toggleFavorite(instrument(id));
    auto view = page();
    const auto& favorites = state->marketFavorites().items;
    for (const auto& section : view->sections()) {
        std::vector<std::string> expected;
        for (const auto& item : favorites)
            if (item.category() == section.id) expected.push_back(item.id());
        const auto shown = ids(section.items);
        // The next check takes the first expected.size() entries, which is only valid if the
        // section has that many.
        ASSERT_GE(shown.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + long(expected.size())), expected)
            << section.id;
        // Equal sizes show that a favourite is moved to the front, not listed a second time.
        EXPECT_EQ(section.items.size(), section.id.instruments().size()) << "every instrument once";
    }

    // The heart on a card changes the favourites, and the section follows.
    auto* heart = view->findChild<MarketFavoriteButton*>(QStringLiteral("markets.favorite.GBP"));
    ASSERT_NE(heart, nullptr);
    EXPECT_FALSE(heart->isFavorite());
    heart->click();
    EXPECT_TRUE(heart->isFavorite());
    EXPECT_EQ(state->marketFavorites().items.back().id(), "GBP");
    // Section 0 is fiat and section 2 is crypto. The new GBP comes after EUR and USD in fiat,
    // while crypto still starts with SOL.
    const auto fiat = ids(view->sections()[0].items);
    EXPECT_EQ(std::vector<std::string>(fiat.begin(), fiat.begin() + 3), (std::vector<std::string>{"EUR", "USD", "GBP"}))
        << "a new favourite follows the others, ahead of the rest of its section";
    EXPECT_EQ(ids(view->sections()[2].items).front(), "SOL");
}

TEST_F(PricesViewTest, EscapeEmptiesTheSearchThenLeavesIt)
{
    auto view = page();
    // A widget has keyboard focus only in the active window, so the focus checks below need this.
    view->activateWindow();
    QLineEdit* field = view->searchField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("gold"));
    EXPECT_EQ(view->query(), QStringLiteral("gold"));
    EXPECT_TRUE(view->clearButton()->isVisibleTo(view.get()));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(view->query().isEmpty());
    EXPECT_TRUE(field->hasFocus()) << "the first Escape keeps the focus";
    EXPECT_FALSE(view->clearButton()->isVisibleTo(view.get()));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());

    // The second Escape has left the field without focus and setQuery() is called from code, so
    // the focus found below comes from the clear button.
    view->setQuery(QStringLiteral("euro"));
    view->clearButton()->click();
    EXPECT_TRUE(view->query().isEmpty());
    EXPECT_TRUE(field->hasFocus()) << "clearing returns to the field";
}

// The inner block destroys the first page before the second is built over the same state. The
// second page therefore has to take its layout from what was stored, not from the first page.
TEST_F(PricesViewTest, LayoutChoiceIsStoredAndSurvivesARelaunch)
{
    {
        auto view = page();
        EXPECT_FALSE(view->listLayout());
        EXPECT_EQ(view->sectionFlow(MarketCategory::fiat)->mode(), PriceFlow::Mode::grid);
        view->layoutSwitch()->segment(1)->click();
        EXPECT_TRUE(view->listLayout());
        EXPECT_EQ(preferences->boolValue(PricesView::listLayoutKey), true);
        EXPECT_EQ(view->sectionFlow(MarketCategory::fiat)->mode(), PriceFlow::Mode::list);
        EXPECT_NE(view->findChild<MarketPriceRow*>(), nullptr);
    }
    // Another process reading the same file sees the same layout.
    Preferences reread(preferences->file());
    // A new Preferences object on the same file shows that the value was written out and not only
    // held in memory.
    EXPECT_EQ(reread.boolValue(PricesView::listLayoutKey), true);
    auto view = page();
    EXPECT_TRUE(view->listLayout());
    EXPECT_EQ(view->layoutSwitch()->selected(), 1);
}

TEST_F(PricesViewTest, ListRowsHaveDividersBetweenThemOnly)
{
    // Stored before the page is built, because the page takes its first layout from this key.
    preferences->set(PricesView::listLayoutKey, true);
    auto view = page();
    PriceFlow* fiat = view->sectionFlow(MarketCategory::fiat);
    ASSERT_EQ(fiat->mode(), PriceFlow::Mode::list);
    const auto rows = fiat->items().size();
    ASSERT_GT(rows, 2u);
    const auto dividers = fiat->dividers();
    // Dividers lie between neighbours, so n rows have n - 1 of them.
    ASSERT_EQ(dividers.size(), rows - 1);
    // Each divider sits between a row and the next one, none under the last.
    for (std::size_t i = 0; i < dividers.size(); ++i) {
        // QRect::bottom() is the last pixel line inside the rectangle, so the divider lies on the
        // row's own last line and not below it.
        EXPECT_EQ(dividers[i].y(), fiat->slotRect(i).bottom());
        // Rows far from the visible results have a slot but no widget yet, so only the made ones
        // are compared.
        if (QWidget* row = fiat->view(fiat->items()[i])) { EXPECT_EQ(row->geometry(), fiat->slotRect(i)); }
        EXPECT_EQ(dividers[i].left(), 14);
        // The divider is inset by 14 on both sides, 28 in all: a flow 800 wide has dividers 772
        // wide.
        EXPECT_EQ(dividers[i].width(), fiat->width() - 28);
    }
    view->setQuery(QStringLiteral("bitcoin"));
    EXPECT_EQ(view->sectionFlow(MarketCategory::crypto)->items().size(), 1u);
    EXPECT_TRUE(view->sectionFlow(MarketCategory::crypto)->dividers().empty()) << "a single row has none";
}

TEST_F(PricesViewTest, GridColumnsAdaptToTheWidth)
{
    struct Case {
        int width;
        int columns;
    };
    // A width of 100 still gives one column. The second column appears between 431 and 432, so
    // these two widths pin the exact step.
    for (const Case c : {Case{100, 1}, Case{210, 1}, Case{431, 1}, Case{432, 2}, Case{700, 3}, Case{900, 4}})
        EXPECT_EQ(PriceFlow::columnsFor(c.width), c.columns) << c.width;

    // The page is made in Persian, so the slots run from right to left.
    auto view = page(true);
    PriceFlow* fiat = view->sectionFlow(MarketCategory::fiat);
    const auto& cards = fiat->items();
    ASSERT_GT(cards.size(), 2u);
    const int columns = PriceFlow::columnsFor(fiat->width());
    ASSERT_GE(columns, 2);
    // Right to left: the first card sits at the right edge, the next one left of it.
    EXPECT_EQ(fiat->slotRect(0).right(), fiat->width() - 1);
    // QRect::right() is inclusive, which is why the first card ends at width - 1. The next card
    // must lie wholly to its left, without overlap.
    EXPECT_LT(fiat->slotRect(1).right(), fiat->slotRect(0).left());
    EXPECT_GE(fiat->slotRect(0).width(), PriceFlow::minimumColumnWidth);
    // The item whose index equals the column count opens the second row: with four columns that is
    // index 4. The 1 is added because bottom() is still inside the first card.
    EXPECT_EQ(fiat->slotRect(std::size_t(columns)).top(), fiat->slotRect(0).bottom() + 1 + PriceFlow::spacing);
    ASSERT_NE(fiat->view(cards[0]), nullptr);
    EXPECT_EQ(fiat->view(cards[0])->geometry(), fiat->slotRect(0));
}

// Cards are made lazily: at first fewer than half of the instruments have one, and scrolling to
// the end makes the last.
TEST_F(PricesViewTest, CardsAreMadeWhenTheyComeNearTheVisibleResults)
{
    auto view = page();
    std::size_t instruments = 0;
    for (const auto& section : view->sections()) instruments += section.items.size();
    const MarketInstrument last = view->sections().back().items.back();
    EXPECT_NE(view->itemView(instrument("USD")), nullptr);
    EXPECT_EQ(view->itemView(last), nullptr) << "far below the visible results";
    EXPECT_LT(view->findChildren<MarketPriceTile*>().size(), instruments / 2);

    QScrollBar* bar = view->results()->verticalScrollBar();
    // No events are pumped after this, so the card has to be made while the scroll change is
    // handled, not in a later pass.
    bar->setValue(bar->maximum());
    ASSERT_NE(view->itemView(last), nullptr);
    EXPECT_TRUE(view->itemView(last)->isVisibleTo(view.get()));
    // A card made late must land in the slot that the flow had already reserved for its index.
    EXPECT_EQ(view->itemView(last)->geometry(),
              view->sectionFlow(last.category())->slotRect(*view->sectionFlow(last.category())->indexOf(last)));
}

TEST_F(PricesViewTest, MadeAheadInItsPageAreaItPreparesTheCardsInViewBeforeItIsShown)
{
    make(false);
    QWidget area;
    // Lets the area count as shown later on without a window appearing on the screen.
    area.setAttribute(Qt::WA_DontShowOnScreen);
    area.resize(900, 700);
    // The area is the parent and deletes the page with it, so the page needs no owner of its own.
    auto* view = new PricesView(*state, services(), &area);
    QApplication::processEvents();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->size(), area.size());
    ASSERT_NE(view->itemView(instrument("USD")), nullptr) << "made while the page waits off screen";
    const MarketInstrument last = view->sections().back().items.back();
    EXPECT_EQ(view->itemView(last), nullptr) << "far below the visible results";
    // Compared again after the area is shown: an equal count means that the first visit made no
    // further cards.
    const qsizetype prepared = view->findChildren<MarketPriceTile*>().size();

    // The first visit shows what was prepared, where it was prepared.
    area.show();
    QApplication::processEvents();
    EXPECT_TRUE(view->itemView(instrument("USD"))->isVisible());
    EXPECT_EQ(view->findChildren<MarketPriceTile*>().size(), prepared);

    // A page of its own, not shown, has no place to prepare for.
    auto alone = page(false, false);
    QApplication::processEvents();
    EXPECT_EQ(alone->itemView(instrument("USD")), nullptr);
}

TEST_F(PricesViewTest, RefreshIsDisabledWhileOneRuns)
{
    make(false);
    // Holds the refresh in progress for as long as the test needs. The callback refers to this
    // local, so the refresh must have finished before the test returns.
    std::latch release(1);
    crypto->onRefresh = [&](bool, std::stop_token) {
        release.wait();
        return crypto->cached();
    };
    auto view = page();
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    // Only EXPECT checks stand between this click and the release. A failed ASSERT here would
    // return while the refresh still waits on the latch.
    view->refreshButton()->click();
    EXPECT_TRUE(state->prices().loading());
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    // The button is disabled by now, so this press has no effect; the refresh count at the end
    // proves it.
    view->refreshButton()->click();
    release.count_down();
    ASSERT_TRUE(until([&] { return !state->prices().loading(); }));
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    EXPECT_EQ(crypto->refreshes.load(), 1) << "a press while loading does nothing";
}

TEST_F(PricesViewTest, TimeDependentTextsFollowTheClockWithoutNewData)
{
    preferences->set(PricesView::listLayoutKey, true);
    auto view = page();
    MarketPriceRow* dollar = nullptr;
    for (auto* candidate : view->findChildren<MarketPriceRow*>())
        if (candidate->item().id() == "USD") dollar = candidate;
    ASSERT_NE(dollar, nullptr);
    EXPECT_FALSE(dollar->quote().isStale);
    // Moving the clock alone changes no text. The test ticks by hand in place of waiting out the
    // 30-second period: after 29 seconds the quote is still fresh, after 3629 it is stale.
    clock->advance(seconds(29));
    view->ticker()->tick();
    EXPECT_FALSE(dollar->quote().isStale);
    clock->advance(seconds(3600));
    view->ticker()->tick();
    EXPECT_TRUE(dollar->quote().isStale) << "an hour on, the same snapshot reads as delayed";
    EXPECT_EQ(view->ticker()->period(), seconds(30));
    EXPECT_TRUE(view->ticker()->isRunning());

    view->setListLayout(false);
    // The tile is made by the layout switch, after the last tick, so it has to take the current
    // moment when it is made.
    auto* tile = qobject_cast<MarketPriceTile*>(view->itemView(instrument("USD")));
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->quote().isStale) << "cards made later use the page's moment";
}

TEST_F(PricesViewTest, DeepLinkToAHiddenInstrumentClearsTheSearchAndOpensIt)
{
    auto view = page();
    view->setQuery(QStringLiteral("bitcoin"));
    // The search for "bitcoin" hides EUR, so the page has to drop the query before it can show the
    // card. It also empties the selection in the state once it has taken it.
    state->setSelectedInstrument(instrument("EUR"));
    EXPECT_TRUE(view->query().isEmpty());
    ASSERT_NE(view->detail(), nullptr);
    EXPECT_EQ(view->detail()->item().id(), "EUR");
    EXPECT_FALSE(state->selectedInstrument().has_value());
    EXPECT_FALSE(view->findPriceAction()->isEnabled()) << "no Find Price while the detail is open";

    // A second link replaces the sheet.
    state->setSelectedInstrument(instrument("BTC"));
    ASSERT_NE(view->detail(), nullptr);
    EXPECT_EQ(view->detail()->item().id(), "BTC");
    // detail() names only the current sheet. The search through the children also finds a replaced
    // sheet that is not deleted yet, so the visible ones are counted.
    const auto details = view->findChildren<MarketDetail*>();
    EXPECT_EQ(std::count_if(details.begin(), details.end(), [](MarketDetail* d) { return d->isVisible(); }), 1)
        << "the first sheet is gone";
}

TEST_F(PricesViewTest, DeepLinkToAShownInstrumentKeepsTheSearchAndCentresIt)
{
    auto view = page();
    view->setQuery(QStringLiteral("a"));
    // The last result of the last section is far enough down that no card exists for it, so the
    // link has to make the card as well as scroll to it.
    const MarketInstrument far = view->sections().back().items.back();
    EXPECT_EQ(view->itemView(far), nullptr) << "not made before it comes near the visible results";
    state->setSelectedInstrument(far);
    EXPECT_EQ(view->query(), QStringLiteral("a"));
    QWidget* target = view->itemView(far);
    ASSERT_NE(target, nullptr);
    const QScrollBar* bar = view->results()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Taken in viewport coordinates, so it can be compared with the viewport's middle.
    const int centre = target->mapTo(view->results()->viewport(), target->rect().center()).y();
    const int middle = view->results()->viewport()->height() / 2;
    // At the end of the scroll range the card can't be brought up to the middle, so it only has to
    // be below the viewport's top edge.
    if (bar->value() < bar->maximum())
        EXPECT_NEAR(centre, middle, 2);
    else
        EXPECT_GT(centre, 0);
    EXPECT_TRUE(target->visibleRegion().boundingRect().height() > 0);
    ASSERT_NE(view->detail(), nullptr);
    EXPECT_EQ(view->detail()->item(), far);
}

TEST_F(PricesViewTest, DeepLinkBeforeThePageExistsIsHandledWhenItIsFirstShown)
{
    make(true);
    // No page is there to take the selection, so it waits in the state until the page is first
    // shown.
    state->setSelectedInstrument(instrument("GOLD18K"));
    auto view = page(true, false);
    EXPECT_EQ(view->detail(), nullptr) << "nothing happens before the page is shown";
    view->show();
    // The sheet need not be open when show() returns, so events are pumped until it is.
    ASSERT_TRUE(until([&] { return view->detail() != nullptr; }));
    EXPECT_EQ(view->detail()->item().id(), "GOLD18K");
    EXPECT_FALSE(state->selectedInstrument().has_value());
}

TEST_F(PricesViewTest, ALinkToAnotherPageOrToNoPriceLeavesNoSheetOverTheWindow)
{
    auto view = page();
    // Counts every visible sheet among the children, so one that is no longer current but still
    // covers the page is noticed.
    const auto shownSheets = [&] {
        const auto details = view->findChildren<MarketDetail*>();
        return std::count_if(details.begin(), details.end(), [](MarketDetail* d) { return d->isVisible(); });
    };
    const struct {
        const char* name;
        const char* link;
    } cases[] = {
        {"a date that does not exist", "lomarin://date/2026-13-40"},
        {"a day", "lomarin://date/2026-03-21"},
        {"the board", "lomarin://board"},
        {"a price that does not exist", "lomarin://prices/nonexistent"},
        {"the prices with no id", "tirak://prices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every round opens the dollar sheet afresh, so each link is tried against an open sheet
        // and not against what the previous one left.
        state->open(QStringLiteral("lomarin://prices/usd"));
        ASSERT_TRUE(until([&] { return view->detail() != nullptr; }));
        ASSERT_EQ(view->detail()->item().id(), "USD");
        state->open(QString::fromLatin1(c.link));
        // Closing may take some event passes. Both conditions must hold together: no current
        // sheet, and none still visible.
        EXPECT_TRUE(until([&] { return view->detail() == nullptr && shownSheets() == 0; }));
        EXPECT_TRUE(view->findPriceAction()->isEnabled());
    }
    // A link to another price still replaces the sheet.
    state->open(QStringLiteral("lomarin://prices/usd"));
    ASSERT_TRUE(until([&] { return view->detail() != nullptr; }));
    state->open(QStringLiteral("lomarin://prices/BTC"));
    ASSERT_TRUE(until([&] { return view->detail() && view->detail()->item().id() == "BTC"; }));
    // BTC has become the current sheet and the dollar sheet no longer shows beneath it.
    EXPECT_EQ(shownSheets(), 1);
}

TEST_F(PricesViewTest, FindPriceFocusesTheSearchOnlyWhileNoDetailIsOpen)
{
    auto view = page();
    view->activateWindow();
    QAction* find = view->findPriceAction();
    // Compared with the platform's standard Find key and not with a fixed key combination.
    EXPECT_EQ(find->shortcut(), QKeySequence(QKeySequence::Find));
    EXPECT_TRUE(find->isEnabled());

    view->findChild<QAbstractButton*>(QStringLiteral("markets.quote.USD"))->click();
    ASSERT_NE(view->detail(), nullptr);
    EXPECT_FALSE(find->isEnabled());
    view->detail()->closeButton()->click();
    // The action is enabled again once the sheet is gone, which can be later than the click.
    ASSERT_TRUE(until([&] { return view->detail() == nullptr; }));
    EXPECT_TRUE(find->isEnabled());
    find->trigger();
    EXPECT_TRUE(view->searchField()->hasFocus());
}

TEST_F(PricesViewTest, NewPricesReachCardsRowsAndTheOpenDetail)
{
    auto view = page();
    // The same tile pointer is read before and after the refresh, so the new price has to reach
    // the existing card, not a replacement.
    auto* tile = qobject_cast<MarketPriceTile*>(view->itemView(instrument("USD")));
    ASSERT_NE(tile, nullptr);
    view->openDetail(instrument("USD"));
    const std::string before = tile->quote().primary;
    ASSERT_EQ(view->detail()->quote().primary, before);

    // A newer rate board arrives with another dollar price.
    auto newer = pricefixture::snapshots()->fiat;
    // Only the dollar row differs from the fixture: 1000 toman more, with its time moved to the
    // board's new check, 60 seconds later.
    newer.checkedAt = *newer.checkedAt + seconds(60);
    for (auto& rate : newer.rows)
        if (rate.currency == FiatCurrency::usd) {
            rate.toman = rate.toman + Decimal(1000);
            rate.asOf = *newer.checkedAt;
        }
    // The callback refers to the local board, which must stay alive until the refresh has
    // finished; the wait below sees to that.
    rates->onRefreshBoard = [&](bool, std::stop_token) { return newer; };
    state->prices().refresh(true);
    ASSERT_TRUE(until([&] { return !state->prices().loading(); }));
    EXPECT_NE(tile->quote().primary, before);
    // The card and the open sheet must agree, so a sheet that kept the old quote would fail here.
    EXPECT_EQ(view->detail()->quote().primary, tile->quote().primary);
}

} // namespace
} // namespace tirak
