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

    // The lowest sane price among levels whose amount is above 0; levels with
    // fewer than two texts or unreadable numbers are skipped.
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

// An exchange price worth keeping: at least 10^-18 and below 10^18 (at most 18
// integer digits). Anything else is a broken answer, and its toman equivalent
// or change could outgrow what the cache file can hold.
bool isSaneExchangePrice(const Decimal& price);
} // namespace detail

} // namespace tirak
