/*
 * Exercises exact decimal arithmetic by taking text, a double or an integer into a Decimal,
 * applying an operation and, in most checks, comparing the printed text, so that a wrong digit or
 * a stray trailing zero shows. The cases fix the limits: 34 significant digits, a smallest step of
 * 1e-6176 and a largest value between 9e6144 and 1e6145. Text that does not fit exactly is refused
 * with an empty optional, whereas a quotient is rounded to 34 digits and an overflowing product
 * becomes Infinity. Most tests build operands through one parsing helper, so a parser fault can
 * show up in tests of other operations too.
 */
#include "TirakCore/platform/Decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

using tirak::Decimal;
using tirak::Rounding;

namespace {

// Turns a literal into a value for the tests below. It returns a value, so it cannot use the
// ASSERT macros, which need a void function; a bad literal is recorded as a failure and the test
// goes on with zero.
Decimal d(std::string_view text)
{
    auto value = Decimal::parse(text);
    EXPECT_TRUE(value) << "unparsable test literal " << text;
    return value.value_or(Decimal());
}

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

} // namespace

// The printed form is canonical: no plus sign, no minus on zero, no leading zeros and no trailing
// fraction zeros. The 40-digit integer is accepted because its last six zeros leave only 34
// significant digits.
TEST(DecimalTest, ParseAcceptsPlainDecimalsExactly)
{
    const struct {
        std::string text;
        std::string printed;
    } cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"+1", "1"},
        {"1.50", "1.5"},
        {"100", "100"},
        {"007.10", "7.1"},
        {"0.00000001", "0.00000001"},
        {"-123.456", "-123.456"},
        {"1234567890123456789012345678901234", "1234567890123456789012345678901234"},
        {"-1.234567890123456789012345678901234", "-1.234567890123456789012345678901234"},
        // Leading and trailing zeros are not significant digits.
        {"0.0000000000000000000000000000000000001234", "0.0000000000000000000000000000000000001234"},
        {"1234567890123456789012345678901234000000", "1234567890123456789012345678901234000000"},
        {"1." + repeat('0', 40), "1"},
    };
    for (const auto& c : cases) {
        const auto value = Decimal::parse(c.text);
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->toString(), c.printed) << c.text;
    }
}

TEST(DecimalTest, ParseRefusesAnythingElse)
{
    // The explicit length keeps the NUL byte in the string after "1"; built from the bare literal,
    // it would end before it and be a valid "1". In the last entry the zeros between the two ones
    // count as significant, because dropping them would change the value.
    const std::string refused[] = {
        "", "-", "+", ".", "1.", ".5", "-.5", "1e3", "1E3", " 1", "1 ", "inf", "-inf", "nan", "NaN",
        "1,000", "--1", "+-1", "1.2.3", "0x10", "1_000", "\u06f1\u06f2", "12a", std::string("1\0", 2),
        // 35 significant digits: refused rather than rounded.
        "12345678901234567890123456789012345", "1.2345678901234567890123456789012345", "0.12345678901234567890123456789012345",
        "1" + repeat('0', 30) + ".00001",
    };
    for (const auto& text : refused)
        EXPECT_FALSE(Decimal::parse(text)) << '"' << text << '"';
}

