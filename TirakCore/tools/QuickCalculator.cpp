/*
 * Runs a pocket calculator that respects operator precedence, one key at a time. fromCharacter()
 * maps typed characters to keys, and press() passes each key to the state it changes. input_ holds
 * the current operand as text, and terms_ the earlier operands, each with the operator that
 * follows it. waitingForOperand_, replaceOnEntry_ and finished_ decide whether the next key
 * extends input_, replaces it or starts over. Arithmetic goes through apply(), whose exceptions
 * press() turns into failure_; display() and expression() then show the message and the failed
 * calculation.
 */
#include "TirakCore/tools/QuickCalculator.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tirak {

namespace {

// Indexed by the value of CalculatorOperation, in both directions, so the order must match the
// enum. The minus is U+2212, so calculatorOperation() does not recognise an ASCII hyphen.
constexpr std::array<std::string_view, 4> operationSymbols = {"+", "\u2212", "\u00d7", "\u00f7"};

// The calculator was designed around a decimal of 38 digits with exponents
// −128…127; our Decimal reaches much further, so results beyond what that
// decimal holds are refused here to keep "Out of range" where users meet it.
const Decimal& largestMagnitude()
{
    static const Decimal value = *Decimal::fromJsonNumberText("3.402823669209384634633746074317682e165");
    return value;
}

const Decimal& smallestMagnitude()
{
    static const Decimal value = *Decimal::fromJsonNumberText("1e-128");
    return value;
}

// Thrown by apply() from any depth of evaluate() and caught in press(), so no half-finished total
// reaches input_.
struct OutOfRange {};
struct ZeroDivisor {};

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    return text.toUTF8String(result);
}

} // namespace

std::string_view rawValue(CalculatorOperation operation)
{
    return operationSymbols[static_cast<std::size_t>(operation)];
}

std::optional<CalculatorOperation> calculatorOperation(std::string_view raw)
{
    for (std::size_t i = 0; i < operationSymbols.size(); ++i)
        if (operationSymbols[i] == raw) return static_cast<CalculatorOperation>(i);
    return std::nullopt;
}

// digit and operation matter only for their own kind; two clear keys are equal whatever those
// fields hold.
bool CalculatorKey::operator==(const CalculatorKey& other) const
{
    if (kind != other.kind) return false;
    if (kind == Kind::digit) return digit == other.digit;
    if (kind == Kind::operation) return operation == other.operation;
    return true;
}

std::optional<CalculatorKey> CalculatorKey::fromCharacter(char32_t c)
{
    // Any script's digits: Persian and Arabic-Indic keyboards type their own.
    const double numeric = u_getNumericValue(static_cast<UChar32>(c));
    // Characters worth a fraction or more than nine have a numeric value too, so both the range
    // and the whole-number test are needed before the cast.
    if (numeric != U_NO_NUMERIC_VALUE && numeric >= 0 && numeric <= 9 && std::floor(numeric) == numeric)
        return digitKey(static_cast<int>(numeric));
    // Comma and point both mean the decimal point, so "1,5" typed here is one and a half, not a
    // grouped number.
    switch (c) {
    case U'.':
    case U',':
    case U'\u066B': return of(Kind::decimal);
    case U'+': return operationKey(CalculatorOperation::add);
    case U'-':
    case U'\u2212': return operationKey(CalculatorOperation::subtract);
    case U'*':
    case U'x':
    case U'X':
    case U'\u00D7': return operationKey(CalculatorOperation::multiply);
    case U'/':
    case U'\u00F7': return operationKey(CalculatorOperation::divide);
    case U'\u00B1': return of(Kind::negate);
    case U'%':
    case U'\u066A': return of(Kind::percent);
    case U'=':
    case U'\r':
    case U'\n':
    case U'\u0003': return of(Kind::equals);
    case U'\u007F':
    case U'\b':
    case U'\uF728': return of(Kind::delete_);
    case U'c':
    case U'C':
    case U'\u001B':
    case U'\u000C': return of(Kind::clear);
    default: return std::nullopt;
    }
}

