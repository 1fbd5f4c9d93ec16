/*
 * Builds detail sheets for single instruments over the fixture's services and checks size, layout
 * direction, text contrast, sharing, closing, the calculator, the chart and the rate notice in the
 * popover. A sheet takes its quote from the state's prices at the clock's time and hangs under a
 * window of its own, while the state is made on first use and shared by later sheets of the same
 * test. A test that varies the language must therefore drop the state first. The last two tests
 * also follow set-aside copies of the rate cache, which a price pass reports and a painted popover
 * counts as told.
 */
#include "TirakApp/pricepages/MarketDetail.h"

#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/campaigns/tests/FakeBannerBackend.h"
#include "TirakApp/pricepages/tests/PricePagesFixture.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/testing/BusTesting.h"
#include "TirakCore/testing/DesktopTesting.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/common/AnchoredPopover.h"
#include "TirakCore/views/history/MarketHistoryChartView.h"
#include "TirakCore/views/prices/MarketAmount.h"
#include "TirakCore/views/prices/MarketFavoriteButton.h"
#include "TirakCore/views/prices/MarketQuoteInfoButton.h"
#include "TirakCore/views/prices/MarketShareSheet.h"
#include "TirakCore/views/tools/MarketCalculatorView.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using std::chrono::seconds;

// The lookup result is dereferenced unchecked, so the id has to be one the catalogue knows.
MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

// Each test gets a fresh fixture. Sheets are locals of the test body and so go before `windows`,
// which matters because a parent window deletes any child it still has, and the sheet's unique_ptr
// would then delete it again.
class MarketDetailTest : public ::testing::Test, protected testing::PricePagesFixture {
protected:
    // Returns a sheet that is built but not shown; a test that needs visibility or painting calls
    // show() itself. The caller owns it, although it also has a parent window.
    std::unique_ptr<MarketDetail> detail(const char* id, bool fa = false, bool withBanner = false)
    {
        // An existing state is kept, whatever `fa` says. After a first call with false, a call
        // with true would give a Persian quote over a state made for English.
        if (!state) make(fa);
        auto services = this->services();
        if (withBanner)
            services.banner = [this](bool persian, QWidget* parent) {
                // The banner factory hands out a bare pointer whose ownership goes to the parent
                // it is given. It captures `this`, so the sheet must not outlive the fixture.
                return new AppCampaignBanner(BannerPlacement::priceDetail, persian, bannerBackend, clock,
                                             MainTimers::qt(), parent);
            };
        const MarketInstrument item = instrument(id);
        const auto& prices = state->prices();
        // A new parent for every sheet. The vector holds pointers, so growing it does not move the
        // windows that earlier sheets hang under.
        windows.push_back(std::make_unique<QWidget>());
        auto sheet = std::make_unique<MarketDetail>(
            item, *state, MarketPriceDisplay::quote(item, prices.snapshot(), prices.fiat(), clock->now(), fa),
            prices.lastChecked(item), clock->now(), services, windows.back().get());
        // Qt then treats the sheet as shown after show(), with layout and isVisible() working,
        // without putting a window on the desktop.
        sheet->setAttribute(Qt::WA_DontShowOnScreen);
        return sheet;
    }

    // A forced pass in which the rate service tells `copy` of its cache set aside.
    void ratesSetAside(const SetAsideFile& copy)
    {
        testing::writeFile(copy.keptAs, "{");
        // Set before the refresh, since the pass started below is what carries the copy into the
        // state's prices.
        rates->unreadable = copy;
        // A second call keeps the state and just runs another pass, so sheets and popovers already
        // open live on while the current copy changes.
        if (!state) make(false);
        state->prices().refresh(true);
        // A failed ASSERT leaves this helper alone, not the test that called it; the test goes on
        // and fails at its own checks.
        ASSERT_TRUE(testing::processEventsUntil([&] { return !state->prices().loading(); }));
        ASSERT_EQ(state->prices().unreadableRates(), copy);
    }

