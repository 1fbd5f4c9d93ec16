#pragma once

// Every priced thing: a currency, a crypto coin, a gold item or the world gold
// ounce, or an exchange-listed instrument. Its id is its only stored form.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/market/ListedInstrument.h"
#include "TirakCore/market/MarketCategory.h"
#include "TirakCore/rates/FiatCurrency.h"
#include "TirakCore/rates/MetalAsset.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tirak {

class MarketInstrument {
public:
    // Alternatives in case order: fiat, crypto, metal, listed.
    using Payload = std::variant<FiatCurrency, CryptoAsset, MetalAsset, ListedInstrument>;
    enum class Kind : std::uint8_t { fiat, crypto, metal, listed };

    static MarketInstrument fiat(FiatCurrency currency) { return MarketInstrument(Payload(currency)); }
    static MarketInstrument crypto(CryptoAsset asset) { return MarketInstrument(Payload(asset)); }
    static MarketInstrument metal(MetalAsset asset) { return MarketInstrument(Payload(asset)); }
    static MarketInstrument listed(ListedInstrument item) { return MarketInstrument(Payload(std::move(item))); }

    // The offered instrument whose id matches the text ignoring case; the text
    // is not trimmed, and coins outside the catalogue give none.
    static std::optional<MarketInstrument> fromID(std::string_view id);

    // The offered catalogue: the instruments of every category, in category order.
    static const std::vector<MarketInstrument>& allCases();
    // The 12 coins no longer offered, then allCases(): all that stored data may name.
    static const std::vector<MarketInstrument>& storedInstruments();
    // Offered instruments keyed by upper-cased id.
    static const std::unordered_map<std::string, MarketInstrument>& catalogByID();

    Kind kind() const { return static_cast<Kind>(payload_.index()); }
    const Payload& payload() const { return payload_; }
    std::optional<FiatCurrency> asFiat() const;
    std::optional<CryptoAsset> asCrypto() const;
    std::optional<MetalAsset> asMetal() const;
    const ListedInstrument* asListed() const { return std::get_if<ListedInstrument>(&payload_); }

    // "USD", "BTC", "GOLD18K", "XAU", "IR-TEDPIX" …
    std::string id() const;
    std::string name(bool isPersian) const;
    // The short name used where space is tight (widgets, share texts, search).
    std::string compactName(bool isPersian) const;
    MarketCategory category() const;
    // True exactly for a listed instrument quoted in index points.
    bool isIndex() const;

    // Same case and equal payload; listed instruments compare all six fields.
    bool operator==(const MarketInstrument&) const = default;

private:
    explicit MarketInstrument(Payload payload) : payload_(std::move(payload)) {}

    Payload payload_;
};

std::ostream& operator<<(std::ostream& out, const MarketInstrument& instrument);

} // namespace tirak

template <>
struct std::hash<tirak::MarketInstrument> {
    std::size_t operator()(const tirak::MarketInstrument& instrument) const noexcept;
};
