#pragma once

// The three colours a price movement is drawn in, each a light/dark pair.

#include "TirakCore/kit/TirakPalette.h"

namespace tirak::MarketInk {

inline constexpr AdaptiveColor green = TirakPalette::adaptive(0x003923, 0x8AE8BC);
inline constexpr AdaptiveColor red = TirakPalette::adaptive(0x972730, 0xFFADA5);
inline constexpr AdaptiveColor neutral = TirakPalette::adaptive(0x354F5C, 0xBCD2DC);

} // namespace tirak::MarketInk
