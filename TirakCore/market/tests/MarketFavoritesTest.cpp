/*
 * Exercises the favourites list from stored ids to instruments and back, including toggling,
 * catalogue order and saving to preferences. Ids of retired coins are held apart from the visible
 * items and written back after them, so saving does not lose them. The last test hands the
 * preferences file to a child process and reads its changes afterwards.
 */
#include "TirakCore/market/MarketFavorites.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

std::vector<std::string> ids(const std::vector<MarketInstrument>& instruments)
{
    std::vector<std::string> result;
    for (const MarketInstrument& instrument : instruments) result.push_back(instrument.id());
    return result;
}

using IDs = std::vector<std::string>;

TEST(MarketFavorites, DefaultsOnlyWhenNothingIsStored)
{
    EXPECT_EQ(ids(MarketFavorites(std::nullopt).items),
              (IDs{"USD", "EUR", "AED", "USDT", "BTC", "ETH", "GOLD18K", "EMAMI", "XAU"}));
    // An empty stored list is a choice of no favourites and must not bring the defaults back.
    EXPECT_TRUE(MarketFavorites(IDs{}).items.empty());
}

TEST(MarketFavorites, ReadsStoredIdsKeepingRetiredCoins)
{
    // Known ids match in any letter case, so "usd" becomes USD and the later "USD" is a duplicate.
    // LTC is retired and kept aside, and the unknown FOO is dropped.
    const MarketFavorites favorites(IDs{"usd", "BTC", "USD", "LTC", "FOO"});
    EXPECT_EQ(ids(favorites.items), (IDs{"USD", "BTC"}));
    EXPECT_EQ(favorites.retiredIDs, IDs{"LTC"});
    EXPECT_EQ(favorites.storedIDs(), (IDs{"USD", "BTC", "LTC"}));

    // Retired ids stay verbatim: neither upper-cased nor de-duplicated.
    const MarketFavorites verbatim(IDs{"ltc", "LTC", "doge", "ir-tedpix"});
    EXPECT_EQ(verbatim.retiredIDs, (IDs{"ltc", "LTC"}));
    EXPECT_EQ(ids(verbatim.items), (IDs{"DOGE", "IR-TEDPIX"}));
}

TEST(MarketFavorites, ToggleRemovesAppendsAndIgnoresRetiredCoins)
{
    MarketFavorites favorites(IDs{"USD", "BTC", "LTC"});
    // LTC is in the stored list, yet toggling it neither removes it nor adds it to the items.
    favorites.toggle(MarketInstrument::crypto(CryptoAsset::ltc));
    EXPECT_EQ(favorites.storedIDs(), (IDs{"USD", "BTC", "LTC"}));

    favorites.toggle(MarketInstrument::fiat(FiatCurrency::usd));
    EXPECT_EQ(ids(favorites.items), IDs{"BTC"});
    favorites.toggle(*MarketInstrument::fromID("IR-TEDPIX"));
    // USD was removed above, so this adds it again at the end; its old first place is not
    // restored.
    favorites.toggle(MarketInstrument::fiat(FiatCurrency::usd));
    EXPECT_EQ(ids(favorites.items), (IDs{"BTC", "IR-TEDPIX", "USD"}));
}

TEST(MarketFavorites, CatalogPutsFavouritesFirst)
{
    // EMAMI and XAU lead in the order they were chosen, then the other metals follow in catalogue
    // order. USD belongs to another category and must not show up among the metals.
    const MarketFavorites favorites(IDs{"EMAMI", "USD", "XAU"});
    EXPECT_EQ(ids(favorites.catalog(MarketCategory::metals)),
              (IDs{"EMAMI", "XAU", "GOLD18K", "HALFCOIN", "QUARTERCOIN", "XAG", "SILVER999", "BRENT"}));
    const auto fiat = ids(favorites.catalog(MarketCategory::fiat));
    ASSERT_EQ(fiat.size(), 20u);
    EXPECT_EQ(fiat[0], "USD");
    EXPECT_EQ(fiat[1], "EUR");
}

TEST(MarketFavorites, PreferencesOfAnotherTypeCountAsNothingStored)
{
    testing::TempDir folder;
    Preferences preferences(folder / "shared.json");
    // A plain string instead of a string list. The value returned by set and save tests true on
    // failure, hence ASSERT_FALSE.
    ASSERT_FALSE(preferences.set(MarketFavorites::preferenceKey, PreferenceValue("USD")));
    EXPECT_EQ(MarketFavorites(preferences), MarketFavorites::initial());

    ASSERT_FALSE(preferences.set(MarketFavorites::preferenceKey, PreferenceValue(PreferenceValue::StringList{})));
    EXPECT_TRUE(MarketFavorites(preferences).items.empty());
}

// The widget side: reads the list the application saved, changes it and saves it back.
TIRAK_CHILD_ROLE("favorites-widget")
{
    // The first argument is the path of the preferences file. The exit code tells the parent what
    // went wrong: 1 for an unexpected list, 2 for a failed save, 0 for success.
    Preferences preferences(args.at(0));
    MarketFavorites favorites(preferences);
    if (favorites.storedIDs() != IDs{"XAU", "BTC", "ZEC"}) return 1;
    favorites.toggle(MarketInstrument::crypto(CryptoAsset::btc));
    favorites.toggle(*MarketInstrument::fromID("SPX"));
    return favorites.save(preferences) ? 2 : 0;
}

TEST(MarketFavorites, RoundTripThroughASecondProcess)
{
    testing::TempDir folder;
    const auto file = folder / "group.json";
    Preferences preferences(file);
    const MarketFavorites saved(IDs{"xau", "BTC", "ZEC"});
    ASSERT_FALSE(saved.save(preferences));
    EXPECT_EQ(preferences.stringList(MarketFavorites::preferenceKey), (IDs{"XAU", "BTC", "ZEC"}));

    ASSERT_EQ(testing::ChildProcess::start("favorites-widget", {file.string()}).wait(), 0);
    // This Preferences object was created, and had read the list, before the child wrote the file,
    // so it must pick up the new content. BTC is gone and SPX was appended to the items, but the
    // retired ZEC still comes last.
    EXPECT_EQ(MarketFavorites(preferences).storedIDs(), (IDs{"XAU", "SPX", "ZEC"}));
}

} // namespace
} // namespace tirak
