#pragma once

// The user's ordered favourite instruments, kept in the shared preferences so
// the application writes the list and the widgets read the same one.

#include "TirakCore/market/MarketCategory.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Preferences.h"

#include <optional>
#include <string>
#include <vector>

namespace tirak {

struct MarketFavorites {
    static constexpr const char* preferenceKey = "market.favoriteIDs";

    std::vector<MarketInstrument> items; // in the user's order, without duplicates
    // Stored ids of coins no longer offered, kept verbatim so a save keeps them.
    std::vector<std::string> retiredIDs;

    // USD, EUR, AED, USDT, BTC, ETH, GOLD18K, EMAMI, XAU.
    static MarketFavorites initial();

    // From the string list under "market.favoriteIDs"; a missing key or a
    // value of another type counts as nothing stored.
    explicit MarketFavorites(const Preferences& preferences);
    // The defaults when nothing is stored; an empty list gives no favourites.
    explicit MarketFavorites(const std::optional<std::vector<std::string>>& storedIDs);

    // The ids of `items`, then `retiredIDs`.
    std::vector<std::string> storedIDs() const;
    // Replaces the stored list without reading or merging it first.
    std::optional<FileError> save(Preferences& preferences) const;

    // Removes a favourite or appends a new one; coins no longer offered are ignored.
    void toggle(const MarketInstrument& instrument);

    // The category's instruments with its favourites first, in favourite order.
    std::vector<MarketInstrument> catalog(MarketCategory category) const;

    bool operator==(const MarketFavorites&) const = default;

private:
    MarketFavorites() = default;
};

} // namespace tirak
