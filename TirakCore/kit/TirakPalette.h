#pragma once

// Two-tone colours: one 24-bit sRGB value for the light appearance and one for
// the dark, resolved when drawn. The views turn the resolved value into a
// colour of opacity 1.

#include <cstdint>

namespace tirak {

struct AdaptiveColor {
    std::uint32_t light = 0; // 0xRRGGBB
    std::uint32_t dark = 0;  // 0xRRGGBB

    // The dark value when the drawing appearance is dark, else the light one.
    constexpr std::uint32_t resolve(bool darkAppearance) const { return darkAppearance ? dark : light; }

    friend bool operator==(const AdaptiveColor&, const AdaptiveColor&) = default;
};

struct TirakPalette {
    // Bits above the lowest 24 are ignored.
    static constexpr AdaptiveColor adaptive(std::uint32_t light, std::uint32_t dark)
    {
        return {light & 0xFFFFFFu, dark & 0xFFFFFFu};
    }
};

} // namespace tirak
