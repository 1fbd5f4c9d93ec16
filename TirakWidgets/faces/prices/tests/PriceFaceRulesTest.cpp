/*
 * Checks the layout and rotation rules of the price faces without painting anything: grid shape
 * and tile sizes, the cap on prices per family, the rotation's position and intent, and when a
 * single price shows its code or estimate note. The larger tests walk a table and print the
 * failing case. The rotation tests share a fixture whose TestWorld supplies the world and clock
 * that the entries and the rotation store are built on.
 */
#include "TirakWidgets/faces/prices/PriceFaceRules.h"
#include "TirakWidgets/testing/WidgetTestWorld.h"

#include <gtest/gtest.h>

namespace tirak::widgets {
namespace {

using testing::TestWorld;
using testing::utc;

// The result is dereferenced unchecked, so only ids known to fromID can be passed.
MarketInstrument instrument(const char* id) { return *MarketInstrument::fromID(id); }

std::vector<MarketInstrument> instruments(std::initializer_list<const char*> ids)
{
    std::vector<MarketInstrument> result;
    for (const char* id : ids) result.push_back(instrument(id));
    return result;
}

// The last tile's column is (count - 1) % columns: five tiles in three columns give 4 % 3 = 1, one
// tile width and one gap from the left edge.
TEST(PriceGrid, RowsOfUpToThreeTilesWithTheLastRowShorter)
{
    const struct {
        int count;
        int columns, rows;
        std::vector<int> rowLengths;
    } cases[]{
        {1, 1, 1, {1}}, {2, 2, 1, {2}}, {3, 3, 1, {3}}, {4, 3, 2, {3, 1}}, {5, 3, 2, {3, 2}}, {7, 3, 3, {3, 3, 1}},
    };
    for (const auto& c : cases) {
        const auto shape = priceGridShape(c.count, 300, 150);
        EXPECT_EQ(shape.columns, c.columns) << c.count;
        EXPECT_EQ(shape.rows, c.rows) << c.count;
        // Fatal on a mismatch, because back() below needs at least one tile.
        ASSERT_EQ(shape.tiles.size(), static_cast<std::size_t>(c.count));
        std::vector<int> lengths(static_cast<std::size_t>(c.rows), 0);
        for (const auto& tile : shape.tiles) {
            // The row is recovered from the tile's top, since rows stand one tile height plus one
            // gap apart. Two rows in 150 points with a gap of 7 are 71.5 high, so the second
            // starts at 78.5 and divides to 1; rounding absorbs floating-point error.
            const int row = static_cast<int>(std::lround(tile.top() / (shape.tileHeight + shape.spacing)));
            ++lengths[static_cast<std::size_t>(row)];
            EXPECT_LE(tile.right(), 300 + 1e-9);
            EXPECT_LE(tile.bottom(), 150 + 1e-9);
        }
        EXPECT_EQ(lengths, c.rowLengths) << c.count;
        // A short last row keeps to the leading side.
        EXPECT_EQ(shape.tiles.back().left(), ((c.count - 1) % c.columns) * (shape.tileWidth + shape.spacing));
    }
    EXPECT_TRUE(priceGridShape(0, 300, 150).tiles.empty());
}

TEST(PriceGrid, SpacingAndTileSizeFollowTheRowHeight)
{
    // Six tiles make two rows. At 140 high there are 70 points for each row and the gap is 7; at
    // 139 there are 69.5 and the gap drops to 3. In the tiny cases two tiles across 4 points get
    // (4 - 3) / 2 = 0.5 each, while three across 2 points would get (2 - 6) / 3 and are held at 0.
    const struct {
        int count;
        double width, height;
        double spacing, tileWidth, tileHeight;
    } cases[]{
        {3, 348, 154, 7, (348 - 14) / 3.0, 154},         // one row of tall tiles
        {6, 348, 139, 3, (348 - 6) / 3.0, (139 - 3) / 2.0}, // rows under 70: tight
        {6, 348, 140, 7, (348 - 14) / 3.0, (140 - 7) / 2.0},
        {2, 4, 2, 3, 0.5, 2},
        {3, 2, 2, 3, 0, 2}, // never negative
    };
    for (const auto& c : cases) {
        const auto shape = priceGridShape(c.count, c.width, c.height);
        EXPECT_DOUBLE_EQ(shape.spacing, c.spacing) << c.count << " in " << c.height;
        EXPECT_DOUBLE_EQ(shape.tileWidth, c.tileWidth) << c.count << " in " << c.height;
        EXPECT_DOUBLE_EQ(shape.tileHeight, c.tileHeight) << c.count << " in " << c.height;
    }
}

TEST(PriceGrid, EachFamilyShowsNoMorePricesThanItHasRoomFor)
{
    const auto seven = instruments({"USD", "EUR", "AED", "BTC", "ETH", "GOLD18K", "XAU"});
    // Comparing the whole list, not just its size, also proves that the first prices are kept in
    // their order. The caps do not grow with the family: large takes one fewer than medium.
    EXPECT_EQ(cappedPrices(seven, WidgetFamily::systemSmall), instruments({"USD", "EUR", "AED"}));
    EXPECT_EQ(cappedPrices(seven, WidgetFamily::systemMedium).size(), 6u);
    EXPECT_EQ(cappedPrices(seven, WidgetFamily::systemLarge).size(), 5u);
    EXPECT_EQ(cappedPrices(instruments({"BTC"}), WidgetFamily::systemSmall), instruments({"BTC"}));
}

class Rotation : public ::testing::Test {
protected:
    // The list and the shown price are set independently, so a case can show a price that its list
    // does not hold.
    TirakEntry entry(std::initializer_list<const char*> ids, const char* shown)
    {
        TirakEntry e = TirakEntry::starting(*world.world, utc("2026-05-12T06:30:00"));
        e.selectedPrices = instruments(ids);
        e.instrument = instrument(shown);
        return e;
    }
    // googletest builds a new fixture for each test, so a clock set in one does not carry over to
    // another.
    TestWorld world;
};

// The position counts from one and stays at one when the shown price is not in the list or the
// list is empty. The intent then names the first selected price, or the shown price itself when
// there is no first one.
TEST_F(Rotation, PositionButtonAndIntentFollowTheShownPrice)
{
    const struct {
        const char* name;
        TirakEntry entry;
        int position, total;
        bool button;
        QString current;
    } cases[]{
        {"second of three", entry({"USD", "USDT", "BTC"}, "USDT"), 2, 3, true, QStringLiteral("USDT")},
        {"last of five", entry({"USD", "USDT", "BTC", "ETH", "EUR"}, "EUR"), 5, 5, true, QStringLiteral("EUR")},
        {"not in the list reads one and turns from the first", entry({"USD", "USDT", "BTC"}, "ETH"), 1, 3, true,
         QStringLiteral("USD")},
        {"a single price has nothing to turn to", entry({"BTC"}, "BTC"), 1, 1, false, QStringLiteral("BTC")},
        {"no prices", entry({}, "BTC"), 1, 0, false, QStringLiteral("BTC")},
    };
    for (const auto& c : cases) {
        const auto position = rotationPosition(c.entry);
        EXPECT_EQ(position.position, c.position) << c.name;
        EXPECT_EQ(position.total, c.total) << c.name;
        EXPECT_EQ(position.showsButton, c.button) << c.name;
        const auto intent = nextPriceIntent(c.entry);
        EXPECT_EQ(intent.current, c.current) << c.name;
        EXPECT_EQ(intent.prices.size(), c.entry.selectedPrices.size()) << c.name;
    }
    // The texts depend on the position and the language alone, so no entry is needed here.
    const RotationPosition second{2, 5, true};
    EXPECT_EQ(rotationButtonText(second, false), QStringLiteral("2/5"));
    EXPECT_EQ(rotationButtonText(second, true), QStringLiteral("۲/۵"));
    EXPECT_EQ(rotationAccessibilityValue(second, false), QStringLiteral("2 of 5"));
    EXPECT_EQ(rotationAccessibilityValue(second, true), QStringLiteral("۲ از ۵"));
}

TEST_F(Rotation, TheFallbackIntentTurnsTheRotationFromTheFirstPrice)
{
    auto store = std::make_shared<PriceRotationStore>(world.world);
    const auto items = instruments({"USD", "USDT", "BTC"});
    world.setNow(utc("2026-05-12T06:30:00"));
    const auto before = store->rotation(items, world.clock->now());
    // Pins the starting point: unless USD is on show before the turn, finding USDT afterwards
    // would not prove that the intent turned anything.
    ASSERT_EQ(before.items()[before.index(world.clock->now())], instrument("USD"));
    TirakEntry shown = entry({"USD", "USDT", "BTC"}, "ETH");
    // ETH is not in the list, so the intent names USD as the current price and the turn lands on
    // the one after it, USDT. The rotation is fetched again afterwards to see the recorded turn.
    nextPriceIntent(shown).perform(*store);
    const auto after = store->rotation(items, world.clock->now());
    EXPECT_EQ(after.items()[after.index(world.clock->now())], instrument("USDT"));
}

TEST(SinglePriceFace, CodeAndEstimateNoteFollowTheInstrument)
{
    const struct {
        const char* id;
        bool persian;
        bool note;
        bool code, estimate;
    } cases[]{
        {"USD", false, false, true, false},
        {"BTC", false, true, true, true},
        {"USDT", false, false, true, false}, // a coin without a dollar note
        {"XAU", true, false, true, false},
        {"GOLD18K", false, false, false, false},
        {"EMAMI", false, false, false, false},
        {"XAG", false, false, false, false},   // a commodity
        {"BRENT", false, false, false, false}, // a commodity
    };
    for (const auto& c : cases) {
        MarketPriceDisplay display;
        display.primary = "1";
        // The note is set just for the cases that ask for it: BTC has one and expects the
        // estimate, while USDT has none and expects its code alone.
        if (c.note) display.primaryNote = "USD estimate";
        const WidgetQuote quote{instrument(c.id), display, c.persian};
        EXPECT_EQ(showsInstrumentCode(quote), c.code) << c.id;
        EXPECT_EQ(showsEstimateNote(quote), c.estimate) << c.id;
    }
}

// Walks all instruments instead of a list, so a newly added one is covered too. The quote is not
// Persian, to match the name that is compared.
TEST(SinglePriceFace, NoCodeWhenTheIdIsTheName)
{
    for (const auto& item : MarketInstrument::allCases()) {
        if (item.id() != item.name(false)) continue;
        EXPECT_FALSE(showsInstrumentCode({item, {}, false})) << item;
    }
}

} // namespace
} // namespace tirak::widgets
