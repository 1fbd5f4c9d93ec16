/*
 * Implements decimal numbers of up to 34 significant digits, held as the two 64-bit words of an
 * IEEE 754 decimal128 in its binary-coefficient encoding. Arithmetic, comparison and rounding go
 * to the Intel decimal library through DecimalAccess, which copies the words in and out. Parsing
 * runs from a scanner through Scanned to build(), which refuses a number it cannot store exactly
 * instead of rounding it. One value can have several encodings, as 1 and 1.0 do, so printing,
 * digit counts and hashing first reduce it with decode().
 */
#include "TirakCore/platform/Decimal.h"

#include <bid_conf.h>
#include <bid_functions.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <ostream>

namespace tirak {

namespace {

using u128 = unsigned __int128;

constexpr int maxDigits = 34;
constexpr int minExponent = -6176; // of the coefficient's last digit
// Counted at the last digit, so a full 34-digit coefficient has its leading digit at 10^6144.
constexpr int maxExponent = 6111;
// Added to an exponent before it is stored, which keeps the stored field non-negative: -6176 is
// stored as 0, and 0 as 6176.
constexpr int exponentBias = 6176;

// Every operation rounds to nearest-even unless told otherwise; the library
// is the variant with no global state, so flags are a local we ignore.
constexpr _IDEC_round nearestEven = BID_ROUNDING_TO_NEAREST;

// The plain mode sends ties away from zero, so 2.5 becomes 3 and -2.5 becomes -3, where halfEven
// gives 2 and -2. The up and down modes follow the number line, not the magnitude: -2.5 goes up to
// -2 and down to -3.
_IDEC_round libraryMode(Rounding mode)
{
    switch (mode) {
    case Rounding::plain: return BID_ROUNDING_TIES_AWAY;
    case Rounding::halfEven: return BID_ROUNDING_TO_NEAREST;
    case Rounding::up: return BID_ROUNDING_UP;
    case Rounding::down: return BID_ROUNDING_DOWN;
    case Rounding::towardZero: return BID_ROUNDING_TO_ZERO;
    }
    return BID_ROUNDING_TO_NEAREST;
}

// Holds up to n = 38, the largest power of ten that fits in 128 bits; build() asks for 33 at most.
u128 powerOfTen(int n)
{
    u128 result = 1;
    for (int i = 0; i < n; ++i)
        result *= 10;
    return result;
}

// A finite value as sign, integer coefficient and exponent, with the
// coefficient's trailing zeros moved into the exponent (0 has exponent 0).
struct Parts {
    bool negative = false;
    u128 coefficient = 0;
    int exponent = 0;
};

std::string digitsOf(u128 value)
{
    if (value == 0)
        return "0";
    std::string digits;
    while (value != 0) {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Decimal text split into its pieces; digits are not yet stripped.
struct Scanned {
    bool negative = false;
    // These are views into the scanned text, so a Scanned must be used up before that text goes
    // away.
    std::string_view integerDigits;
    std::string_view fractionDigits;
    std::int64_t exponent = 0; // clamped to ±1e9, far outside any range
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Moves the caller's view past the digits it returns. An empty result means the next character is
// no digit, which the scanners use to demand at least one.
std::string_view takeDigits(std::string_view& rest)
{
    std::size_t n = 0;
    while (n < rest.size() && isDigit(rest[n]))
        ++n;
    auto digits = rest.substr(0, n);
    rest.remove_prefix(n);
    return digits;
}

// [+|-]digits[.digits]
std::optional<Scanned> scanPlain(std::string_view text)
{
    Scanned s;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        s.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    s.integerDigits = takeDigits(text);
    // Refuses ".5", as the check after the point refuses "5.". Leading zeros such as "007" pass
    // here, unlike in scanJson().
    if (s.integerDigits.empty())
        return std::nullopt;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        s.fractionDigits = takeDigits(text);
        if (s.fractionDigits.empty())
            return std::nullopt;
    }
    // Leftover characters fail the whole text, so an exponent, a space or a grouping comma is
    // refused rather than cut off.
    if (!text.empty())
        return std::nullopt;
    return s;
}

// The JSON number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
std::optional<Scanned> scanJson(std::string_view text)
{
    Scanned s;
    if (!text.empty() && text.front() == '-') {
        s.negative = true;
        text.remove_prefix(1);
    }
    s.integerDigits = takeDigits(text);
    if (s.integerDigits.empty() || (s.integerDigits.size() > 1 && s.integerDigits.front() == '0'))
        return std::nullopt;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        s.fractionDigits = takeDigits(text);
        if (s.fractionDigits.empty())
            return std::nullopt;
    }
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        bool negativeExponent = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negativeExponent = text.front() == '-';
            text.remove_prefix(1);
        }
        auto digits = takeDigits(text);
        if (digits.empty())
            return std::nullopt;
        std::int64_t exponent = 0;
        // Capping at each digit, not at the end, keeps an exponent of any length from overflowing:
        // the largest intermediate is 10,000,000,009.
        for (char c : digits)
            exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
        s.exponent = negativeExponent ? -exponent : exponent;
    }
    if (!text.empty())
        return std::nullopt;
    return s;
}

} // namespace

