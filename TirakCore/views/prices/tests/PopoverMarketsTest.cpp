/*
 * Checks the panel's price block in its two states, the choose button without favourites and the
 * cards with them, and the move from one to the other. Each test builds a block on a manual clock,
 * feeds it the fixture snapshots and then sets favourites, clicks, ticks or reads the cards.
 * Nothing waits for real time: the test advances the clock and fires the ticker by hand.
 */
#include "TirakCore/views/prices/PopoverMarkets.h"

#include "TirakCore/platform/Preferences.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/common/PeriodicTicker.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/prices/MarketPriceTile.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tirak {
namespace {

using std::chrono::seconds;

MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

class PopoverMarketsTest : public ::testing::Test {
protected:
    void SetUp() override { viewtesting::application(); }

    // Declaration order matters: the path of defaults lies in folder and appearance is built on
    // defaults, so each must exist before the next and outlive it.
    testing::TempDir folder;
    Preferences defaults{folder / "shared.json"};
    // The process id keeps the service name distinct between test processes running at the same
    // time.
    AppearanceSettings appearance{defaults, {QStringLiteral("app.tirak.test.NoPortal%1").arg(::getpid()),
                                             QStringLiteral("/org/freedesktop/portal/desktop")}};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(pricefixture::moment());
};

TEST_F(PopoverMarketsTest, NoFavouritesOffersTheWayToThePricesPage)
{
    PopoverMarkets block(false, true, 3, clock, defaults, appearance);
    block.setPrices(pricefixture::snapshots());
    ASSERT_NE(block.chooseButton(), nullptr);
    EXPECT_TRUE(block.cards().empty());
    EXPECT_EQ(block.ticker(), nullptr);
    EXPECT_TRUE(block.chooseButton()->text().endsWith(QStringLiteral("Choose favorite prices")));
    int choose = 0;
    QObject::connect(&block, &PopoverMarkets::choosePricesRequested, [&] { ++choose; });
    int opened = 0;
    QObject::connect(&block, &PopoverMarkets::openInstrument, [&] { ++opened; });
    block.chooseButton()->click();
    EXPECT_EQ(choose, 1);
    EXPECT_EQ(opened, 0) << "no instrument is selected";

    // Favourites arriving later do away with the button, so a pointer read before this call must
    // not be used after it.
    block.setFavorites({instrument("USD")});
    EXPECT_EQ(block.chooseButton(), nullptr);
    ASSERT_EQ(block.cards().size(), 1u);
}

TEST_F(PopoverMarketsTest, CardsInFavouriteOrderOpenTheirInstrument)
{
    PopoverMarkets block(true, false, 3, clock, defaults, appearance);
    block.setPrices(pricefixture::snapshots());
    block.setFavorites({instrument("USD"), instrument("BTC"), instrument("GOLD18K")});
    std::vector<QString> names;
    for (auto* card : block.cards()) names.push_back(card->objectName());
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("menu.quote.USD"), QStringLiteral("menu.quote.BTC"),
                                           QStringLiteral("menu.quote.GOLD18K")}));
    EXPECT_TRUE(block.cards()[0]->quote().asOf.has_value());
    std::vector<std::string> opened;
    QObject::connect(&block, &PopoverMarkets::openInstrument,
                     [&](const MarketInstrument& item) { opened.push_back(item.id()); });
    block.cards()[1]->click();
    EXPECT_EQ(opened, std::vector<std::string>{"BTC"});
    viewtesting::render(block, {340, 200});
}

TEST_F(PopoverMarketsTest, StaleTextsArriveWithTheNextTickWithoutNewData)
{
    PopoverMarkets block(false, false, 3, clock, defaults, appearance);
    block.setPrices(pricefixture::snapshots());
    block.setFavorites({instrument("USD")});
    block.show();
    ASSERT_NE(block.ticker(), nullptr);
    EXPECT_TRUE(block.ticker()->isRunning());
    EXPECT_FALSE(block.cards()[0]->quote().isStale);
    // USD was quoted 60 seconds before the starting moment, so it is now 3660 seconds old. The
    // block holds this same clock object, and the tick carries the new time to the card.
    clock->advance(seconds(3600));
    block.ticker()->tick();
    EXPECT_TRUE(block.cards()[0]->quote().isStale);
}

} // namespace
} // namespace tirak
