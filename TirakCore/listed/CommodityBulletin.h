#pragma once

// Commodity rows of the rate site's "rates.json": silver per gram in toman,
// Brent crude and the world silver ounce in US dollars.

#include "TirakCore/listed/ListedQuotes.h"
#include "TirakCore/platform/Clock.h"

#include <string_view>

namespace tirak::WorldListedMarkets {

// Quotes keyed "SILVER999", "BRENT" and "XAG" from the file's "gold" and
// "energy" rows; empty when the bytes are not such a file. Never throws.
ListedQuotes commodityBulletin(std::string_view bytes, Date now);

} // namespace tirak::WorldListedMarkets
