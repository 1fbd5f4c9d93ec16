#pragma once

// The public per-dollar table: how many units of each currency one US dollar
// buys. It prices currencies that no local site quotes, through the dollar.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/rates/FiatCurrency.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tirak {

struct GlobalCurrencyRates {
    std::string date;                           // "yyyy-mm-dd", the table's day
    std::map<std::string, Decimal, std::less<>> usd; // keyed by lower-case ISO code

    // The path both mirrors serve it at, after their configured base.
    static constexpr std::string_view path = "v1/currencies/usd.min.json";
    // A table counts this many days after its own day.
    static constexpr int maximumAgeDays = 7;

    // None unless "date" is text and "usd" an object of numbers.
    static std::optional<GlobalCurrencyRates> fromJson(const Json& object);
    static std::optional<GlobalCurrencyRates> decode(std::string_view bytes);

    // Units per dollar of the currency, when the table is 0 to 7 days old at
    // `at` (by UTC day numbers) and its entry is above 0.
    std::optional<Decimal> unitPerDollar(FiatCurrency currency, Date at) const;

    bool operator==(const GlobalCurrencyRates&) const = default;
};

} // namespace tirak
