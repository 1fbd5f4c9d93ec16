#pragma once

// The four-function calculator of the panel and the legacy workspace: a plain
// value fed one key at a time, computing in exact decimals with × and ÷ before
// + and −, repeating the last operation on a further equals. Nothing of it is
// stored; every owner starts from an empty calculator.

#include "TirakCore/platform/Decimal.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

enum class CalculatorOperation : std::uint8_t { add, subtract, multiply, divide };

// "+", "−" (U+2212), "×", "÷": the symbol shown in expressions.
std::string_view rawValue(CalculatorOperation operation);
// Exactly one of the four symbols.
std::optional<CalculatorOperation> calculatorOperation(std::string_view rawValue);

struct CalculatorKey {
    enum class Kind : std::uint8_t { digit, operation, decimal, negate, percent, equals, delete_, clear };

    Kind kind = Kind::clear;
    int digit = 0; // only for `digit`; values outside 0…9 do nothing
    CalculatorOperation operation = CalculatorOperation::add; // only for `operation`

    static CalculatorKey digitKey(int value) { return {Kind::digit, value, CalculatorOperation::add}; }
    static CalculatorKey operationKey(CalculatorOperation op) { return {Kind::operation, 0, op}; }
    static CalculatorKey of(Kind kind) { return {kind, 0, CalculatorOperation::add}; }

    // A typed character: a digit of any script, the separators "." "," "٫",
    // the operator signs, "±", "%" "٪", return and enter, delete and
    // backspace, "c" and escape; none for anything else.
    static std::optional<CalculatorKey> fromCharacter(char32_t character);

    bool operator==(const CalculatorKey& other) const;
};

class QuickCalculator {
public:
    QuickCalculator() = default;

    // Never fails; a key that does not apply now is ignored.
    void press(const CalculatorKey& key);

    // The main line: the number being entered or the result, or the failure in words.
    std::string display(bool persian) const;
    // The secondary line: the pending expression, or the completed one ending in " =".
    std::string expression(bool persian) const;

    // The operand being entered or the last result as plain machine text
    // ("-12.5", "0."), never shortened.
    const std::string& input() const { return input_; }

    // Plain text below 20 characters, else at most 15 significant digits,
    // scientific from 10^17 up and below 10^−10; never grouped.
    static std::string shortText(const Decimal& value);
    // Persian digits, "٫" and "−" in Persian; only "−" for "-" in English.
    static std::string localized(std::string_view text, bool persian);

private:
    enum class Failure : std::uint8_t { zeroDivisor, range };

    struct Term {
        Decimal operand;
        CalculatorOperation operation = CalculatorOperation::add;
    };

    void reset() { *this = QuickCalculator(); }
    void beginEntry();
    std::string pendingExpression() const;
    Decimal inputValue() const;

    void pressDigit(int digit);
    void pressOperation(CalculatorOperation operation);
    void pressPercent();
    void pressEquals();
    void pressDelete();

    static Decimal apply(CalculatorOperation operation, const Decimal& left, const Decimal& right);
    static Decimal evaluate(std::span<const Term> terms, const Decimal& last);

    std::vector<Term> terms_;
    std::string input_ = "0";
    bool waitingForOperand_ = false;
    bool replaceOnEntry_ = false;
    bool finished_ = false;
    std::string completedExpression_;
    std::optional<Term> repeatTerm_;
    std::optional<Failure> failure_;
};

} // namespace tirak
