/*
 * Checks how price movements are read from text and which colour each one gets, running one table
 * through both PriceMovement::color and CryptoAsset::movementColor.
 */
#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/market/MarketInk.h"
#include "TirakCore/market/PriceMovement.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(PriceMovement, RawValues)
{
    for (const char* raw : {"rise", "fall", "flat", "unknown"})
        EXPECT_EQ(PriceMovement::fromRawValue(raw)->rawValue(), raw);
    // Matching is exact, and unrecognised text gives nullopt, not the unknown movement.
    for (const char* raw : {"Rise", "up", ""}) EXPECT_EQ(PriceMovement::fromRawValue(raw), std::nullopt) << raw;
}

TEST(PriceMovement, ColoursAndTetherInversion)
{
    struct Case {
        PriceMovement movement;
        AdaptiveColor plain;
        AdaptiveColor inverted;
    };
    const Case cases[] = {
        {PriceMovement::rise, MarketInk::green, MarketInk::red},
        {PriceMovement::fall, MarketInk::red, MarketInk::green},
        {PriceMovement::flat, MarketInk::neutral, MarketInk::neutral},
        {PriceMovement::unknown, MarketInk::neutral, MarketInk::neutral},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.movement.color(false), c.plain) << c.movement;
        EXPECT_EQ(c.movement.color(true), c.inverted) << c.movement;
        // The coin decides the inversion: a rise is green for bitcoin but red for tether, while
        // flat and unknown stay neutral for both.
        EXPECT_EQ(CryptoAsset(CryptoAsset::btc).movementColor(c.movement), c.plain) << c.movement;
        EXPECT_EQ(CryptoAsset(CryptoAsset::usdt).movementColor(c.movement), c.inverted) << c.movement;
    }
    // Literal values, since the table compares the ink constants only with one another and would
    // not notice a changed shade.
    EXPECT_EQ(MarketInk::green.resolve(false), 0x003923u);
    EXPECT_EQ(MarketInk::red.resolve(true), 0xFFADA5u);
    EXPECT_EQ(MarketInk::neutral.resolve(true), 0xBCD2DCu);
}

} // namespace
} // namespace tirak