// The limits apply to each single step, so a chain fails as soon as one intermediate value leaves
// the range, even if a later step would bring it back. Zero is exempt from the lower limit.
Decimal QuickCalculator::apply(CalculatorOperation operation, const Decimal& left, const Decimal& right)
{
    Decimal result;
    switch (operation) {
    case CalculatorOperation::add: result = left + right; break;
    case CalculatorOperation::subtract: result = left - right; break;
    case CalculatorOperation::multiply: result = left * right; break;
    case CalculatorOperation::divide:
        if (right.isZero()) throw ZeroDivisor{};
        result = left / right;
        break;
    }
    if (!result.isFinite()) throw OutOfRange{};
    const Decimal magnitude = result.abs();
    if (magnitude > largestMagnitude() || (!result.isZero() && magnitude < smallestMagnitude())) throw OutOfRange{};
    if (result.isZero()) return Decimal(); // "-0" reads as 0
    return result;
}

// total collects finished sums, while current gathers the product being built and pending is the
// operator that will join them. For 2 + 3 × 4 the terms are 2 + and 3 ×, and last is 4: the plus
// moves 2 into total and makes 3 current, the times makes current 12, and the final step gives 14.
Decimal QuickCalculator::evaluate(std::span<const Term> terms, const Decimal& last)
{
    Decimal total;
    CalculatorOperation pending = CalculatorOperation::add;
    // Going through apply() gives a lone operand the same range check as any result.
    if (terms.empty()) return apply(CalculatorOperation::add, total, last);
    Decimal current = terms.front().operand;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        // A term stores the operator after its operand, so the right-hand side is the next term's
        // operand, or last after the final term.
        const Decimal& next = i + 1 < terms.size() ? terms[i + 1].operand : last;
        const CalculatorOperation op = terms[i].operation;
        if (op == CalculatorOperation::add || op == CalculatorOperation::subtract) {
            total = apply(pending, total, current);
            pending = op;
            current = next;
        } else {
            current = apply(op, current, next);
        }
    }
    return apply(pending, total, current);
}

// Reads unfinished entries too: "3." is 3, and "-0", the start of a negative operand, is plain
// zero.
Decimal QuickCalculator::inputValue() const
{
    std::string_view text = input_;
    if (text.ends_with('.')) text.remove_suffix(1);
    const auto value = Decimal::parse(text);
    if (!value || value->isZero()) return Decimal();
    return *value;
}

// Prepares input_ for a new character. After a result everything starts over; after an operator or
// a percentage only the operand does, and terms_ stays. In the middle of an operand nothing
// changes.
void QuickCalculator::beginEntry()
{
    if (finished_) {
        reset();
    } else if (waitingForOperand_ || replaceOnEntry_) {
        input_ = "0";
        waitingForOperand_ = false;
        replaceOnEntry_ = false;
    }
}

std::string QuickCalculator::pendingExpression() const
{
    std::string text;
    for (const Term& term : terms_) {
        if (!text.empty()) text += ' ';
        text += shortText(term.operand);
        text += ' ';
        text += rawValue(term.operation);
    }
    return text;
}

void QuickCalculator::press(const CalculatorKey& key)
{
    using Kind = CalculatorKey::Kind;
    if (key.kind == Kind::clear) {
        reset();
        return;
    }
    // After a failure, a key that could begin an entry resets first and then acts on the fresh
    // state. Operators, percent and equals are ignored, as there is no value to work on.
    if (failure_) {
        switch (key.kind) {
        case Kind::digit:
        case Kind::decimal:
        case Kind::negate:
        case Kind::delete_: reset(); break;
        default: return;
        }
    }
    try {
        switch (key.kind) {
        case Kind::digit: pressDigit(key.digit); break;
        case Kind::decimal:
            beginEntry();
            if (input_.find('.') == std::string::npos) input_ += '.';
            break;
        case Kind::negate:
            // Right after an operator the sign belongs to the next operand, so entry begins at "0"
            // and becomes "-0"; typing 5 then gives "-5".
            if (waitingForOperand_) beginEntry();
            // The result is kept and negated instead of being cleared: 8 becomes "-8", and a digit
            // typed next replaces it.
            if (finished_) {
                finished_ = false;
                completedExpression_.clear();
                repeatTerm_.reset();
                replaceOnEntry_ = true;
            }
            if (input_.starts_with('-'))
                input_.erase(0, 1);
            else
                input_.insert(0, 1, '-');
            break;
        case Kind::operation: pressOperation(key.operation); break;
        case Kind::percent: pressPercent(); break;
        case Kind::equals: pressEquals(); break;
        case Kind::delete_: pressDelete(); break;
        case Kind::clear: break;
        }
    } catch (const ZeroDivisor&) {
        if (completedExpression_.empty()) completedExpression_ = pendingExpression();
        failure_ = Failure::zeroDivisor;
    } catch (const OutOfRange&) {
        if (completedExpression_.empty()) completedExpression_ = pendingExpression();
        failure_ = Failure::range;
    }
}

