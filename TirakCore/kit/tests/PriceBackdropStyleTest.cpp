/*
 * Holds the price card photograph to its exact look: strength, visibility, size choice, edge masks
 * and the pixel arithmetic of the recolouring. The first three tests compare with literal design
 * values, so a deliberate change of look has to be made here too. The colour tests mostly check
 * properties instead, such as kept luminosity, with tolerances where channels are rounded to whole
 * numbers.
 */
#include "TirakCore/kit/PriceBackdropStyle.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

using L = BackdropLayout;

TEST(PriceBackdropStyle, StrengthByLayoutAppearanceAndHost)
{
    struct Case {
        L layout;
        bool dark;
        bool widget;
        double strength;
    };
    // Columns are layout, dark, widget, strength. The detail layout has the same light strength,
    // 0.47, in the application and in a widget.
    const Case cases[] = {
        {L::card, true, false, 0.74},  {L::row, true, true, 0.74},      {L::card, false, false, 0.64},
        {L::compact, false, true, 0.51}, {L::face, false, true, 0.51},  {L::detail, true, false, 0.55},
        {L::detail, false, false, 0.47}, {L::detail, false, true, 0.47},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PriceBackdropStyle::strength(c.layout, c.dark, c.widget), c.strength);
    // Monochrome has its own value: the same layout and appearance has a strength of 0.47 above.
    EXPECT_DOUBLE_EQ(PriceBackdropStyle::opacity(L::detail, false, false, true), 0.32);
    EXPECT_DOUBLE_EQ(PriceBackdropStyle::saturation(true), 0.83);
    EXPECT_DOUBLE_EQ(PriceBackdropStyle::saturation(false), 0.90);
}

TEST(PriceBackdropStyle, ShownAndThumbnailRules)
{
    // Argument order is widget, plain cards, reduced transparency, increased contrast.
    EXPECT_FALSE(PriceBackdropStyle::isShown(false, true, false, false)); // plain cards in the app
    EXPECT_TRUE(PriceBackdropStyle::isShown(true, true, false, false));   // widgets keep theirs
    // Unlike the plain-card switch, reduced transparency also removes the photograph from widgets.
    EXPECT_FALSE(PriceBackdropStyle::isShown(true, false, true, false));
    EXPECT_FALSE(PriceBackdropStyle::isShown(false, false, false, true));
    EXPECT_TRUE(PriceBackdropStyle::isShown(false, false, false, false));

    EXPECT_TRUE(PriceBackdropStyle::usesThumbnail(L::card, true));
    EXPECT_TRUE(PriceBackdropStyle::usesThumbnail(L::row, true));
    EXPECT_TRUE(PriceBackdropStyle::usesThumbnail(L::compact, true));
    EXPECT_FALSE(PriceBackdropStyle::usesThumbnail(L::face, true));
    EXPECT_FALSE(PriceBackdropStyle::usesThumbnail(L::detail, true));
    EXPECT_FALSE(PriceBackdropStyle::usesThumbnail(L::card, false));
}

TEST(PriceBackdropStyle, Masks)
{
    using S = std::array<GradientStop, 4>;
    EXPECT_EQ(PriceBackdropStyle::horizontalMask(L::card), (S{{{0, 0.12}, {0.35, 0.42}, {0.76, 1}, {1, 0.79}}}));
    // The row reaches full opacity earlier than the card, at 0.55 instead of 0.76, and fades much
    // further at the right edge, to 0.21 instead of 0.79.
    EXPECT_EQ(PriceBackdropStyle::horizontalMask(L::row), (S{{{0, 0.12}, {0.35, 0.42}, {0.55, 1}, {1, 0.21}}}));
    EXPECT_EQ(PriceBackdropStyle::horizontalMask(L::detail), (S{{{0, 0.24}, {0.35, 0.42}, {0.76, 1}, {1, 0.79}}}));
    // Stops compare with exact double equality, so these literals must match the implementation's
    // digit for digit.
    EXPECT_EQ(PriceBackdropStyle::verticalMask(L::card), (S{{{0, 0.25}, {0.43, 1}, {0.53, 1}, {1, 0.12}}}));
    EXPECT_EQ(PriceBackdropStyle::verticalMask(L::compact), (S{{{0, 0.25}, {0.43, 1}, {0.53, 1}, {1, 0.07}}}));
    EXPECT_EQ(PriceBackdropStyle::verticalMask(L::detail), (S{{{0, 0.53}, {0.43, 1}, {0.53, 1}, {1, 0.48}}}));
}

TEST(PriceBackdropStyle, ColorBlendKeepsLuminosityAndTakesTheHue)
{
    constexpr std::uint32_t green = PriceBackdropStyle::tetherGreen;
    // Black and white have no hue to take.
    EXPECT_EQ(PriceBackdropStyle::colorBlend(0x000000, green, 1), 0x000000u);
    // At luminosity 0 or 255 all three channels are forced to the same limit, which leaves no room
    // for a tint.
    EXPECT_EQ(PriceBackdropStyle::colorBlend(0xFFFFFF, green, 1), 0xFFFFFFu);
    // A grey becomes a green of the same luminosity.
    const std::uint32_t grey = PriceBackdropStyle::colorBlend(0x808080, green, 1);
    const int r = (grey >> 16) & 0xFF, g = (grey >> 8) & 0xFF, b = grey & 0xFF;
    EXPECT_GT(g, r);
    EXPECT_GT(g, b);
    // The weights add up to 1, so a grey of 128 has luminosity 128. The tolerance of 1.5 leaves
    // room for rounding each channel.
    EXPECT_NEAR(0.3 * r + 0.59 * g + 0.11 * b, 128, 1.5);
    // The green's own luminosity blended fully gives the green back.
    EXPECT_EQ(PriceBackdropStyle::colorBlend(green, green, 1), green);
    // Opacity 0 leaves the pixel.
    EXPECT_EQ(PriceBackdropStyle::colorBlend(0x123456, green, 0), 0x123456u);
    // At 0.92 the result sits between the pixel and the full blend.
    const std::uint32_t partial = PriceBackdropStyle::colorBlend(0x808080, green, 0.92);
    // A straight mix in which 8% of the original 128 remains. With g at 185, the expected value is
    // 128 + 57 * 0.92 = 180.44.
    EXPECT_NEAR(int((partial >> 8) & 0xFF), 128 + (g - 128) * 0.92, 1);
}

TEST(PriceBackdropStyle, SaturationAndLuminance)
{
    // A grey equals its own luma in every channel, so moving towards that luma changes nothing.
    EXPECT_EQ(PriceBackdropStyle::saturate(0x808080, 0.5), 0x808080u);
    EXPECT_EQ(PriceBackdropStyle::saturate(0xFF0000, 1), 0xFF0000u);
    const std::uint32_t muted = PriceBackdropStyle::saturate(0xFF0000, 0);
    // At saturation 0 each channel collapses to the luma, so red and blue must agree.
    EXPECT_EQ((muted >> 16) & 0xFF, muted & 0xFF);
    EXPECT_EQ(PriceBackdropStyle::luminance(0xFFFFFF), 255);
    EXPECT_EQ(PriceBackdropStyle::luminance(0x000000), 0);
    // Rec. 709 gives green a weight of 0.7152, and 0.7152 * 255 is about 182.4.
    EXPECT_EQ(PriceBackdropStyle::luminance(0x00FF00), 182);
}

} // namespace
} // namespace tirak
