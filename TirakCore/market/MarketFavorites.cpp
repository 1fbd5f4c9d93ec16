/*
 * Loads, edits and orders the user's favourite instruments. Stored ids are sorted on loading:
 * those that resolve become items, while ids of coins no longer offered go to a separate list that
 * is written back after the items. toggle() changes only the object in memory, so a caller has to
 * call save() for the change to last.
 */
#include "TirakCore/market/MarketFavorites.h"
#include "TirakCore/platform/Text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace tirak {

namespace {

bool contains(const std::vector<MarketInstrument>& list, const MarketInstrument& instrument)
{
    return std::find(list.begin(), list.end(), instrument) != list.end();
}

// A coin that is no longer offered, named by its ticker in any case.
bool isRetiredCoin(const std::string& id)
{
    const auto coin = CryptoAsset::fromRawValue(upperCased(id));
    return coin && !coin->isOffered();
}

bool isRetiredCoin(const MarketInstrument& instrument)
{
    const auto coin = instrument.asCrypto();
    return coin && !coin->isOffered();
}

} // namespace

MarketFavorites MarketFavorites::initial()
{
    MarketFavorites favorites;
    favorites.items = {
        MarketInstrument::fiat(FiatCurrency::usd),     MarketInstrument::fiat(FiatCurrency::eur),
        MarketInstrument::fiat(FiatCurrency::aed),     MarketInstrument::crypto(CryptoAsset::usdt),
        MarketInstrument::crypto(CryptoAsset::btc),    MarketInstrument::crypto(CryptoAsset::eth),
        MarketInstrument::metal(MetalAsset::gold18k),  MarketInstrument::metal(MetalAsset::emami),
        MarketInstrument::metal(MetalAsset::worldOunce),
    };
    return favorites;
}

MarketFavorites::MarketFavorites(const Preferences& preferences)
    : MarketFavorites(preferences.stringList(preferenceKey))
{
}

MarketFavorites::MarketFavorites(const std::optional<std::vector<std::string>>& storedIDs)
{
    if (!storedIDs) {
        *this = initial();
        return;
    }
    for (const std::string& id : *storedIDs) {
        // This test comes before the parse, so a withdrawn coin's id is recorded whatever fromID
        // makes of it. An id that neither step recognises is dropped, and a later save writes the
        // list without it.
        if (isRetiredCoin(id)) retiredIDs.push_back(id);
        const auto instrument = MarketInstrument::fromID(id);
        if (instrument && !contains(items, *instrument)) items.push_back(*instrument);
    }
}

std::vector<std::string> MarketFavorites::storedIDs() const
{
    std::vector<std::string> ids;
    for (const MarketInstrument& instrument : items) ids.push_back(instrument.id());
    // Retired ids go last: items keep their order among themselves, but a retired id loses its old
    // place between them.
    ids.insert(ids.end(), retiredIDs.begin(), retiredIDs.end());
    return ids;
}

std::optional<FileError> MarketFavorites::save(Preferences& preferences) const
{
    return preferences.set(preferenceKey, PreferenceValue(storedIDs()));
}

void MarketFavorites::toggle(const MarketInstrument& instrument)
{
    if (isRetiredCoin(instrument)) return;
    const auto found = std::find(items.begin(), items.end(), instrument);
    if (found != items.end())
        items.erase(found);
    else
        items.push_back(instrument);
}

std::vector<MarketInstrument> MarketFavorites::catalog(MarketCategory category) const
{
    std::vector<MarketInstrument> result;
    // With BTC and ETH as favourites and a section listing USDT, BTC, ETH, this loop yields BTC,
    // ETH and the next adds USDT. Skipping favourites there keeps an instrument from appearing
    // twice.
    for (const MarketInstrument& instrument : items)
        if (instrument.category() == category) result.push_back(instrument);
    for (const MarketInstrument& instrument : category.instruments())
        if (!contains(items, instrument)) result.push_back(instrument);
    return result;
}

} // namespace tirak