struct DecimalAccess {
    static BID_UINT128 raw(const Decimal& d)
    {
        BID_UINT128 x;
        // Copying word by word works because bits_ holds the low half first, as encode() writes
        // it, which is also the library's order on little-endian machines.
        std::memcpy(x.w, d.bits_, sizeof x.w);
        return x;
    }

    static Decimal make(BID_UINT128 x)
    {
        Decimal d;
        std::memcpy(d.bits_, x.w, sizeof x.w);
        return d;
    }

    // Coefficient below 10^34, exponent within range.
    static Decimal encode(bool negative, u128 coefficient, int exponent)
    {
        // The sign sits in bit 127, the 14-bit biased exponent in bits 113 to 126 and the
        // coefficient below them. 10^34 is just under 2^113, so a coefficient within the limit
        // cannot spill into the exponent. For 0.01 the coefficient is 1 and the stored exponent
        // 6174.
        const u128 biased = static_cast<u128>(exponent + exponentBias);
        const u128 word = (static_cast<u128>(negative) << 127) | (biased << 113) | coefficient;
        Decimal d;
        d.bits_[0] = static_cast<std::uint64_t>(word);
        d.bits_[1] = static_cast<std::uint64_t>(word >> 64);
        return d;
    }

    // Meaningful only for finite values.
    static Parts decode(const Decimal& d)
    {
        const u128 word = (static_cast<u128>(d.bits_[1]) << 64) | d.bits_[0];
        Parts p;
        p.negative = (word >> 127) != 0;
        if (((word >> 125) & 3) == 3) {
            // The wide-coefficient form only holds non-canonical values, which count as zero.
            p.exponent = static_cast<int>((word >> 111) & 0x3FFF) - exponentBias;
            p.coefficient = 0;
        } else {
            p.exponent = static_cast<int>((word >> 113) & 0x3FFF) - exponentBias;
            p.coefficient = word & ((static_cast<u128>(1) << 113) - 1);
        }
        // Zero must leave before the loop below, which would never end for it because 0 % 10 stays
        // 0.
        if (p.coefficient == 0) {
            p.exponent = 0;
            return p;
        }
        // Turns 150 with exponent -2 into 15 with exponent -1, so equal finite values end up with
        // the same Parts.
        while (p.coefficient % 10 == 0) {
            p.coefficient /= 10;
            ++p.exponent;
        }
        return p;
    }

    static std::optional<Decimal> build(const Scanned& s)
    {
        // All digits as one run; the exponent applies to the last one.
        std::string digits;
        digits.reserve(s.integerDigits.size() + s.fractionDigits.size());
        digits.append(s.integerDigits);
        digits.append(s.fractionDigits);
        // For "12.50e3" the digits are 1250 and the exponent is 3 - 2 = 1. Dropping the trailing
        // zero below leaves 125 with exponent 2, which is 12500.
        std::int64_t exponent = s.exponent - static_cast<std::int64_t>(s.fractionDigits.size());

        const auto first = digits.find_first_not_of('0');
        // Text made only of zeros gives the default value whatever its sign or exponent, and skips
        // the range checks.
        if (first == std::string::npos)
            return Decimal();
        const auto last = digits.find_last_not_of('0');
        exponent += static_cast<std::int64_t>(digits.size() - 1 - last);
        const std::string_view significant = std::string_view(digits).substr(first, last - first + 1);
        // Zeros at either end are already gone, so a 1 followed by forty zeros passes, while 35
        // digits that end in a nonzero one are refused.
        if (significant.size() > maxDigits || exponent < minExponent)
            return std::nullopt;

        u128 coefficient = 0;
        for (char c : significant)
            coefficient = coefficient * 10 + static_cast<unsigned>(c - '0');
        if (exponent > maxExponent) {
            // Large numbers keep their value by moving zeros into the coefficient.
            const std::int64_t pad = exponent - maxExponent;
            // 1e6144 needs 33 extra zeros and just fits, stored as 10^33 with exponent 6111.
            // 1e6145 would need 35 digits and is refused.
            if (static_cast<std::int64_t>(significant.size()) + pad > maxDigits)
                return std::nullopt;
            coefficient *= powerOfTen(static_cast<int>(pad));
            exponent = maxExponent;
        }
        return encode(s.negative, coefficient, static_cast<int>(exponent));
    }
};

