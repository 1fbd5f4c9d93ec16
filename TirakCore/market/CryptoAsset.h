#pragma once

// The crypto coins the programs know by ticker; eight of them are offered.

#include "TirakCore/market/PriceMovement.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace tirak {

class CryptoAsset {
public:
    enum Value : std::uint8_t {
        btc, eth, usdt, bnb, usdc, xrp, sol, trx, hype, zec,
        doge, xmr, link, ada, xlm, near, bch, dai, ltc, uni,
    };

    constexpr CryptoAsset(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }   // NOLINT(google-explicit-constructor)

    // Exact, case-sensitive ticker match over all 20 coins ("btc" is none).
    static std::optional<CryptoAsset> fromRawValue(std::string_view ticker);
    // All 20 coins in declaration order.
    static std::span<const CryptoAsset> allCases();
    // The 8 offered coins: USDT, BTC, ETH, TRX, BNB, XRP, SOL, DOGE.
    static std::span<const CryptoAsset> catalog();

    std::string_view rawValue() const;
    std::string_view name(bool isPersian) const;
    bool isOffered() const;

    // The note beside a coin's dollar price, which is really a tether price; none for USDT.
    std::optional<std::string_view> usdEstimateNote(bool isPersian) const;

    // Tether is the toman's mirror: its rise is bad news and drawn red.
    AdaptiveColor movementColor(PriceMovement movement) const;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, CryptoAsset asset);

} // namespace tirak

template <>
struct std::hash<tirak::CryptoAsset> {
    std::size_t operator()(tirak::CryptoAsset asset) const noexcept { return std::hash<int>{}(static_cast<int>(asset)); }
};