// This grammar differs from parse in both directions: exponents are allowed here, while "+1" and
// leading zeros, which parse takes, are refused. A zero stays zero whatever its exponent, so
// "0e999999999999999999" is accepted although "1e6145" is out of range. "1.5e-6176" fails because
// its 5 would stand at 1e-6177, below the smallest step.
TEST(DecimalTest, JsonNumberTextIncludesExponents)
{
    const struct {
        std::string text;
        std::optional<std::string> printed;
    } cases[] = {
        {"1e-8", "0.00000001"},
        {"2.5E+3", "2500"},
        {"1E+3", "1000"},
        {"-1.25e1", "-12.5"},
        {"0.1e1", "1"},
        {"-0", "0"},
        {"0e999999999999999999", "0"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"1e20", "100000000000000000000"},
        {"1e-6176", "0." + repeat('0', 6175) + "1"},
        {"1e6144", "1" + repeat('0', 6144)},
        // Grammar faults.
        {"+1", std::nullopt},
        {"01", std::nullopt},
        {"1.", std::nullopt},
        {".5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1.5e", std::nullopt},
        {"e5", std::nullopt},
        {"1e5.5", std::nullopt},
        {"Infinity", std::nullopt},
        // Not exactly representable: too many digits, below the smallest step, beyond the largest value.
        {"1234567890123456789012345678901234.5", std::nullopt},
        {"1.5e-6176", std::nullopt},
        {"1e-6177", std::nullopt},
        {"1e6145", std::nullopt},
        {"1e999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto value = Decimal::fromJsonNumberText(c.text);
        // Once this holds, both optionals are filled or both are empty, so checking value alone is
        // enough before dereferencing printed.
        ASSERT_EQ(value.has_value(), c.printed.has_value()) << c.text.substr(0, 40);
        if (value) {
            EXPECT_EQ(value->toString(), *c.printed) << c.text.substr(0, 40);
        }
    }
}

TEST(DecimalTest, FromDoubleUsesShortestText)
{
    // The double nearest 0.1 is slightly above it, about 0.1000000000000000055. Converting through
    // the shortest text that reads back as the same double gives 0.1 instead of those extra
    // digits.
    EXPECT_EQ(Decimal::fromDouble(0.1)->toString(), "0.1");
    EXPECT_EQ(Decimal::fromDouble(1e-8)->toString(), "0.00000001");
    EXPECT_EQ(Decimal::fromDouble(123456.789)->toString(), "123456.789");
    EXPECT_EQ(Decimal::fromDouble(-2.5e21)->toString(), "-2500000000000000000000");
    EXPECT_EQ(Decimal::fromDouble(-0.0)->toString(), "0");
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(Decimal::fromDouble(-std::numeric_limits<double>::infinity()));
}

TEST(DecimalTest, IntegersConvertExactly)
{
    EXPECT_EQ(Decimal().toString(), "0");
    EXPECT_EQ(Decimal(-5).toString(), "-5");
    // The magnitude of this value is one more than the largest int64, so it cannot be negated
    // within that type. The next check needs the unsigned range, as its value does not fit int64
    // at all.
    EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).toString(), "-9223372036854775808");
    EXPECT_EQ(Decimal(std::numeric_limits<std::uint64_t>::max()).toString(), "18446744073709551615");

    // A conversion succeeds only for a whole value within range; zeros after the point do not
    // matter. The limits are asymmetric: 9223372036854775808 is refused, but its negative fits.
    const struct {
        std::string text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"42", 42},
        {"42.000", 42},
        {"-7", -7},
        {"42.5", std::nullopt},
        {"0.001", std::nullopt},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"100000000000000000000", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d(c.text).toInt64(), c.value) << c.text;
}

