/*
 * Checks that the favourite cards in the popover's market block follow the application state, and
 * that a click leads to the prices page. Both tests empty the starting favourites, build the block
 * over that state, click, and read back the state's screen and selected instrument. Two hooks on
 * the state count window openings and menu dismissals. Later favourites are toggled on the state
 * rather than on the block, so the block has to update itself.
 */
#include "TirakApp/pricepages/tests/PricePagesFixture.h"
#include "TirakApp/shell/Pages.h"
#include "TirakCore/views/prices/PopoverMarkets.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace tirak {
namespace {

MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

class PanelFavoritesTest : public ::testing::Test, protected testing::PricePagesFixture {
protected:
    // Reuses a state the test has already made, or makes an English one. The caller owns the
    // block, which works on the fixture's state and so has to go before it.
    std::unique_ptr<PopoverMarkets> panel()
    {
        if (!state) make(false);
        state->showWindow = [this] { ++shownWindows; };
        state->dismissMenu = [this] { ++dismissedMenus; };
        auto* block = qobject_cast<PopoverMarkets*>(makePopoverMarkets(*state, false));
        EXPECT_NE(block, nullptr);
        return std::unique_ptr<PopoverMarkets>(block);
    }

    int shownWindows = 0;
    int dismissedMenus = 0;
};

TEST_F(PanelFavoritesTest, CardsFollowTheFavouritesAndOpenTheirInstrument)
{
    make(false);
    // Toggling a present favourite removes it from the very list being walked, so the loop runs
    // over a copy.
    for (const auto& item : std::vector<MarketInstrument>(state->marketFavorites().items)) state->toggleFavorite(item);
    for (const char* id : {"USD", "BTC", "GOLD18K"}) state->toggleFavorite(instrument(id));
    auto block = panel();
    ASSERT_EQ(block->cards().size(), 3u);
    const char* expected[] = {"menu.quote.USD", "menu.quote.BTC", "menu.quote.GOLD18K"};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(block->cards()[i]->objectName(), QString::fromUtf8(expected[i]));
    EXPECT_FALSE(block->cards()[0]->quote().primary.empty());
    EXPECT_TRUE(block->cards()[0]->quote().asOf.has_value()) << "the cards show the model's prices";

    block->cards()[1]->click();
    EXPECT_EQ(state->selectedInstrument(), instrument("BTC"));
    EXPECT_EQ(state->screen(), Destination::prices);
    EXPECT_EQ(shownWindows, 1);
    EXPECT_EQ(dismissedMenus, 1);

    state->toggleFavorite(instrument("EUR"));
    EXPECT_EQ(block->cards().size(), 4u) << "a favourite added elsewhere shows at once";
}

TEST_F(PanelFavoritesTest, WithoutFavouritesTheButtonShowsThePricesPageAlone)
{
    make(true);
    for (const auto& item : std::vector<MarketInstrument>(state->marketFavorites().items)) state->toggleFavorite(item);
    auto block = panel();
    ASSERT_NE(block->chooseButton(), nullptr);
    block->chooseButton()->click();
    EXPECT_EQ(state->screen(), Destination::prices);
    // Unlike a card, the button selects no instrument, so no detail is asked for.
    EXPECT_FALSE(state->selectedInstrument().has_value());
    EXPECT_EQ(shownWindows, 1);
    EXPECT_EQ(dismissedMenus, 1);

    state->toggleFavorite(instrument("USD"));
    EXPECT_EQ(block->chooseButton(), nullptr);
    EXPECT_EQ(block->cards().size(), 1u);
}

} // namespace
} // namespace tirak
