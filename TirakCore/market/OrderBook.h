#pragma once

// An exchange order book as Nobitex and Tabdeal send it: ask levels of price
// and amount texts, and for Nobitex the book's own time.

#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

struct OrderBook {
    std::vector<std::vector<std::string>> asks; // each level: price, amount, anything further
    std::optional<std::int64_t> lastUpdate{};   // milliseconds since 1970

    // The lowest price among levels whose price and amount are both above 0;
    // levels with fewer than two texts or unreadable numbers are skipped.
    std::optional<Decimal> minimumAsk() const;

    // None unless "asks" is an array of arrays of texts and "lastUpdate", when
    // present, an integer.
    static std::optional<OrderBook> fromJson(const Json& object);
    static std::optional<OrderBook> decode(std::string_view bytes);

    bool operator==(const OrderBook&) const = default;
};

namespace detail {
// A price or amount text: plain decimal with "." as separator, or with an exponent.
std::optional<Decimal> decimalText(std::string_view text);
} // namespace detail

} // namespace tirak