TEST(DecimalTest, ArithmeticIsDecimalExact)
{
    // One third never ends, so the quotient keeps 34 digits. For two thirds the 35th digit is a 6,
    // which rounds the last kept digit up to 7.
    const auto third = "0." + repeat('3', 34);
    const struct {
        Decimal result;
        std::string expected;
    } cases[] = {
        {d("0.1") + d("0.2"), "0.3"},
        {d("1") - d("0.9"), "0.1"},
        {d("1.5") * 2, "3"},
        {d("-0.5") * 2, "-1"},
        {Decimal(1) / 3, third},
        {Decimal(2) / 3, "0." + repeat('6', 33) + "7"},
        {d("123.45") / 10, "12.345"},
        {d("123456789012.3456") * 10, "1234567890123.456"},
        {d("123456789012.3456") * d("98765.4321"), "12193263112482845.41853376"},
        {d("99999999999999999999.99999999999999") + d("0.00000000000001"), "100000000000000000000"},
        {d("0.00000001") * d("0.00000001"), "0.0000000000000001"},
        {-d("3.25"), "-3.25"},
        {d("-3.25").abs(), "3.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result.toString(), c.expected);
    EXPECT_EQ(d("0.1") + d("0.2"), d("0.3"));

    // Starts from zero and runs 10.5, 7.5, 8.25, 4.125, each step exact.
    Decimal total;
    total += d("10.5");
    total -= 3;
    total *= d("1.1");
    total /= 2;
    EXPECT_EQ(total.toString(), "4.125");
}

TEST(DecimalTest, DivisionByZeroIsNone)
{
    EXPECT_FALSE(d("1").dividedBy(Decimal()));
    // Zero divided by zero is also none, and the divisor counts as zero whatever its sign or
    // written scale.
    EXPECT_FALSE(d("0").dividedBy(d("-0.000")));
    EXPECT_EQ(d("1").dividedBy(d("8"))->toString(), "0.125");
}

TEST(DecimalTest, ComparesByValue)
{
    EXPECT_EQ(d("1.0"), d("1"));
    EXPECT_EQ(d("-0"), Decimal());
    EXPECT_EQ(d("1.000"), 1);
    EXPECT_LT(d("-2"), d("-1.5"));
    EXPECT_LT(d("0.00000001"), d("0.0000001"));
    EXPECT_GT(d("10"), d("9.99999999999999999999999"));
    EXPECT_EQ(d("2.50") <=> d("2.5"), std::strong_ordering::equal);

    EXPECT_TRUE(d("-0.00").isZero());
    EXPECT_FALSE(d("-0").isNegative());
    EXPECT_TRUE(d("-0.01").isNegative());
    EXPECT_FALSE(d("0.01").isNegative());

    // Equal values must hash alike, or unordered containers would hold duplicates. The pairs
    // differ in trailing zeros, in the sign of zero or in having been written with an exponent;
    // the set below therefore keeps two of its four entries.
    EXPECT_EQ(std::hash<Decimal>()(d("1.50")), std::hash<Decimal>()(d("1.5")));
    EXPECT_EQ(std::hash<Decimal>()(d("-0")), std::hash<Decimal>()(d("0.000")));
    EXPECT_EQ(std::hash<Decimal>()(d("100")), std::hash<Decimal>()(*Decimal::fromJsonNumberText("1e2")));
    const std::unordered_set<Decimal> set{d("1"), d("1.0"), d("1.00"), d("2")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(DecimalTest, RoundsInEveryMode)
{
    // With plain, ties go away from zero; up and down go toward positive and negative infinity, so
    // -2.5 becomes -2 and -3. With halfEven the last kept digit decides: 1.005 to two places keeps
    // the even 0 and prints 1, while -1.015 goes from 1 to 2. Negative places round left of the
    // point: 1250 is 12.5 hundreds, giving 1300 or 1200. The smallest int is a case of its own
    // because negating it overflows.
    const struct {
        const char* value;
        int places;
        Rounding mode;
        const char* expected;
    } cases[] = {
        // Ties.
        {"2.5", 0, Rounding::plain, "3"},
        {"-2.5", 0, Rounding::plain, "-3"},
        {"2.5", 0, Rounding::halfEven, "2"},
        {"3.5", 0, Rounding::halfEven, "4"},
        {"-2.5", 0, Rounding::halfEven, "-2"},
        {"2.5", 0, Rounding::up, "3"},
        {"-2.5", 0, Rounding::up, "-2"},
        {"2.5", 0, Rounding::down, "2"},
        {"-2.5", 0, Rounding::down, "-3"},
        {"2.5", 0, Rounding::towardZero, "2"},
        {"-2.5", 0, Rounding::towardZero, "-2"},
        {"1.005", 2, Rounding::plain, "1.01"},
        {"1.005", 2, Rounding::halfEven, "1"},
        {"-1.015", 2, Rounding::halfEven, "-1.02"},
        // Not ties.
        {"2.51", 0, Rounding::halfEven, "3"},
        {"2.49", 0, Rounding::plain, "2"},
        {"2.01", 0, Rounding::up, "3"},
        {"-2.01", 0, Rounding::up, "-2"},
        {"-2.01", 0, Rounding::down, "-3"},
        {"0.0000000123", 8, Rounding::plain, "0.00000001"},
        {"9.999", 2, Rounding::plain, "10"},
        {"0.004", 2, Rounding::plain, "0"},
        // Fewer digits than asked for: unchanged.
        {"1.5", 4, Rounding::up, "1.5"},
        {"120", 0, Rounding::down, "120"},
        // Negative places: tens, hundreds.
        {"1250", -2, Rounding::plain, "1300"},
        {"1250", -2, Rounding::halfEven, "1200"},
        {"-1250", -2, Rounding::plain, "-1300"},
        {"1234.5678", -1, Rounding::down, "1230"},
        {"1234.5678", -1, Rounding::up, "1240"},
        {"49.99", -2, Rounding::plain, "0"},
        {"1234567890123456789012345678901234", -3, Rounding::plain, "1234567890123456789012345678901000"},
        // Absurd counts stay defined.
        {"-1.5", std::numeric_limits<int>::min(), Rounding::plain, "0"},
        {"1.5", std::numeric_limits<int>::max(), Rounding::plain, "1.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d(c.value).rounded(c.places, c.mode).toString(), c.expected)
            << c.value << " to " << c.places << " places, mode " << static_cast<int>(c.mode);

    EXPECT_EQ(d("2.7").truncatedToInteger().toString(), "2");
    // Truncation drops the fraction toward zero, where rounding down would give -3.
    EXPECT_EQ(d("-2.7").truncatedToInteger().toString(), "-2");
    EXPECT_EQ(Decimal::fromJsonNumberText("1E3")->truncatedToInteger().toString(), "1000");
}

// Trailing zeros are not counted, even in whole numbers: 100 has one significant digit, and zero
// has none.
TEST(DecimalTest, DigitCountsFollowThePrintedText)
{
    const struct {
        const char* text;
        int fractionDigits;
        int significantDigits;
    } cases[] = {
        {"0", 0, 0},
        {"1.50", 1, 2},
        {"100", 0, 1},
        {"0.00000001", 8, 1},
        {"-123.456", 3, 6},
        {"1234567890123456789012345678901234", 0, 34},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d(c.text).fractionDigits(), c.fractionDigits) << c.text;
        EXPECT_EQ(d(c.text).significantDigits(), c.significantDigits) << c.text;
    }
    // The product 5.00 counts as 5, so the operands' scale does not linger in the result.
    EXPECT_EQ((d("1.25") * 4).fractionDigits(), 0);
}

TEST(DecimalTest, ToDoubleIsNearest)
{
    // Compared without a tolerance: the compiler's literal is the nearest double, so a result one
    // step off fails.
    EXPECT_EQ(d("0.1").toDouble(), 0.1);
    EXPECT_EQ(d("-123456.789").toDouble(), -123456.789);
    EXPECT_EQ(d("0.00000001").toDouble(), 1e-8);
}

TEST(DecimalTest, OverflowIsVisibleNotSilent)
{
    const auto huge = *Decimal::fromJsonNumberText("9e6144");
    // The product, 9e6145, is past the largest value. Operators return a plain Decimal and have no
    // empty result to give, so callers have to ask isFinite.
    const auto product = huge * 10;
    EXPECT_FALSE(product.isFinite());
    EXPECT_EQ(product.toString(), "Infinity");
    EXPECT_TRUE(huge.isFinite());
}
