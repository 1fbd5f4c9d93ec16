/*
 * Checks that a palette colour holds a light and a dark 24-bit value, and that resolve(true) picks
 * the dark one.
 */
#include "TirakCore/kit/TirakPalette.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(TirakPalette, AdaptiveResolvesByAppearance)
{
    constexpr AdaptiveColor green = TirakPalette::adaptive(0x003923, 0x8AE8BC);
    // Resolving at compile time is part of the contract: if resolve stopped being constexpr, this
    // test would no longer compile.
    static_assert(green.resolve(false) == 0x003923);
    EXPECT_EQ(green.resolve(false), 0x003923u);
    EXPECT_EQ(green.resolve(true), 0x8AE8BCu);
}

TEST(TirakPalette, BitsAboveTwentyFourAreIgnored)
{
    const AdaptiveColor color = TirakPalette::adaptive(0xFF006977, 0x0100DAED);
    EXPECT_EQ(color.resolve(false), 0x006977u);
    EXPECT_EQ(color.resolve(true), 0x00DAEDu);
    EXPECT_EQ(color, TirakPalette::adaptive(0x006977, 0x00DAED));
}

} // namespace
} // namespace tirak

namespace tirak {
namespace {

TEST(TirakPalette, NamedColoursKeepTheirPairs)
{
    EXPECT_EQ(TirakPalette::card.light, 0xFFFFFFu);
    EXPECT_EQ(TirakPalette::jade.light, TirakPalette::selectedFill.light);
    // The two colours share a light value but part in dark mode, so neither can stand in for the
    // other.
    EXPECT_NE(TirakPalette::jade.dark, TirakPalette::selectedFill.dark);
    EXPECT_EQ(TirakPalette::brandCyan.resolve(false), TirakPalette::jade.dark);
    EXPECT_EQ(TirakPalette::brandCyan.resolve(true), TirakPalette::jade.dark);
    EXPECT_EQ(TirakPalette::navy.resolve(true), 0x071652u);
    // 0xAB071652 loses its top byte and becomes 0x071652, so fixed masks its input just as
    // adaptive does.
    EXPECT_EQ(TirakPalette::fixed(0xAB071652), TirakPalette::navy);
}

} // namespace
} // namespace tirak