namespace {
using A = DecimalAccess;
} // namespace

Decimal Decimal::fromInt64(std::int64_t value) { return A::make(bid128_from_int64(value)); }

Decimal Decimal::fromUInt64(std::uint64_t value) { return A::make(bid128_from_uint64(value)); }

std::optional<Decimal> Decimal::parse(std::string_view text)
{
    const auto scanned = scanPlain(text);
    return scanned ? A::build(*scanned) : std::nullopt;
}

std::optional<Decimal> Decimal::fromJsonNumberText(std::string_view text)
{
    const auto scanned = scanJson(text);
    return scanned ? A::build(*scanned) : std::nullopt;
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    // The shortest text that reads back as the same double has at most 24 characters, so 64 is
    // ample. Going through text makes 0.1 the decimal 0.1, not the long expansion of its binary
    // value.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return std::nullopt;
    // Shortest round-trip text is JSON-shaped ("1e-08", "-0", "123.5"); "inf" and "nan" fail the grammar.
    return fromJsonNumberText(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::string Decimal::toString() const
{
    if (!isFinite()) {
        if (bid128_isNaN(A::raw(*this)))
            return "NaN";
        return bid128_isSigned(A::raw(*this)) ? "-Infinity" : "Infinity";
    }
    const Parts p = A::decode(*this);
    // Comes before the sign is looked at, so a negative zero prints as "0".
    if (p.coefficient == 0)
        return "0";
    std::string digits = digitsOf(p.coefficient);
    std::string text = p.negative ? "-" : "";
    if (p.exponent >= 0) {
        text += digits;
        text.append(static_cast<std::size_t>(p.exponent), '0');
    } else {
        const auto fraction = static_cast<std::size_t>(-p.exponent);
        // 125 with exponent -2 has more digits than places and is split into "1.25". With exponent
        // -5 it has too few, so two zeros are put in front, giving "0.00125".
        if (digits.size() > fraction) {
            text += digits.substr(0, digits.size() - fraction);
            text += '.';
            text += digits.substr(digits.size() - fraction);
        } else {
            text += "0.";
            text.append(fraction - digits.size(), '0');
            text += digits;
        }
    }
    return text;
}

double Decimal::toDouble() const
{
    _IDEC_flags flags = 0;
    return bid128_to_binary64(A::raw(*this), nearestEven, &flags);
}

std::optional<std::int64_t> Decimal::toInt64() const
{
    // Compares by value, so 5.00 passes as a whole number and 5.01 does not.
    if (!isFinite() || truncatedToInteger() != *this)
        return std::nullopt;
    _IDEC_flags flags = 0;
    const auto value = bid128_to_int64_int(A::raw(*this), &flags);
    // The library reports a value outside the 64-bit range, such as 9223372036854775808, through
    // this flag, so here the flags must be read.
    if (flags & BID_INVALID_EXCEPTION)
        return std::nullopt;
    return value;
}

int Decimal::fractionDigits() const
{
    if (!isFinite())
        return 0;
    const Parts p = A::decode(*this);
    // Trailing zeros do not count, because decode() has removed them: 1.50 gives 1, and 1200, held
    // as 12 with exponent 2, gives 0.
    return p.exponent < 0 ? -p.exponent : 0;
}

int Decimal::significantDigits() const
{
    if (!isFinite())
        return 0;
    const Parts p = A::decode(*this);
    return p.coefficient == 0 ? 0 : static_cast<int>(digitsOf(p.coefficient).size());
}

bool Decimal::isZero() const { return bid128_isZero(A::raw(*this)) != 0; }

bool Decimal::isNegative() const
{
    const auto x = A::raw(*this);
    // The sign bit alone is not enough, since zero and NaN can carry it too. Negative infinity
    // does count as negative.
    return bid128_isSigned(x) && !bid128_isZero(x) && !bid128_isNaN(x);
}

bool Decimal::isFinite() const { return bid128_isFinite(A::raw(*this)) != 0; }

Decimal Decimal::abs() const { return A::make(bid128_abs(A::raw(*this))); }

Decimal Decimal::rounded(int places, Rounding mode) const
{
    if (!isFinite())
        return *this;
    // Beyond these bounds every value already fits, or rounds like at the largest step; clamping keeps -places safe.
    places = std::clamp(places, -maxExponent, -minExponent);
    const Parts p = A::decode(*this);
    // The value already has no digits beyond the requested place. Leaving early is also needed for
    // large values: quantizing 1e30 to 10 places would take 41 digits, and the library answers
    // that with NaN.
    if (p.coefficient == 0 || p.exponent >= -places)
        return *this;
    // Only the exponent of the second operand matters to quantize. Places of 2 mean steps of 0.01,
    // and places of -2 steps of 100, so 1251 becomes 1300 in plain mode.
    const int quantum = -places;
    _IDEC_flags flags = 0;
    return A::make(bid128_quantize(A::raw(*this), A::raw(A::encode(false, 1, quantum)), libraryMode(mode), &flags));
}

Decimal Decimal::truncatedToInteger() const
{
    _IDEC_flags flags = 0;
    return A::make(bid128_round_integral_zero(A::raw(*this), &flags));
}

std::optional<Decimal> Decimal::dividedBy(const Decimal& divisor) const
{
    // Tests the value, not the bits, so a negative zero or a zero with some other exponent is
    // caught as well.
    if (divisor.isZero())
        return std::nullopt;
    return *this / divisor;
}

Decimal Decimal::operator-() const { return A::make(bid128_negate(A::raw(*this))); }

// Rounds only when the exact sum needs more than 34 digits, so 0.1 + 0.2 is exactly 0.3.
Decimal operator+(const Decimal& a, const Decimal& b)
{
    _IDEC_flags flags = 0;
    return A::make(bid128_add(A::raw(a), A::raw(b), nearestEven, &flags));
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    _IDEC_flags flags = 0;
    return A::make(bid128_sub(A::raw(a), A::raw(b), nearestEven, &flags));
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    _IDEC_flags flags = 0;
    return A::make(bid128_mul(A::raw(a), A::raw(b), nearestEven, &flags));
}

Decimal operator/(const Decimal& a, const Decimal& b)
{
    // Builds with NDEBUG drop this check; a zero divisor then yields an infinity, or NaN for zero
    // by zero.
    assert(!b.isZero() && "use dividedBy() when the divisor may be zero");
    _IDEC_flags flags = 0;
    return A::make(bid128_div(A::raw(a), A::raw(b), nearestEven, &flags));
}

// Compares values, not encodings: 1.0 equals 1 although their words differ, and NaN does not equal
// itself.
bool operator==(const Decimal& a, const Decimal& b)
{
    _IDEC_flags flags = 0;
    return bid128_quiet_equal(A::raw(a), A::raw(b), &flags) != 0;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    _IDEC_flags flags = 0;
    if (bid128_quiet_less(A::raw(a), A::raw(b), &flags))
        return std::strong_ordering::less;
    if (bid128_quiet_greater(A::raw(a), A::raw(b), &flags))
        return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

std::size_t Decimal::hash() const
{
    if (!isFinite())
        return std::hash<std::uint64_t>()(bits_[1]);
    // Hashes the reduced parts instead of the raw words, because equal numbers must hash alike:
    // 1.0 and 1 both go in as coefficient 1 and exponent 0.
    const Parts p = A::decode(*this);
    // Returns before the sign is mixed in, since 0 and -0 compare equal.
    if (p.coefficient == 0)
        return 0;
    std::size_t h = std::hash<std::uint64_t>()(static_cast<std::uint64_t>(p.coefficient));
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::uint64_t>()(static_cast<std::uint64_t>(p.coefficient >> 64)));
    mix(std::hash<int>()(p.exponent));
    mix(p.negative ? 1 : 0);
    return h;
}

std::ostream& operator<<(std::ostream& out, const Decimal& value) { return out << value.toString(); }

} // namespace tirak
