/*
 * Keeps an amount as typed text and turns it into display strings on demand. Keys, or characters
 * routed through type(), edit input_ and set or clear evaluated_. result() converts only while
 * evaluated_ is set, using the rate passed to that call; no rate or converted value is stored, so
 * a redraw with a newer rate shows a newer result. After calculate(), a digit or point starts a
 * new amount, while deleteLast() goes on editing the old one.
 */
#include "TirakCore/tools/MarketCalculatorModel.h"

#include "TirakCore/portfolio/HoldingAmount.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tirak {

namespace {

constexpr std::string_view dash = "\u2014";

// The value reaches ICU as decimal text, not as a double, so no digits are lost to binary
// rounding. If ICU fails, the ungrouped text is returned.
std::string formatted(const Decimal& value, const icu::number::Precision& precision)
{
    const std::string plain = value.toString();
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(icu::Locale("en_US"))
                                        .precision(precision)
                                        .formatDecimal(icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status)
                                        .toString(status);
    if (U_FAILURE(status) || text.isEmpty()) return plain;
    std::string result;
    return text.toUTF8String(result);
}

// A point still waiting for its fraction is dropped, so "12." reads as 12. Empty or unparsable
// text counts as zero.
Decimal readAmount(std::string_view text)
{
    if (text.ends_with('.')) text.remove_suffix(1);
    if (text.empty()) return Decimal();
    return Decimal::parse(text).value_or(Decimal());
}

bool isWorldOunce(const MarketInstrument& item)
{
    const auto metal = item.asMetal();
    return metal && *metal == MetalAsset::worldOunce;
}

} // namespace

MarketCalculatorModel::MarketCalculatorModel(MarketInstrument item, bool fa) : item_(std::move(item)), fa_(fa) {}

// Must run before a key looks at input_: otherwise a digit typed after a result would be appended
// to the old amount.
void MarketCalculatorModel::startOverIfEvaluated()
{
    if (!evaluated_) return;
    input_ = "0";
    evaluated_ = false;
}

// The limit of 18 counts digits on both sides of the point. A lone "0" is replaced, so 7 gives
// "7", but after "0." it gives "0.7".
void MarketCalculatorModel::pressDigit(int digit)
{
    if (digit < 0 || digit > 9) return;
    startOverIfEvaluated();
    const auto digits = std::count_if(input_.begin(), input_.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits >= 18) return;
    const char character = static_cast<char>('0' + digit);
    if (input_ == "0")
        input_ = std::string(1, character);
    else
        input_ += character;
}

void MarketCalculatorModel::pressDecimalPoint()
{
    startOverIfEvaluated();
    if (input_.find('.') == std::string::npos) input_ += '.';
}

void MarketCalculatorModel::clearAll()
{
    input_ = "0";
    evaluated_ = false;
}

// input_ holds at least one character between calls, which pop_back() needs; removing the last one
// puts "0" back.
void MarketCalculatorModel::deleteLast()
{
    evaluated_ = false;
    input_.pop_back();
    if (input_.empty()) input_ = "0";
}

// The amount was counted in the other row's unit, so it starts again from zero.
void MarketCalculatorModel::swapDirection()
{
    fromToman_ = !fromToman_;
    input_ = "0";
    evaluated_ = false;
}

void MarketCalculatorModel::calculate() { evaluated_ = true; }

// Choosing the unit already set leaves a shown result in place. The choice is not passed to
// convert(), so the caller's rate must already be for the chosen unit.
void MarketCalculatorModel::setPerGram(bool perGram)
{
    if (perGram == perGram_) return;
    perGram_ = perGram;
    evaluated_ = false;
}

bool MarketCalculatorModel::type(char32_t c)
{
    // The numeric value is a double: one half fails the whole-number test and a character worth 12
    // fails the range. A digit refused at the 18-digit limit still counts as handled.
    const double numeric = u_getNumericValue(static_cast<UChar32>(c));
    if (numeric != U_NO_NUMERIC_VALUE && numeric >= 0 && numeric <= 9 && std::floor(numeric) == numeric) {
        pressDigit(static_cast<int>(numeric));
        return true;
    }
    switch (c) {
    case U'.':
    case U'\u066B': pressDecimalPoint(); return true;
    case U'\b':
    case U'\u007F': deleteLast(); return true;
    case U'=':
    case U'\r':
    case U'\n': calculate(); return true;
    case U'\u001B': clearAll(); return true;
    default: return false;
    }
}

bool MarketCalculatorModel::offersGoldUnits() const { return isWorldOunce(item_); }

std::string MarketCalculatorModel::groupedInput() const
{
    const auto point = input_.find('.');
    const std::string_view integer = std::string_view(input_).substr(0, point);
    // Only the integer part is formatted, so "1234.50" becomes "1,234.50" and keeps its last zero.
    std::string text = formatted(readAmount(integer), icu::number::Precision::integer());
    if (point != std::string::npos) text += input_.substr(point);
    return text;
}

std::string MarketCalculatorModel::format(const Decimal& value) const
{
    int digits = 0;
    if (fromToman_) {
        switch (item_.kind()) {
        case MarketInstrument::Kind::metal:
        case MarketInstrument::Kind::listed: digits = 4; break;
        case MarketInstrument::Kind::crypto: digits = 8; break;
        case MarketInstrument::Kind::fiat: {
            const std::string code = item_.id();
            digits = code == "IQD" || code == "OMR" || code == "KWD" ? 3 : 2;
            break;
        }
        }
    } else {
        // Toman amounts from 10 up are rounded to whole toman; smaller ones keep up to two
        // decimals.
        digits = value < Decimal(10) ? 2 : 0;
    }
    static const Decimal ten(10);
    // step is the smallest amount the chosen decimals can show, 0.01 for two. A positive value
    // below it, such as 0.0012345, would round away to little or nothing, so it is shown by
    // significant digits instead.
    Decimal step(1);
    for (int i = 0; i < digits; ++i) step = step / ten;
    if (value > Decimal() && value < step)
        return formatted(value, icu::number::Precision::minMaxSignificantDigits(1, 5));
    return formatted(value, icu::number::Precision::minMaxFraction(0, digits));
}

std::string MarketCalculatorModel::result(const std::optional<MarketConversionRate>& rate) const
{
    if (!evaluated_ || !rate) return std::string(dash);
    // A rate of zero or below converts nothing meaningful.
    if (rate->toman <= Decimal()) return std::string(dash);
    const std::optional<Decimal> converted = rate->convert(readAmount(input_), fromToman_);
    if (!converted) return std::string(dash);
    std::string text = format(*converted);
    if (rate->isEstimate) text = "\u2248 " + text;
    return text;
}

std::string MarketCalculatorModel::unitLabel(bool tomanRow) const
{
    if (tomanRow) return fa_ ? "تومان" : "toman";
    // Only the ounce choice is named here; per gram falls through to the instrument's holding
    // unit.
    if (isWorldOunce(item_) && !perGram_) return fa_ ? "اونس تروا" : "troy oz";
    return HoldingAmount::unit(item_, fa_);
}

std::optional<std::string> MarketCalculatorModel::note(const std::optional<MarketConversionRate>& rate) const
{
    if (!rate) return std::string(fa_ ? "نرخ تبدیل به تومان در دسترس نیست." : "Toman conversion rate unavailable.");
    if (rate->isStale) return std::string(fa_ ? "با آخرین نرخ موجود" : "Using the last available rate");
    return std::nullopt;
}

} // namespace tirak
