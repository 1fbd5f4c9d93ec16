#include "TirakCore/tools/QuickCalculator.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace tirak {
namespace {

// Keys as typed: "12+3=" is one, two, plus, three, equals; "±" negates,
// "%" takes a percentage, "\b" deletes, "C" clears.
QuickCalculator typed(const char* keys)
{
    QuickCalculator calculator;
    for (const char32_t c : QString::fromUtf8(keys).toUcs4()) {
        const auto key = CalculatorKey::fromCharacter(c);
        EXPECT_TRUE(key.has_value()) << "no key for U+" << std::hex << static_cast<unsigned>(c);
        if (key) calculator.press(*key);
    }
    return calculator;
}

TEST(QuickCalculator, KeySequences)
{
    struct Case {
        const char* keys;
        const char* display;
        const char* expression;
    };
    const Case cases[] = {
        {"", "0", ""},
        {"12+3=", "15", "12 + 3 ="},
        {"12+3==", "18", "15 + 3 ="},            // equals repeats the last operation
        {"12+3===", "21", "18 + 3 ="},
        {"12+3=7", "7", ""},                     // a digit after a result starts afresh
        {"12+3", "3", "12 +"},
        {"12+3×", "3", "12 + 3 ×"},
        {"2+3×4=", "14", "2 + 3 × 4 ="},         // × before +
        {"8÷2×3=", "12", "8 ÷ 2 × 3 ="},         // left to right within a level
        {"7-2-1=", "4", "7 − 2 − 1 ="},
        {"2+=", "4", "2 + 2 ="},                 // the shown operand is the last operand
        {"5+×", "5", "5 ×"},                     // a second operator replaces the first
        {"5×-3=", "\u221215", "5 × \u22123 ="},  // minus after an operator starts a negative operand
        {"5+\b", "5", ""},                       // delete withdraws the pending operator
        {"5+\b6", "56", ""},                     // and the operand is edited again
        {"200+10%", "20", "200 +"},              // a percentage of the running total
        {"200+10%=", "220", "200 + 20 ="},
        {"200-10%=", "180", "200 − 20 ="},
        {"50×10%", "0.1", "50 ×"},
        {"50×10%=", "5", "50 × 0.1 ="},
        {"50%", "0.5", ""},
        {"50%7", "7", ""},                       // a computed value is replaced by the next digit
        {"2+3=%", "0.05", ""},                   // percent of a result starts a new entry
        {"7=", "7", "7 ="},
        {"7==", "7", "7 ="},                     // equals again after a plain number does nothing
        {"00", "0", ""},
        {".", "0.", ""},
        {"1.2.3", "1.23", ""},                   // a second point is ignored
        {"±", "\u22120", ""},
        {"±7", "\u22127", ""},
        {"5±", "\u22125", ""},
        {"5±\b", "0", ""},                       // deleting the only digit of −5
        {"12\b", "1", ""},
        {"12+3=\b", "0", ""},                    // delete after a result clears everything
        {"2+3=±", "\u22125", ""},
        {"2+3=±+1=", "\u22124", "\u22125 + 1 ="},
        {"12+3C", "0", ""},
        {"0.1+0.2=", "0.3", "0.1 + 0.2 ="},      // decimal, not binary, arithmetic
        {"1÷3=", "0.333333333333333", "1 ÷ 3 ="},
        {"1÷3=×3=", "1", "0.333333333333333 × 3 ="}, // rounded to 34 digits half-even, then 0.99… → 1
        {"5÷0=", "Cannot divide by zero", "5 ÷ 0 ="},
        {"5÷0=+", "Cannot divide by zero", "5 ÷ 0 ="}, // operators do nothing while failed
        {"5÷0=%", "Cannot divide by zero", "5 ÷ 0 ="},
        {"5÷0==", "Cannot divide by zero", "5 ÷ 0 ="},
        {"5÷0=7", "7", ""},                      // a digit starts over
        {"5÷0=\b", "0", ""},
        {"5÷0=C", "0", ""},
        {"5÷0×", "0", "5 ÷ 0 ×"},                // a zero divisor counts only at equals
        {"1-1=", "0", "1 − 1 ="},
        {"5×±=", "0", "5 × 0 ="},                // "−0" reads as 0
    };
    for (const Case& c : cases) {
        const QuickCalculator calculator = typed(c.keys);
        EXPECT_EQ(calculator.display(false), c.display) << "keys: " << c.keys;
        EXPECT_EQ(calculator.expression(false), c.expression) << "keys: " << c.keys;
    }
}

TEST(QuickCalculator, OneThirdKeepsEveryDigitAndShowsFifteen)
{
    const QuickCalculator calculator = typed("1÷3=");
    EXPECT_EQ(calculator.input(), "0." + std::string(34, '3'));
    EXPECT_EQ(calculator.display(false), "0." + std::string(15, '3'));
}

TEST(QuickCalculator, EighteenDigitsAtMost)
{
    const QuickCalculator eighteen = typed("123456789012345678");
    EXPECT_EQ(eighteen.input(), "123456789012345678");
    EXPECT_EQ(typed("1234567890123456789").input(), "123456789012345678");
    // Neither the sign nor the point counts as a digit.
    EXPECT_EQ(typed("±12345678901234567.89").input(), "-12345678901234567.8");
    EXPECT_EQ(typed("12345678901234567.89").display(false), "12345678901234567.8");
    // Operands of 20 characters and more are shortened on the main line only.
    EXPECT_EQ(typed("±12345678.90123456789").display(false), "\u221212345678.9012346");
}

TEST(QuickCalculator, LongResultsAreShortened)
{
    struct Case {
        const char* keys;
        const char* display;
    };
    const Case cases[] = {
        {"999999999×999999999=", "999999998000000001"},                 // 18 digits stay whole
        {"999999999999×999999999999=", "9.99999999998E23"},             // 10^17 and more: scientific
        {"123456789012345678×100=", "1.23456789012346E19"},
        {"1÷3000000000000=", "3.33333333333333E\u221213"},                   // below 10^−10: scientific
        {"1÷300000000=", "0.00000000333333333333333"},                  // from 10^−10 up: plain digits
        {"2÷3=", "0.666666666666667"},
        {"12345.", "12345."},
    };
    for (const Case& c : cases) EXPECT_EQ(typed(c.keys).display(false), c.display) << c.keys;

    // A text ending with the point is never shortened, whatever its length.
    const QuickCalculator trailingPoint = typed("123456789012345678.");
    EXPECT_EQ(trailingPoint.display(false), "123456789012345678.");
}

TEST(QuickCalculator, OutOfRange)
{
    // Repeated squaring past about 3.4e165 overflows; dividing below 1e-128 underflows.
    QuickCalculator big = typed("999999999999999999×");
    for (int i = 0; i < 10; ++i) big.press(CalculatorKey::of(CalculatorKey::Kind::equals));
    EXPECT_EQ(big.display(false), "Out of range");
    EXPECT_EQ(big.display(true), "خارج از محدوده");

    // 10^165 still fits; 10^166 does not.
    QuickCalculator power = typed("10×10=");
    for (int i = 0; i < 163; ++i) power.press(CalculatorKey::of(CalculatorKey::Kind::equals));
    EXPECT_EQ(power.display(false), "1E165");
    power.press(CalculatorKey::of(CalculatorKey::Kind::equals));
    EXPECT_EQ(power.display(false), "Out of range");
    EXPECT_EQ(power.expression(false), "1E165 × 10 =");

    QuickCalculator small = typed("1÷10=");
    for (int i = 0; i < 127; ++i) small.press(CalculatorKey::of(CalculatorKey::Kind::equals));
    EXPECT_EQ(small.display(false), "1E\u2212128");
    small.press(CalculatorKey::of(CalculatorKey::Kind::equals));
    EXPECT_EQ(small.display(false), "Out of range");

    // Percent goes through the same check.
    QuickCalculator percent = typed("1÷10=");
    for (int i = 0; i < 126; ++i) percent.press(CalculatorKey::of(CalculatorKey::Kind::equals));
    percent.press(CalculatorKey::of(CalculatorKey::Kind::percent));
    EXPECT_EQ(percent.display(false), "Out of range");
    percent.press(CalculatorKey::digitKey(4));
    EXPECT_EQ(percent.display(false), "4");

    // Zero itself is never out of range.
    EXPECT_EQ(typed("0×0=").display(false), "0");
}

TEST(QuickCalculator, PersianOutput)
{
    const QuickCalculator negative = typed("12.5±");
    EXPECT_EQ(negative.display(true), "\u2212\u06F1\u06F2\u066B\u06F5");
    const QuickCalculator pending = typed("12.5±×3+");
    EXPECT_EQ(pending.expression(true), "\u2212\u06F1\u06F2\u066B\u06F5 × \u06F3 +");
    EXPECT_EQ(typed("5÷0=").display(true), "تقسیم بر صفر");
    EXPECT_EQ(typed("5÷0=").expression(true), "\u06F5 ÷ \u06F0 =");
    EXPECT_EQ(typed("1÷3000000000000=").display(true), "\u06F3\u066B" + [] {
        std::string threes;
        for (int i = 0; i < 14; ++i) threes += "\u06F3";
        return threes;
    }() + "E\u2212\u06F1\u06F3");
}

TEST(QuickCalculator, KeysFromCharacters)
{
    using Kind = CalculatorKey::Kind;
    struct Case {
        char32_t character;
        std::optional<CalculatorKey> key;
    };
    const Case cases[] = {
        {U'7', CalculatorKey::digitKey(7)},
        {U'\u0663', CalculatorKey::digitKey(3)}, // Arabic-Indic three
        {U'\u06F9', CalculatorKey::digitKey(9)}, // Persian nine
        {U'x', CalculatorKey::operationKey(CalculatorOperation::multiply)},
        {U'X', CalculatorKey::operationKey(CalculatorOperation::multiply)},
        {U'\u2212', CalculatorKey::operationKey(CalculatorOperation::subtract)},
        {U'÷', CalculatorKey::operationKey(CalculatorOperation::divide)},
        {U'\u066B', CalculatorKey::of(Kind::decimal)},
        {U',', CalculatorKey::of(Kind::decimal)},
        {U'\u066A', CalculatorKey::of(Kind::percent)},
        {U'\r', CalculatorKey::of(Kind::equals)},
        {U'\u0003', CalculatorKey::of(Kind::equals)},
        {U'\u007F', CalculatorKey::of(Kind::delete_)},
        {U'\uF728', CalculatorKey::of(Kind::delete_)},
        {U'\u001B', CalculatorKey::of(Kind::clear)},
        {U'c', CalculatorKey::of(Kind::clear)},
        {U'q', std::nullopt},
        {U'\u00BD', std::nullopt}, // one half is a number, not a whole one
        {U' ', std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculatorKey::fromCharacter(c.character), c.key) << "U+" << std::hex << unsigned(c.character);

    EXPECT_EQ(calculatorOperation("\u00d7"), CalculatorOperation::multiply);
    EXPECT_EQ(calculatorOperation("-"), std::nullopt);
    EXPECT_EQ(calculatorOperation("x"), std::nullopt);
}

TEST(QuickCalculator, DigitsOutsideZeroToNineDoNothing)
{
    QuickCalculator calculator = typed("4");
    calculator.press(CalculatorKey::digitKey(10));
    calculator.press(CalculatorKey::digitKey(-1));
    EXPECT_EQ(calculator.display(false), "4");
}

} // namespace
} // namespace tirak
