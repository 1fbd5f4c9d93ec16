#pragma once

// The daily candles of a crypto exchange's chart history ("udf/history"), the
// same form at Wallex and Nobitex: a status, opening times and closes.

#include "TirakCore/platform/Decimal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

struct CandleHistory {
    std::string s;                           // "ok" when the answer counts
    std::vector<std::int64_t> t;             // opening times, seconds since 1970
    std::vector<std::optional<Decimal>> c;   // closes in tether; none where unreadable

    // None unless "s" is a string, "t" an array of integers and "c" an array.
    // A close is a JSON number or a text holding a plain decimal number; any
    // other element is a candle without a close.
    static std::optional<CandleHistory> decode(std::string_view body);

    bool operator==(const CandleHistory&) const = default;
};

} // namespace tirak
