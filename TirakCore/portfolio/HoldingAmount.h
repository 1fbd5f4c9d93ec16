#pragma once

// What the user types as a quantity, read into an exact number; a stored
// quantity as plain text; and the unit each instrument's quantity counts in.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Decimal.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>

namespace tirak {

class HoldingAmountError {
public:
    // In the order the reader tries them.
    enum Value : std::uint8_t {
        invalidNumber, // not a nonnegative decimal number
        wholeCoins,    // a fraction of a gold coin
        precision,     // more digits than a Decimal keeps
    };

    constexpr HoldingAmountError(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }          // NOLINT(google-explicit-constructor)

    std::string_view message(bool persian) const;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, HoldingAmountError error);

// A quantity or the reason it was refused.
class HoldingAmountResult {
public:
    // NOLINTBEGIN(google-explicit-constructor): a result reads as its value or its error
    HoldingAmountResult(Decimal amount) : value_(amount) {}
    HoldingAmountResult(HoldingAmountError error) : value_(error) {}
    HoldingAmountResult(HoldingAmountError::Value error) : value_(HoldingAmountError(error)) {}
    // NOLINTEND(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<Decimal>(value_); }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const Decimal& value() const { return std::get<Decimal>(value_); }
    // Only when !ok().
    HoldingAmountError error() const { return std::get<HoldingAmountError>(value_); }

    bool operator==(const HoldingAmountResult& other) const
    {
        if (ok() != other.ok()) return false;
        return ok() ? value() == other.value() : error() == other.error();
    }

private:
    std::variant<Decimal, HoldingAmountError> value_;
};

namespace HoldingAmount {

// Reads Latin, Persian or Arabic-Indic digits with "." or "٫" as the decimal
// point and "," or "٬" grouping by threes; never negative. Coins take whole
// numbers only.
HoldingAmountResult parse(std::string_view text, const MarketInstrument& item);

// Plain "en_US_POSIX" text: "2.5", "1000"; no grouping, no exponent.
std::string text(const Decimal& amount);

// The unit an instrument's quantity is counted in ("g", "coins", "shares", "BTC").
std::string unit(const MarketInstrument& item, bool persian);

} // namespace HoldingAmount

} // namespace tirak