void QuickCalculator::pressDigit(int digit)
{
    if (digit < 0 || digit > 9) return;
    // Must come before the digits are counted, or a full 18-digit operand would block the first
    // digit of the next one.
    beginEntry();
    const auto digits = std::count_if(input_.begin(), input_.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits >= 18) return; // an operand holds at most 18 digits
    // Dropping only the zero keeps a minus in place, so "-0" followed by 5 reads "-5".
    if (input_ == "0" || input_ == "-0") input_.pop_back();
    input_ += static_cast<char>('0' + digit);
}

void QuickCalculator::pressOperation(CalculatorOperation operation)
{
    // With no operand typed yet, a second operator replaces the first: 5 + × becomes 5 ×. Minus is
    // the exception, so 5 × − 3 multiplies by −3.
    if (waitingForOperand_) {
        if (operation == CalculatorOperation::subtract) {
            // A minus right after an operator starts a negative operand.
            input_ = "-0";
            waitingForOperand_ = false;
            replaceOnEntry_ = false;
        } else {
            terms_.back().operation = operation;
        }
        repeatTerm_.reset();
        return;
    }
    // The result still in input_ becomes the first operand of the new calculation.
    if (finished_) {
        terms_.clear();
        finished_ = false;
    }
    // input_ is left as it is, so the display goes on showing this operand until the next entry
    // begins.
    terms_.push_back({inputValue(), operation});
    waitingForOperand_ = true;
    repeatTerm_.reset();
}

void QuickCalculator::pressPercent()
{
    if (waitingForOperand_) return;
    if (finished_) {
        finished_ = false;
        completedExpression_.clear();
        repeatTerm_.reset();
    }
    Decimal p = apply(CalculatorOperation::divide, inputValue(), Decimal(100));
    // After × or ÷ the percentage is just a hundredth, so 200 × 10 % uses 0.1. After + or − it is
    // taken of everything before that operator: in 100 + 50 − 10 % the base is 150 and the operand
    // becomes 15.
    if (!terms_.empty()
        && (terms_.back().operation == CalculatorOperation::add
            || terms_.back().operation == CalculatorOperation::subtract)) {
        // 200 + 10 % is ten percent of 200.
        const Decimal base =
            evaluate(std::span<const Term>(terms_).first(terms_.size() - 1), terms_.back().operand);
        p = apply(CalculatorOperation::multiply, base, p);
    }
    input_ = p.toString();
    replaceOnEntry_ = true;
}

// Equals right after an operator reuses the operand still in input_, so 5 + = gives 10. Pressed
// again after a result, it repeats the last step: 5 + 3 = gives 8, and the next = gives 11.
void QuickCalculator::pressEquals()
{
    if (terms_.empty()) {
        if (repeatTerm_) {
            terms_ = {Term{inputValue(), repeatTerm_->operation}};
            input_ = repeatTerm_->operand.toString();
        } else {
            // With neither an operator nor a step to repeat, the first press only marks the number
            // as finished; further presses change nothing.
            if (finished_) return;
            completedExpression_ = shortText(inputValue()) + " =";
            finished_ = true;
            return;
        }
    }
    const Decimal last = inputValue();
    // Set before evaluate(), which may throw, so a failed calculation still shows in full, as in
    // "6 ÷ 0 =".
    completedExpression_ = pendingExpression() + " " + shortText(last) + " =";
    const Decimal result = evaluate(terms_, last);
    // Has to read the last operator before terms_ is cleared.
    repeatTerm_ = Term{last, terms_.back().operation};
    input_ = result.toString();
    terms_.clear();
    finished_ = true;
    waitingForOperand_ = false;
}

