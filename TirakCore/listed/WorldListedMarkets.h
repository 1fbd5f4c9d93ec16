#pragma once

// The world indices, shares and commodities the programs follow. The world
// feed adds its functions to this namespace in its own files.

#include "TirakCore/market/ListedInstrument.h"

#include <vector>

namespace tirak::WorldListedMarkets {

// 8 world indices followed by 12 shares listed abroad, in catalogue order.
const std::vector<ListedInstrument>& instruments();

// The world silver ounce ("XAG"), silver per gram ("SILVER999") and Brent crude ("BRENT").
const std::vector<ListedInstrument>& commodities();

} // namespace tirak::WorldListedMarkets
