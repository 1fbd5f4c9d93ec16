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

// The named colours of both programs. `ink` and `muted` are the desktop's
// label colours and live with the views (TirakColors).
struct TirakPalette {
    // Bits above the lowest 24 are ignored.
    static constexpr AdaptiveColor adaptive(std::uint32_t light, std::uint32_t dark)
    {
        return {light & 0xFFFFFFu, dark & 0xFFFFFFu};
    }
    static constexpr AdaptiveColor fixed(std::uint32_t rgb) { return adaptive(rgb, rgb); }

    static constexpr AdaptiveColor jade{0x006977, 0x00DAED};
    static constexpr AdaptiveColor holiday{0xB03846, 0xFF9B9E};
    static constexpr AdaptiveColor paper{0xF6F7FC, 0x101E44};
    static constexpr AdaptiveColor card{0xFFFFFF, 0x1C2C53};
    static constexpr AdaptiveColor line{0x6A7590, 0xA2AEC9};
    static constexpr AdaptiveColor selectedFill{0x006977, 0x075C6C};
    static constexpr AdaptiveColor gold{0x855100, 0xFFA50A};
    static constexpr AdaptiveColor panel{0xEAEDF7, 0x16254A};
    static constexpr AdaptiveColor navy{0x071652, 0x071652};
    static constexpr AdaptiveColor brandCyan{0x00DAED, 0x00DAED};
    // Black at this opacity over the scenery backdrops.
    static constexpr double sceneryShadeOpacity = 0.22;

    // Wedges of the portfolio allocation chart.
    struct Allocation {
        static constexpr AdaptiveColor usd{0x08786C, 0x76CEBE};
        static constexpr AdaptiveColor eur{0x4666A0, 0x91B1ED};
        static constexpr AdaptiveColor usdt{0x60924D, 0xACCB83};
        static constexpr AdaptiveColor btc{0xC97238, 0xF5A775};
        static constexpr AdaptiveColor eth{0x7C69AF, 0xB9A5E6};
        static constexpr AdaptiveColor gold18k{0xB68D2F, 0xE0BF65};
        static constexpr AdaptiveColor ounce{0x9C7458, 0xDEB69C};
        static constexpr AdaptiveColor remainder{0x78838B, 0xA7B3BC};
    };
};

} // namespace tirak
