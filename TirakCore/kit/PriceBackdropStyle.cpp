/*
 * Decides whether a price card's photograph is shown, how strongly and through which masks, and
 * recolours its pixels. The colour functions unpack 0xRRGGBB into fractions, work in doubles and
 * pack the result again, which leaves the top byte zero.
 */
#include "TirakCore/kit/PriceBackdropStyle.h"

#include <algorithm>
#include <cmath>

namespace tirak {

namespace {

struct Rgb {
    double r, g, b;
};

Rgb unpack(std::uint32_t pixel)
{
    return {((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0, (pixel & 0xFF) / 255.0};
}

std::uint32_t pack(Rgb c)
{
    // Clamping comes before rounding, so a channel outside 0 to 1, as saturate() can produce, does
    // not spill into its neighbour's bits.
    const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return (byte(c.r) << 16) | (byte(c.g) << 8) | byte(c.b);
}

// The non-separable blend modes of the compositing standard.
double lum(Rgb c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }

// Shrinks the channels' distances from the luminance until they fit 0 to 1, which keeps the
// luminance itself. (1.2, 0.5, 0.5) has luminance 0.71 and becomes about (1, 0.586, 0.586), still
// 0.71.
Rgb clipColor(Rgb c)
{
    const double l = lum(c);
    const double n = std::min({c.r, c.g, c.b});
    const double x = std::max({c.r, c.g, c.b});
    if (n < 0) {
        c = {l + (c.r - l) * l / (l - n), l + (c.g - l) * l / (l - n), l + (c.b - l) * l / (l - n)};
    }
    if (x > 1) {
        c = {l + (c.r - l) * (1 - l) / (x - l), l + (c.g - l) * (1 - l) / (x - l), l + (c.b - l) * (1 - l) / (x - l)};
    }
    return c;
}

Rgb setLum(Rgb c, double l)
{
    const double d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

} // namespace

bool PriceBackdropStyle::usesThumbnail(BackdropLayout layout, bool forWidget)
{
    return forWidget && layout != BackdropLayout::face && layout != BackdropLayout::detail;
}

bool PriceBackdropStyle::isShown(bool forWidget, bool simplePriceCards, bool reduceTransparency, bool increasedContrast)
{
    // The simple-cards setting does not touch widgets, while the two accessibility settings hide
    // the photograph everywhere.
    if (!forWidget && simplePriceCards)
        return false;
    return !reduceTransparency && !increasedContrast;
}

double PriceBackdropStyle::strength(BackdropLayout layout, bool dark, bool forWidget)
{
    if (layout == BackdropLayout::detail)
        return dark ? 0.55 : 0.47;
    if (dark)
        return 0.74;
    return forWidget ? 0.51 : 0.64;
}

double PriceBackdropStyle::opacity(BackdropLayout layout, bool dark, bool forWidget, bool monochrome)
{
    return monochrome ? 0.32 : strength(layout, dark, forWidget);
}

std::array<GradientStop, 4> PriceBackdropStyle::horizontalMask(BackdropLayout layout)
{
    const bool detail = layout == BackdropLayout::detail;
    const bool row = layout == BackdropLayout::row;
    // A row peaks at 0.55 and fades to 0.21, while the other layouts peak at 0.76 and end at 0.79.
    return {{{0, detail ? 0.24 : 0.12}, {0.35, 0.42}, {row ? 0.55 : 0.76, 1}, {1, row ? 0.21 : 0.79}}};
}

std::array<GradientStop, 4> PriceBackdropStyle::verticalMask(BackdropLayout layout)
{
    const bool detail = layout == BackdropLayout::detail;
    const double bottom = detail ? 0.48 : layout == BackdropLayout::compact ? 0.07 : 0.12;
    return {{{0, detail ? 0.53 : 0.25}, {0.43, 1}, {0.53, 1}, {1, bottom}}};
}

std::uint32_t PriceBackdropStyle::colorBlend(std::uint32_t pixel, std::uint32_t fill, double opacity)
{
    const Rgb backdrop = unpack(pixel);
    // Takes the fill's colour at the photograph's own lightness, so light and shade survive the
    // tint.
    const Rgb blended = setLum(unpack(fill), lum(backdrop));
    const double a = std::clamp(opacity, 0.0, 1.0);
    return pack({backdrop.r + (blended.r - backdrop.r) * a, backdrop.g + (blended.g - backdrop.g) * a,
                 backdrop.b + (blended.b - backdrop.b) * a});
}

std::uint32_t PriceBackdropStyle::saturate(std::uint32_t pixel, double saturation)
{
    const Rgb c = unpack(pixel);
    // These weights differ from those in lum(). A saturation of 0 gives grey, 1 keeps the pixel,
    // and more pushes channels outward until pack() clamps them.
    const double l = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    return pack({l + (c.r - l) * saturation, l + (c.g - l) * saturation, l + (c.b - l) * saturation});
}

int PriceBackdropStyle::luminance(std::uint32_t pixel)
{
    const Rgb c = unpack(pixel);
    // The weights add up to 1, so the result stays within 0 to 255: white gives 255 and pure green
    // 182.
    return static_cast<int>(std::lround((0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) * 255.0));
}

} // namespace tirak
