#pragma once

// The decisions behind a price card's faded photograph: whether it shows,
// which size is read, how strong it is and how it fades towards the edges,
// plus the per-pixel colour blend that turns the dollar photograph into the
// tether one.

#include <array>
#include <cstdint>

namespace tirak {

enum class BackdropLayout { face, card, row, compact, detail };

struct GradientStop {
    double location;
    double opacity;
    bool operator==(const GradientStop&) const = default;
};

struct PriceBackdropStyle {
    // Widgets in the card, row and compact layouts read the 384-pixel thumbnail.
    static bool usesThumbnail(BackdropLayout layout, bool forWidget);
    // Plain cards in the application, and any card under increased contrast
    // or reduced transparency, show no photograph.
    static bool isShown(bool forWidget, bool simplePriceCards, bool reduceTransparency, bool increasedContrast);
    static double strength(BackdropLayout layout, bool dark, bool forWidget);
    static double opacity(BackdropLayout layout, bool dark, bool forWidget, bool monochrome);
    static double saturation(bool dark) { return dark ? 0.83 : 0.90; }
    // Left to right, and top to bottom; black at these opacities masks the picture.
    static std::array<GradientStop, 4> horizontalMask(BackdropLayout layout);
    static std::array<GradientStop, 4> verticalMask(BackdropLayout layout);

    // The tether green laid over the dollar photograph in "color" blend mode.
    static constexpr std::uint32_t tetherGreen = 0x0DAD57; // (0.05, 0.68, 0.34)
    static constexpr double tetherOpacity = 0.92;

    // One opaque pixel (0xRRGGBB) under the "color" blend of `fill` at
    // `opacity`: the fill's hue and saturation with the pixel's luminosity,
    // composited over the pixel.
    static std::uint32_t colorBlend(std::uint32_t pixel, std::uint32_t fill, double opacity);
    // Saturation as Core Image's colour controls do it (Rec. 709 luma, lerp).
    static std::uint32_t saturate(std::uint32_t pixel, double saturation);
    // Rec. 709 luma of a pixel, 0...255: the alpha of the monochrome mask.
    static int luminance(std::uint32_t pixel);
};

} // namespace tirak
