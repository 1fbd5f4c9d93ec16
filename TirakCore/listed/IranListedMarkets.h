#pragma once

// The fixed set of Tehran Stock Exchange and Fara Bourse listings the programs
// follow. Feeds of these listings add their functions to this namespace in
// their own files.

#include "TirakCore/market/ListedInstrument.h"

#include <string>
#include <vector>

namespace tirak::IranListedMarkets {

// One listing: the exchange's instrument code and the instrument shown for it.
struct Listing {
    std::string code; // the exchange's insCode, 15 to 17 digits; text, never a number
    ListedInstrument item;

    bool operator==(const Listing&) const = default;
};

// The 20 listings in catalogue order: 3 indices, 10 shares, 3 fixed-income
// funds, 4 gold funds. Read by the Tehran feed.
const std::vector<Listing>& listings();

// The items of listings(), in the same order.
const std::vector<ListedInstrument>& instruments();

} // namespace tirak::IranListedMarkets
