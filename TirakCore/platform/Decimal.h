#pragma once

// Exact decimal numbers for prices and money: decimal128 (34 significant
// digits) from Intel's decimal floating-point library. Binary floating point
// never touches a price; doubles come in only through fromDouble() and go out
// only through toDouble() for drawing.

#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tirak {

// How rounded() settles the dropped digits.
enum class Rounding {
    plain,      // to nearest, halves away from zero (2.5 → 3, −2.5 → −3)
    halfEven,   // to nearest, halves to the even neighbour (2.5 → 2, 3.5 → 4)
    up,         // toward +infinity
    down,       // toward −infinity
    towardZero, // drops the digits
};

// A finite decimal number of at most 34 significant digits.
//
// Arithmetic is exact whenever the result fits 34 digits, else rounded to 34
// digits half-even (1/3 → 0.3333…, 34 threes). Division by zero has two
// faces: dividedBy() returns none; operator/ asserts a non-zero divisor.
// Results beyond decimal128's range (about ±1E6144) are a caller's fault:
// they leave a non-finite value that isFinite() reports and toString()
// prints as "NaN" or "[-]Infinity"; nothing a feed can send reaches it
// through parse() or fromJsonNumberText() alone.
class Decimal {
public:
    // Zero.
    constexpr Decimal() = default;

    // Any integer, exactly (bool is not a number).
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Decimal(T value) // NOLINT(google-explicit-constructor): 2 * price reads naturally
    {
        if constexpr (std::is_signed_v<T>)
            *this = fromInt64(static_cast<std::int64_t>(value));
        else
            *this = fromUInt64(static_cast<std::uint64_t>(value));
    }

    // Strict decimal text: [+|-]digits[.digits]; none on anything else or on
    // more than 34 significant digits (never rounds silently).
    static std::optional<Decimal> parse(std::string_view text);

    // A JSON number's text (exponents allowed, e.g. "1e-8", "2.5E+3"), exactly;
    // none on bad grammar, more than 34 significant digits or out of range.
    static std::optional<Decimal> fromJsonNumberText(std::string_view text);

    // The shortest text that reads back as the same double, then parsed; none
    // when the double is not finite.
    static std::optional<Decimal> fromDouble(double value);

    // Plain text, never scientific, no trailing fraction zeros: "1.5", "1000",
    // "0.00000001", "-2"; zero (also negative zero) prints "0".
    std::string toString() const;

    // Nearest double; for drawing only.
    double toDouble() const;

    // The value as an integer when it is integral and fits int64.
    std::optional<std::int64_t> toInt64() const;

    // Digits after the point in toString() (0 for integers).
    int fractionDigits() const;

    // Digits of toString() from the first to the last non-zero one (0 for zero).
    int significantDigits() const;

    bool isZero() const;
    bool isNegative() const; // strictly below zero; −0 is not negative
    bool isFinite() const;   // false only after an out-of-range result
    Decimal abs() const;

    // Rounded to `places` fraction digits; a negative count rounds to tens
    // (-1), hundreds (-2) and so on. A value with fewer digits stays as it is.
    Decimal rounded(int places, Rounding mode) const;

    // The integer part (toward zero).
    Decimal truncatedToInteger() const;

    // The quotient, or none when the divisor is zero.
    std::optional<Decimal> dividedBy(const Decimal& divisor) const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    friend Decimal operator/(const Decimal& a, const Decimal& b); // asserts b != 0

    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
    Decimal& operator/=(const Decimal& other) { return *this = *this / other; }

    // By value: 1.0 == 1, −0 == 0.
    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

    // Equal values hash alike (1.0 and 1 too).
    std::size_t hash() const;

private:
    static Decimal fromInt64(std::int64_t value);
    static Decimal fromUInt64(std::uint64_t value);

    friend struct DecimalAccess;
    // The decimal128 bits (BID encoding), low word first; all zero is +0E-6176.
    alignas(16) std::uint64_t bits_[2] = {0, 0};
};

std::ostream& operator<<(std::ostream& out, const Decimal& value);

} // namespace tirak

template <>
struct std::hash<tirak::Decimal> {
    std::size_t operator()(const tirak::Decimal& value) const noexcept { return value.hash(); }
};
