/*
 * Checks how widget configurations, stored as JSON objects, become the instruments and looks a
 * widget draws. Raw ids go through WidgetInstrumentChoice, the intents read their slots from the
 * JSON, and instruments() or a resolved getter fills the gaps left by unset, unknown or retired
 * values. The tables list a configuration, the user's favourites where they matter, and the ids
 * expected in order. The last test covers the list and search behind the clock widget's picker.
 */
#include "TirakWidgets/configuration/ConfigurationIntents.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tirak::widgets {
namespace {

// Reduces instruments to their ids, so expectations compare and print as plain text.
std::vector<std::string> ids(const std::vector<MarketInstrument>& instruments)
{
    std::vector<std::string> result;
    for (const auto& instrument : instruments) result.push_back(instrument.id());
    return result;
}

// Dereferences the lookup unchecked, so the list may hold only ids the catalogue knows.
std::vector<MarketInstrument> instruments(std::initializer_list<const char*> list)
{
    std::vector<MarketInstrument> result;
    for (const char* id : list) result.push_back(*MarketInstrument::fromID(id));
    return result;
}

using Ids = std::vector<std::string>;

// The 88 declared choices are the 76 offered ones plus the 12 retired coins in the loop below.
TEST(WidgetInstrumentChoice, DeclaresEightyEightAndOffersTheSeventySixOfTheCatalogue)
{
    EXPECT_EQ(WidgetInstrumentChoice::allCases().size(), 88u);
    const auto& offered = WidgetInstrumentChoice::available();
    ASSERT_EQ(offered.size(), 76u);
    EXPECT_EQ(offered.front().rawValue(), "USD");
    EXPECT_EQ(offered[1].rawValue(), "EUR");
    EXPECT_EQ(offered.back().rawValue(), "ASML");
    Ids raw;
    for (const auto& choice : offered) raw.emplace_back(choice.rawValue());
    // Indexes 24 to 28, the end being exclusive. They pin the order across the step from metals
    // and oil to the first coin.
    const Ids afterGold(raw.begin() + 24, raw.begin() + 29);
    EXPECT_EQ(afterGold, (Ids{"XAU", "XAG", "SILVER999", "BRENT", "USDT"}));
    for (const char* retired : {"USDC", "HYPE", "ZEC", "XMR", "LINK", "ADA", "XLM", "NEAR", "BCH", "DAI", "LTC", "UNI"}) {
        EXPECT_TRUE(WidgetInstrumentChoice::fromRawValue(std::string_view(retired))) << retired;
        EXPECT_EQ(std::count(raw.begin(), raw.end(), retired), 0) << retired;
    }
}

TEST(WidgetInstrumentChoice, RawValuesAreExact)
{
    EXPECT_FALSE(WidgetInstrumentChoice::fromRawValue(std::string_view("usd")));
    // An assertion, because the next check dereferences the result.
    ASSERT_TRUE(WidgetInstrumentChoice::fromRawValue(std::string_view("BRK.B")));
    EXPECT_EQ(WidgetInstrumentChoice::fromRawValue(std::string_view("BRK.B"))->displayText(),
              QStringLiteral("Berkshire Hathaway B"));
}

TEST(WidgetConfigurations, UnsetAndUnknownValuesReadAsDefaults)
{
    const auto empty = AssetSelection::from({});
    EXPECT_EQ(empty.instrument().id(), "USDT");
    EXPECT_EQ(empty.resolvedAppearance(), WidgetAppearance::system);
    EXPECT_EQ(empty.resolvedBackground(), WidgetBackgroundStyle::followApp);

    // Three kinds of bad value: wrong letter case, an unknown word, and a number where text is
    // expected. They read just as the empty configuration does.
    const auto odd = AssetSelection::from({{"asset", "usd"}, {"appearance", "purple"}, {"background", 3}});
    EXPECT_EQ(odd.instrument().id(), "USDT");
    EXPECT_EQ(odd.resolvedAppearance(), WidgetAppearance::system);
    EXPECT_EQ(odd.resolvedBackground(), WidgetBackgroundStyle::followApp);

    const auto set = AssetSelection::from({{"asset", "BRK.B"}, {"appearance", "dark"}, {"background", "simple"}});
    EXPECT_EQ(set.instrument().id(), "BRK.B");
    EXPECT_EQ(set.resolvedAppearance(), WidgetAppearance::dark);
    EXPECT_EQ(set.resolvedBackground(), WidgetBackgroundStyle::simple);

    // A retired coin decodes but shows Tether.
    EXPECT_EQ(AssetSelection::from({{"asset", "HYPE"}}).instrument().id(), "USDT");
}

// Favourites come first and USD, EUR, AED fill what is left, skipping repeats. With four
// favourites the fourth, ETH, is cut.
TEST(ThreePricesIntent, DefaultTrioTopsUpTheFavourites)
{
    const struct {
        std::vector<MarketInstrument> favorites;
        Ids expected;
    } cases[] = {
        {{}, {"USD", "EUR", "AED"}},
        {instruments({"BTC"}), {"BTC", "USD", "EUR"}},
        {instruments({"XAU", "USD", "EMAMI", "ETH"}), {"XAU", "USD", "EMAMI"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(ThreePricesIntent::defaults(c.favorites)), c.expected);
    // The index counts from zero: the trio is BTC, USD, EUR, so slot 2 gives EUR.
    EXPECT_EQ(ThreePricesIntent::defaultResult(instruments({"BTC"}), 2)->rawValue(), "EUR");
}

// A slot without a usable choice takes the default of its own position, or another unused one if
// that is taken. With USD second and EUR third, the first slot cannot use USD and gets AED. With
// BTC in both of the first two slots, the second becomes EUR.
TEST(ThreePricesIntent, SlotsDropRetiredAndRepeatedChoicesAndRefillFromTheDefaults)
{
    const struct {
        const char* name;
        QJsonObject configuration;
        std::vector<MarketInstrument> favorites;
        Ids expected;
    } cases[] = {
        {"all unset", {}, {}, {"USD", "EUR", "AED"}},
        {"favourites", {}, instruments({"BTC", "ETH", "XAU", "EMAMI"}), {"BTC", "ETH", "XAU"}},
        {"repeat", {{"first", "BTC"}, {"second", "BTC"}}, {}, {"BTC", "EUR", "AED"}},
        {"defaults used elsewhere", {{"second", "USD"}, {"third", "EUR"}}, {}, {"AED", "USD", "EUR"}},
        {"retired coin", {{"first", "HYPE"}, {"second", "ETH"}}, {}, {"USD", "ETH", "AED"}},
        {"unknown value", {{"first", "NOPE"}, {"third", "usd"}}, {}, {"USD", "EUR", "AED"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(ThreePricesIntent::from(c.configuration).instruments(c.favorites)), c.expected) << c.name;
}

// Choices keep their stored order and the fourth is cut. If none survives, the result is USD
// alone, so the widget has a price to show.
TEST(ClockPricesIntent, ResolvesKnownDistinctChoicesUpToThree)
{
    const struct {
        const char* name;
        QJsonObject configuration;
        Ids expected;
    } cases[] = {
        {"unset", {}, {"USD"}},
        {"empty", {{"prices", QJsonArray{}}}, {"USD"}},
        {"repeat", {{"prices", QJsonArray{"BTC", "btc", "EUR"}}}, {"BTC", "EUR"}},
        {"unknown and retired", {{"prices", QJsonArray{"NOPE", "HYPE"}}}, {"USD"}},
        {"more than three", {{"prices", QJsonArray{"EUR", "AED", "XAU", "BTC"}}}, {"EUR", "AED", "XAU"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(ClockPricesIntent::from(c.configuration).instruments()), c.expected) << c.name;
}

// Unlike the three-price widget, a dropped slot is not refilled once others are set: five slots
// with one retired coin give four instruments.
TEST(RotatingPricesIntent, DefaultsAndSlots)
{
    EXPECT_EQ(ids(RotatingPricesIntent::from({}).instruments()), (Ids{"USD", "USDT", "BTC"}));
    const auto five = RotatingPricesIntent::from(
        {{"first", "EUR"}, {"second", "HYPE"}, {"third", "EUR"}, {"fourth", "XAU"}, {"fifth", "IR-TEDPIX"}});
    // Retired coins are skipped; repeats are left to the rotation.
    EXPECT_EQ(ids(five.instruments()), (Ids{"EUR", "EUR", "XAU", "IR-TEDPIX"}));
}

// Favourites move to the front of their own category only, so AED leads the currencies although
// EMAMI comes first in the favourites.
TEST(ClockPriceQuery, SuggestionsPutEachCategorysFavouritesFirstButSearchKeepsCatalogueOrder)
{
    const auto suggested = ClockPriceQuery::suggestedEntities(instruments({"EMAMI", "BTC", "AED"}));
    ASSERT_EQ(suggested.size(), 76u);
    EXPECT_EQ(suggested.front().id(), "AED");
    EXPECT_EQ(suggested[1].id(), "USD");
    EXPECT_EQ(suggested[20].id(), "EMAMI");
    const auto crypto = std::find(suggested.begin(), suggested.end(), *MarketInstrument::fromID("USDT"));
    // USDT is the first coin in catalogue order, so a favourite coin sits directly before it.
    EXPECT_EQ((crypto - 1)->id(), "BTC");

    // A query of spaces counts as no query and returns the whole catalogue.
    EXPECT_EQ(ClockPriceQuery::entities(QStringLiteral("  ")).size(), 76u);
    const auto dollars = ids(ClockPriceQuery::entities(QStringLiteral("dollar")));
    ASSERT_FALSE(dollars.empty());
    EXPECT_EQ(dollars.front(), "USD");
    EXPECT_EQ(ids(ClockPriceQuery::entities(QStringLiteral("بیت"))), (Ids{"BTC"}));
    // Lookup by id ignores letter case, drops unknown ids and keeps repeats, one result for each
    // id found.
    EXPECT_EQ(ids(ClockPriceQuery::entities(std::vector<std::string>{"eur", "NOPE", "EUR"})), (Ids{"EUR", "EUR"}));
}

} // namespace
} // namespace tirak::widgets