    std::shared_ptr<testing::FakeBannerBackend> bannerBackend = std::make_shared<testing::FakeBannerBackend>();
    std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(MarketDetailTest, SizeAndCalculatorFollowTheInstrument)
{
    // Instruments with a calculator get the taller sheet, 560 against 360 for the two indices. The
    // width is pinned at 440 by equal minimum and maximum, and the minimum height is 315 in both
    // cases.
    struct Case {
        const char* id;
        bool calculator;
        int height;
    };
    for (const Case c : {Case{"USD", true, 560}, Case{"BTC", true, 560}, Case{"GOLD18K", true, 560},
                         Case{"IR-FOOLAD", true, 560}, Case{"IR-TEDPIX", false, 360}, Case{"SPX", false, 360}}) {
        auto sheet = detail(c.id);
        EXPECT_EQ(sheet->calculator() != nullptr, c.calculator) << c.id;
        EXPECT_EQ(sheet->sizeHint(), QSize(440, c.height)) << c.id;
        EXPECT_EQ(sheet->height(), c.height) << c.id;
        EXPECT_EQ(sheet->minimumWidth(), 440) << c.id;
        EXPECT_EQ(sheet->maximumWidth(), 440) << c.id;
        EXPECT_EQ(sheet->minimumHeight(), 315) << c.id;
        EXPECT_NE(sheet->findChild<QLabel*>(QStringLiteral("price.detail.") + QString::fromUtf8(c.id)), nullptr)
            << c.id;
        EXPECT_NE(sheet->findChild<QAbstractButton*>(QStringLiteral("markets.closeDetail")), nullptr);
        EXPECT_NE(sheet->findChild<QAbstractButton*>(QStringLiteral("price.detail.share")), nullptr);
    }
}

TEST_F(MarketDetailTest, PersianSheetKeepsAmountsLeftToRight)
{
    auto sheet = detail("USD", true);
    sheet->show();
    EXPECT_EQ(sheet->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(sheet->locale().name(), QStringLiteral("fa_IR"));
    // The amount's container has to override the direction it would inherit from the right-to-left
    // sheet, or the parts of the amount would be mirrored.
    EXPECT_EQ(sheet->amount()->parentWidget()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(sheet->secondaryLine()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(sheet->amount()->accessibleName().toStdString(), sheet->quote().accessibilityPrimary());
    // The amount keeps its Latin digits.
    const QString shown = sheet->amount()->shownText();
    // Both checks are needed: a text without digits would pass the second one alone.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }));
    EXPECT_FALSE(std::any_of(shown.begin(), shown.end(), [](QChar c) { return c >= u'\u06F0' && c <= u'\u06F9'; }));
}

TEST_F(MarketDetailTest, NoQuoteMeansUnavailableAndNoSharing)
{
    make(false);
    auto sheet = detail("USD");
    // Replaces the valid quote the sheet was built with, so this also covers a price that
    // disappears while the sheet exists.
    sheet->update(MarketPriceDisplay::unavailable(), std::nullopt, clock->now());
    EXPECT_FALSE(sheet->amount()->available());
    EXPECT_EQ(sheet->amount()->accessibleName(), QStringLiteral("Unavailable"));
    EXPECT_FALSE(sheet->shareButton()->isEnabled());
    EXPECT_TRUE(sheet->secondaryLine()->isHidden());
    // Called directly because click() on a disabled button does nothing; share() itself has to
    // refuse when there is no content.
    sheet->share();
    EXPECT_EQ(sheet->shareSheet(), nullptr) << "no content, nothing presented";
}

TEST_F(MarketDetailTest, ShareSheetHidesTheBannerAndEveryPressMakesANewOne)
{
    auto sheet = detail("USD", false, true);
    sheet->show();
    ASSERT_NE(sheet->banner(), nullptr);
    EXPECT_TRUE(sheet->banner()->model().pageVisible());
    ASSERT_TRUE(sheet->shareButton()->isEnabled());

    sheet->shareButton()->click();
    // A QPointer, since closing may delete the share sheet; it then reads null instead of
    // dangling.
    QPointer<MarketShareSheet> first = sheet->shareSheet();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->layoutDirection(), Qt::LeftToRight);
    EXPECT_FALSE(sheet->bannerVisible());
    EXPECT_FALSE(sheet->banner()->model().pageVisible()) << "the banner counts as hidden under the share sheet";
    // The banner must be back as soon as reject() returns, as no events are processed before the
    // next checks.
    first->reject();
    EXPECT_TRUE(sheet->bannerVisible());
    EXPECT_TRUE(sheet->banner()->model().pageVisible());
    EXPECT_EQ(sheet->shareSheet(), nullptr);

    sheet->shareButton()->click();
    ASSERT_NE(sheet->shareSheet(), nullptr);
    EXPECT_NE(sheet->shareSheet(), first.data());
    EXPECT_FALSE(sheet->bannerVisible());
}

TEST_F(MarketDetailTest, EscapeClosesTheSheet)
{
    auto sheet = detail("EUR");
    int finished = 0;
    QObject::connect(sheet.get(), &QDialog::finished, [&] { ++finished; });
    sheet->show();
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(MarketDetailTest, EscapeClosesTheSheetFromTheCalculator)
{
    auto sheet = detail("USD");
    int finished = 0;
    QObject::connect(sheet.get(), &QDialog::finished, [&] { ++finished; });
    sheet->show();
    ASSERT_NE(sheet->calculator(), nullptr);
    // The click goes into the calculator first, so that Escape starts from a child holding typed
    // input and still has to reach the sheet.
    QTest::mouseClick(sheet->calculator(), Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClicks(sheet->calculator(), QStringLiteral("25"));
    QTest::keyClick(sheet->calculator(), Qt::Key_Escape);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->calculator()->model().groupedInput(), "25") << "Escape clears nothing";
}

TEST_F(MarketDetailTest, SimplePriceCardsMakeTheCardOpaque)
{
    // Each call makes a separate sheet that is gone at the end of its statement. The preference is
    // set in between, so the second check is about a sheet built under it, not an open one
    // changing.
    EXPECT_TRUE(detail("BTC")->translucentCard());
    preferences->set(std::string(TirakAppearance::simplePriceCardsKey), true);
    EXPECT_FALSE(detail("BTC")->translucentCard());
}

TEST_F(MarketDetailTest, ReadingRowStandsOffTheArtwork)
{
    // The index's picture is a bright chart line across the card, the
    // dollar's a banknote with its code: behind the amount, its unit, its
    // second line and the row's buttons even muted text keeps 4.5:1.
    const struct LightAgain {
        // The colour scheme belongs to the whole application. Restoring it in a destructor keeps
        // later tests light even when an ASSERT returns early.
        ~LightAgain() { AppColorScheme::applyToApplication(false); }
    } restore;
    for (const char* id : {"IR-TEDPIX", "USD", "BTC"}) {
        for (const bool fa : {false, true}) {
            for (const bool dark : {false, true}) {
                SCOPED_TRACE(std::string(id) + (fa ? " fa" : " en") + (dark ? " dark" : " light"));
                AppColorScheme::applyToApplication(dark);
                // Without this, `detail` would keep the state of the previous language. The
                // previous round's sheet is already destroyed here, so nothing still refers to the
                // old state.
                state.reset();
                auto sheet = detail(id, fa);
                sheet->show();
                // Lets pending layout and paint events run, so the boxes measured below are the
                // final ones.
                QCoreApplication::processEvents();
                ASSERT_TRUE(sheet->translucentCard());
                // The card's own painting (paper, picture and whatever keeps texts
                // off it) over the sheet, without the card's children.
                QWidget& card = *sheet->card();
                const QImage surface = viewtesting::ownPainting(card, sheet->palette().color(QPalette::Window));
                std::vector<QWidget*> parts{sheet->amount(), sheet->infoButton(), sheet->favoriteButton()};
                if (sheet->secondaryLine()->isVisible()) parts.push_back(sheet->secondaryLine());
                for (QWidget* part : parts) {
                    // Clipped to the image, then checked for being empty, so that a part lying
                    // outside the card fails instead of being measured over no pixels.
                    const QRect box = viewtesting::drawnBox(*part, card) & surface.rect();
                    ASSERT_FALSE(box.isEmpty()) << part->objectName().toStdString();
                    // The worst contrast in the box counts, not the average; 4.5:1 is the WCAG AA
                    // minimum for normal text.
                    EXPECT_GE(testing::leastContrast(surface, box, TirakColors::muted(dark)), 4.5)
                        << part->objectName().toStdString();
                }
            }
        }
    }
}

TEST_F(MarketDetailTest, ReadingRowIsOneBandAcrossTheCard)
{
    // Not patches around each text with the picture between them: across the
    // whole card, level with the amount, muted text would keep 4.5:1.
    const struct LightAgain {
        ~LightAgain() { AppColorScheme::applyToApplication(false); }
    } restore;
    for (const char* id : {"IR-TEDPIX", "USD"}) {
        for (const bool fa : {false, true}) {
            for (const bool dark : {false, true}) {
                SCOPED_TRACE(std::string(id) + (fa ? " fa" : " en") + (dark ? " dark" : " light"));
                AppColorScheme::applyToApplication(dark);
                state.reset();
                auto sheet = detail(id, fa);
                sheet->show();
                QCoreApplication::processEvents();
                QWidget& card = *sheet->card();
                const QImage surface = viewtesting::ownPainting(card, sheet->palette().color(QPalette::Window));
                const QRect amount = viewtesting::drawnBox(*sheet->amount(), card);
                ASSERT_FALSE(amount.isEmpty());
                // Leaves out 14 pixels at either side: a card 400 wide gives a strip from x 14
                // that is 372 wide. Its height is that of the amount alone.
                const QRect row(14, amount.top(), card.width() - 28, amount.height());
                EXPECT_GE(testing::leastContrast(surface, row & surface.rect(), TirakColors::muted(dark)), 4.5);
            }
        }
    }
}

TEST_F(MarketDetailTest, CalculatorConvertsAtTheSheetsMomentAndTheChartLoads)
{
    auto sheet = detail("USD");
    sheet->show();
    ASSERT_NE(sheet->calculator(), nullptr);
    const auto& prices = state->prices();
    // The rate is worked out apart from the sheet, from the same snapshot and clock, so a
    // calculator using another moment or price would show a different result.
    const auto rate =
        MarketConversionRate::of(instrument("USD"), prices.snapshot(), prices.fiat(), clock->now(), false);
    ASSERT_TRUE(rate.has_value());
    QTest::keyClicks(sheet->calculator(), QStringLiteral("2"));
    QTest::keyClick(sheet->calculator(), Qt::Key_Return);
    const auto* result = sheet->calculator()->findChild<FittedText*>(QStringLiteral("price.calculator.result"));
    ASSERT_NE(result, nullptr);
    const std::string expected = sheet->calculator()->model().result(rate);
    // Rules out a pass where both sides agree on a mere dash.
    EXPECT_NE(expected, "\u2014");
    EXPECT_EQ(result->text().toStdString(), expected);

    // A dollar-quoted listing has no toman rate: the calculator says so.
    auto apple = detail("AAPL");
    ASSERT_NE(apple->calculator(), nullptr);
    EXPECT_NE(apple->calculator()->findChild<QWidget*>(QStringLiteral("price.calculator.unavailable")), nullptr);

    // The history arrives asynchronously, so the loaded phase is awaited before the series is read
    // below.
    ASSERT_TRUE(until([&] { return sheet->chart()->model().state().phase == MarketHistoryChartModel::Phase::loaded; }));
    EXPECT_GE(historyLoads.load(), 1);
    EXPECT_EQ(sheet->chart()->model().state().series->points.size(), 2u);
}

TEST_F(MarketDetailTest, ANewEvaluationReachesEveryPart)
{
    auto sheet = detail("USD");
    // An hour on, the fixture's dollar price counts as stale, which the ASSERT below confirms;
    // otherwise the update would show no difference.
    const Date later = clock->now() + seconds(3600);
    const auto& prices = state->prices();
    auto quote = MarketPriceDisplay::quote(instrument("USD"), prices.snapshot(), prices.fiat(), later, false);
    ASSERT_TRUE(quote.isStale);
    sheet->update(quote, prices.lastChecked(instrument("USD")), later);
    EXPECT_EQ(sheet->now(), later);
    EXPECT_TRUE(sheet->quote().isStale);

    // The heart follows the favourites, wherever they change.
    const bool before = sheet->favoriteButton()->isFavorite();
    // Changed through the state first and through the button next, so both directions are covered
    // and the favourite ends as it began.
    state->toggleFavorite(instrument("USD"));
    EXPECT_NE(sheet->favoriteButton()->isFavorite(), before);
    sheet->favoriteButton()->click();
    EXPECT_EQ(sheet->favoriteButton()->isFavorite(), before);
}

// Before, the window counted a copy of a price cache as told as soon as it
// first read the cache, and a user who never opened a popover never learned
// of it. Only the popover's row on screen tells it now.
TEST_F(MarketDetailTest, TheUnreadableRowOnScreenTellsTheCopy)
{
    testing::TempDir folder;
    const std::filesystem::path cache = folder / "fiat-rates.json";
    ratesSetAside({cache, folder / "fiat-rates.json.unreadable-20261214T090000Z", "damaged"});
    // Waits for background work before counting, and builds the list anew from the cache path each
    // time, so a telling still being recorded is not missed.
    const auto untold = [&] {
        waitForBackgroundWork();
        return SetAsideCopies(cache).untold().size();
    };

    auto bitcoin = detail("BTC");
    bitcoin->show();
    bitcoin->infoButton()->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bitcoin->infoButton()->popover()));
    // Gives whatever follows the popover's paint a chance to run, so a count still at 1 means it
    // did not tell the copy, not that it was too early to know.
    QApplication::processEvents();
    EXPECT_EQ(untold(), 1u) << "a crypto popover does not say the rates";
    bitcoin->infoButton()->popover()->close();

    auto dollar = detail("USD");
    dollar->show();
    EXPECT_EQ(untold(), 1u) << "the sheet alone does not say it";
    dollar->infoButton()->click();
    ASSERT_TRUE(dollar->infoButton()->popover());
    EXPECT_TRUE(testing::processEventsUntil([&] { return untold() == 0; })) << "the popover on screen tells it";
}

// The popover told the model's copy when the call after its paint ran. A
// popover made while one copy was current, and painted once a newer one had
// replaced it, counted the newer one as told, and every older one with it.
TEST_F(MarketDetailTest, APopoverTellsTheCopyItWasMadeFor)
{
    testing::TempDir folder;
    const std::filesystem::path cache = folder / "fiat-rates.json";
    const SetAsideFile older{cache, folder / "fiat-rates.json.unreadable-20261214T090000Z", "damaged"};
    const SetAsideFile newer{cache, folder / "fiat-rates.json.unreadable-20261214T100000Z", "damaged"};
    ratesSetAside(older);

    auto dollar = detail("USD");
    dollar->show();
    // Made while the older copy is current but not shown yet; the newer copy has to arrive between
    // making and painting for this test to mean anything.
    AnchoredPopover* popover = dollar->infoButton()->makePopover();
    ratesSetAside(newer);

    popover->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    const auto untold = [&] {
        waitForBackgroundWork();
        // Collects paths, not a count, to show which copy is left.
        std::vector<std::filesystem::path> kept;
        for (const SetAsideFile& copy : SetAsideCopies(cache).untold()) kept.push_back(copy.keptAs);
        return kept;
    };
    EXPECT_TRUE(testing::processEventsUntil([&] { return untold().size() < 2; }));
    // Starting from two untold copies, telling the older leaves just the newer. Had the popover
    // told the newer, the older would count as told too and the list would be empty.
    EXPECT_EQ(untold(), std::vector{newer.keptAs});
    popover->close();
}

} // namespace
} // namespace tirak
