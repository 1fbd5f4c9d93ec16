#pragma once

// The texts of prices, amounts and percentages. Numbers are written the POSIX
// US-English way (Latin digits, "." and ",") in Persian texts too; the
// `persian` flag changes only the words and wraps percentages and sub-step
// crypto prices in left-to-right isolate marks, so the arrow, sign and number
// keep their order inside right-to-left text.

#include "TirakCore/market/CryptoAsset.h"
#include "TirakCore/platform/Decimal.h"

#include <string>
#include <string_view>

namespace tirak::MarketFormat {

// The amount with at most `digits` fraction digits, rounded half away from
// zero, grouped with ",", trailing zeros dropped; a negative amount keeps "-".
std::string number(const Decimal& amount, int digits);

// A toman amount rounded for display: below 1,000 unchanged, then to hundreds,
// and from 1,000,000 to hundred-thousands (halves away from zero).
Decimal roundedTomanPrice(const Decimal& amount);

// The whole amount and the word toman ("950,000 toman").
std::string fullToman(const Decimal& amount, bool persian);

// The compact toman text: full below a million, then "12.3M toman", "1.235 billion toman".
std::string toman(const Decimal& amount, bool persian);

// Fraction digits shown for a coin's price.
int digits(const Decimal& price, CryptoAsset asset);

// A coin's price: dollars ("$64,251"), toman for USDT, "< $0.01" below the smallest step.
std::string price(const Decimal& price, CryptoAsset asset, bool persian);

// Arrow, magnitude and percent sign ("↑ 1.23%"); the argument is already a percentage.
std::string percent(const Decimal& percent, bool persian);

// The amount with its sign ("+12.5", "−1,200" with U+2212, ">−0.01").
std::string signedAmount(const Decimal& amount, int digits);

struct AmountParts {
    std::string number;
    std::string unit; // with its leading space; empty when the text has no known unit

    bool operator==(const AmountParts&) const = default;
};

// Splits an amount text into its number and its unit suffix.
AmountParts amountParts(std::string_view text);

// An amount inside a Persian line: the number isolated left to right
// (U+2066 … U+2069) and its unit suffix after it in reading order
// ("⁦82,150⁩ تومان"); a text without a known unit is isolated whole.
std::string isolatedAmount(std::string_view text);

// An amount as a line of its own reads it, for every view that shows one.
// English is unchanged. Persian starts right to left (U+200F) with the
// isolated amount, so the unit shows to the number's left, whatever the
// script of the unit ("تومان", "USD"), and is never read before it.
std::string readingAmount(std::string_view text, bool persian);
// The same from a number and a unit given apart (the unit without its space).
std::string readingAmount(std::string_view number, std::string_view unit, bool persian);

} // namespace tirak::MarketFormat