void QuickCalculator::pressDelete()
{
    if (finished_) {
        reset();
        return;
    }
    // Makes a percentage editable: after a deletion, the next digit extends what is left instead
    // of replacing it.
    replaceOnEntry_ = false;
    if (waitingForOperand_) {
        // The pending operator is withdrawn; its operand is edited again.
        terms_.pop_back();
        waitingForOperand_ = false;
        return;
    }
    // Deleting the only digit of "-5" would leave a bare minus, which is not a number, so it falls
    // back to "0".
    input_.pop_back();
    if (input_.empty() || input_ == "-") input_ = "0";
}

// Text under 20 characters is exact. Longer values are cut to 15 significant digits, so 1 ÷ 3
// shows as 0.333333333333333, and magnitudes of 1e17 and up or below 1e-10 use scientific
// notation.
std::string QuickCalculator::shortText(const Decimal& value)
{
    const std::string plain = value.toString();
    if (plain.size() < 20) return plain;
    static const Decimal decimalLimit = *Decimal::fromJsonNumberText("1e17");
    static const Decimal smallLimit = *Decimal::fromJsonNumberText("1e-10");
    const Decimal magnitude = value.abs();
    const bool decimalStyle = magnitude < decimalLimit && (value.isZero() || magnitude >= smallLimit);
    using namespace icu::number;
    // The fixed locale gives ASCII digits and a point whatever the user's language; localized()
    // swaps them afterwards.
    static const LocalizedNumberFormatter base = NumberFormatter::withLocale(icu::Locale("en_US_POSIX"))
                                                     .grouping(UNUM_GROUPING_OFF)
                                                     .precision(Precision::minMaxSignificantDigits(1, 15));
    static const LocalizedNumberFormatter scientific = base.notation(Notation::scientific());
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        (decimalStyle ? base : scientific)
            .formatDecimal(icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status)
            .toString(status);
    if (U_FAILURE(status) || text.isEmpty()) return plain;
    return utf8(text);
}

std::string QuickCalculator::localized(std::string_view text, bool persian)
{
    static constexpr std::array<std::string_view, 10> persianDigits = {
        "\u06F0", "\u06F1", "\u06F2", "\u06F3", "\u06F4", "\u06F5", "\u06F6", "\u06F7", "\u06F8", "\u06F9"};
    std::string result;
    result.reserve(text.size() * 2);
    // Going byte by byte is sound in UTF-8: the bytes of operator symbols all lie above ASCII, so
    // they match none of these tests and pass through unchanged.
    for (const char c : text) {
        if (c == '-')
            result += "\u2212";
        else if (persian && c == '.')
            result += "\u066B";
        else if (persian && c >= '0' && c <= '9')
            result += persianDigits[static_cast<std::size_t>(c - '0')];
        else
            result += c;
    }
    return result;
}

std::string QuickCalculator::display(bool persian) const
{
    if (failure_ == Failure::range) return persian ? "خارج از محدوده" : "Out of range";
    if (failure_ == Failure::zeroDivisor) return persian ? "تقسیم بر صفر" : "Cannot divide by zero";
    // Short input is shown as typed, so "0.50" and a trailing point do not vanish while the user
    // is still entering digits.
    const std::string text = input_.size() < 20 || input_.ends_with('.') ? input_ : shortText(inputValue());
    return localized(text, persian);
}

std::string QuickCalculator::expression(bool persian) const
{
    // A finished or failed calculation shows its stored line; otherwise the line is rebuilt from
    // terms_ and leaves out the operand being typed.
    return localized(finished_ || failure_ ? completedExpression_ : pendingExpression(), persian);
}

} // namespace tirak
