/*
 * Turns decimal amounts into display texts for prices, toman values, percentages and signed
 * changes, and wraps them for right-to-left lines. The formatting functions choose a scale and a
 * number of fraction digits, then pass through number(), which does the rounding and grouping. The
 * amount functions at the end work on finished texts instead: they split off a known unit suffix
 * and isolate the number. Their suffix list therefore has to match the words that toman() and
 * fullToman() write.
 */
#include "TirakCore/market/MarketFormat.h"

#include <unicode/numberformatter.h>

#include <array>
#include <string>

namespace tirak::MarketFormat {

namespace {

constexpr std::string_view leftToRightIsolate = "\u2066";
constexpr std::string_view popDirectionalIsolate = "\u2069";
// Used for signed amounts only; number() keeps the ASCII hyphen for a negative value.
constexpr std::string_view minusSign = "\u2212";
constexpr std::string_view rightToLeftMark = "\u200F";

icu::number::LocalizedNumberFormatter makeNumberFormat(int maximumFractionDigits)
{
    return icu::number::NumberFormatter::withLocale(icu::Locale("en_US_POSIX"))
        .grouping(UNUM_GROUPING_THOUSANDS)
        .precision(icu::number::Precision::minMaxFraction(0, maximumFractionDigits))
        .roundingMode(UNUM_ROUND_HALFUP);
}

// Formatters are immutable and safe to share between threads once built.
const std::array<icu::number::LocalizedNumberFormatter, 13>& numberFormats()
{
    // The index is the maximum number of fraction digits, 0 to 12, which covers every count
    // significantFractionDigits can return.
    static const auto formats = [] {
        std::array<icu::number::LocalizedNumberFormatter, 13> built;
        for (int digits = 0; digits < 13; ++digits) built[digits] = makeNumberFormat(digits);
        return built;
    }();
    return formats;
}

std::string isolated(const std::string& text)
{
    return std::string(leftToRightIsolate) + text + std::string(popDirectionalIsolate);
}

// 10 to the power −digits: the smallest step a text with `digits` fraction digits shows.
Decimal smallestStep(int digits)
{
    // For 2 digits the text is "1e-2", so the step is 0.01; for 0 digits it is "1e0", so the step
    // is 1. The result is dereferenced unchecked, which relies on the parser accepting this form.
    return *Decimal::fromJsonNumberText("1e" + std::to_string(-digits));
}

// The fraction digits a small amount needs: 2 from 1 up, one more per leading
// zero below 1, at most 12.
int significantFractionDigits(const Decimal& amount)
{
    int count = 2;
    Decimal magnitude = amount.abs();
    // For 0.05 the magnitude goes to 0.5 and then 5 while the count goes from 2 to 4, leaving room
    // for two significant digits. Zero skips the loop and keeps 2; the count limit ends it for
    // tiny values.
    while (magnitude > Decimal(0) && magnitude < Decimal(1) && count <= 11) {
        magnitude *= Decimal(10);
        ++count;
    }
    return count;
}

std::string_view tomanWord(bool persian) { return persian ? "تومان" : "toman"; }

} // namespace

std::string number(const Decimal& amount, int digits)
{
    const std::string plain = amount.toString();
    UErrorCode status = U_ZERO_ERROR;
    const auto format = [&](const icu::number::LocalizedNumberFormatter& formatter) {
        // ICU receives the decimal as text, so no digits are lost through a double.
        return formatter.formatDecimal(icu::StringPiece(plain.data(), static_cast<int32_t>(plain.size())), status)
            .toString(status);
    };
    // A count outside the shared table gets a formatter built for this call alone.
    const icu::UnicodeString text =
        digits >= 0 && digits <= 12 ? format(numberFormats()[digits]) : format(makeNumberFormat(digits));
    // If ICU fails, the caller still gets the amount, ungrouped and unrounded.
    if (U_FAILURE(status) || text.isEmpty()) return plain;
    std::string result;
    return text.toUTF8String(result);
}

Decimal roundedTomanPrice(const Decimal& amount)
{
    const Decimal magnitude = amount.abs();
    if (magnitude < Decimal(1000)) return amount;
    // The step is picked before rounding, so 999,950 uses 100: 9,999.5 rounds to 10,000 and gives
    // 1,000,000.
    const Decimal step = magnitude < Decimal(1'000'000) ? Decimal(100) : Decimal(100'000);
    return (amount / step).rounded(0, Rounding::plain) * step;
}

std::string fullToman(const Decimal& amount, bool persian)
{
    // Only positive amounts below 10 keep a fraction: 0.05 stays 0.05, while 12.7 is written as
    // 13.
    const int digits = amount > Decimal(0) && amount < Decimal(10) ? significantFractionDigits(amount) : 0;
    return number(amount, digits) + " " + std::string(tomanWord(persian));
}

std::string toman(const Decimal& amount, bool persian)
{
    const Decimal magnitude = amount.abs();
    if (magnitude < Decimal(1'000'000)) return fullToman(amount, persian);

    const std::string billion = persian ? " میلیارد" : " billion";
    Decimal value;
    std::string suffix;
    int digits = 0;
    if (magnitude < Decimal(1'000'000'000)) {
        // Rounding happens before the suffix is chosen, because it can carry the value into the
        // next scale.
        value = (amount / Decimal(1'000'000)).rounded(1, Rounding::plain);
        digits = 1;
        // 999.96 million rounds to 1000.0: write it as one billion, never "1000M".
        if (value.abs() == Decimal(1000)) {
            value = value / Decimal(1000);
            suffix = billion;
        } else {
            // Persian names its scale in words, as the billion does; "M" would
            // also land on the wrong side of the toman word in a Persian line.
            suffix = persian ? " میلیون" : "M";
        }
    } else {
        value = (amount / Decimal(1'000'000'000)).rounded(3, Rounding::plain);
        suffix = billion;
        digits = 3;
    }
    return number(value, digits) + suffix + " " + std::string(tomanWord(persian));
}

int digits(const Decimal& price, CryptoAsset asset)
{
    switch (asset) {
    case CryptoAsset::btc:
    case CryptoAsset::eth:
    case CryptoAsset::usdt:
    case CryptoAsset::bnb: return 0;
    case CryptoAsset::usdc:
    case CryptoAsset::dai: return 4;
    case CryptoAsset::trx: return 3;
    // A price of 0.0123 needs two steps to reach 1.23 and so gets 4 digits, while 250.7 gets none
    // and shows as 251.
    default: return price >= Decimal(100) ? 0 : significantFractionDigits(price);
    }
}

std::string price(const Decimal& price, CryptoAsset asset, bool persian)
{
    // Tether is the coins' dollar, so its own price is in toman.
    if (asset == CryptoAsset::usdt) return toman(roundedTomanPrice(price), persian);

    const int shown = digits(price, asset);
    const Decimal step = smallestStep(shown);
    // Without this branch a tiny price would round to zero or up to a whole step. At 3 digits,
    // 0.0004 is below 0.001 and reads "< $0.001"; an exact zero still reads "$0".
    if (price > Decimal(0) && price < step) {
        const std::string text = "< $" + number(step, shown);
        return persian ? isolated(text) : text;
    }
    return "$" + number(price, shown);
}

std::string percent(const Decimal& value, bool persian)
{
    const Decimal zero;
    const std::string arrow = value > zero ? "↑" : value < zero ? "↓" : "→";
    const Decimal hundredth = smallestStep(2);
    // A change of 0.004 reads "<0.01%", so the arrow never stands beside a bare zero unless the
    // value is exactly zero.
    const std::string magnitude =
        value == zero || value.abs() >= hundredth ? number(value.abs(), 2) : "<" + number(hundredth, 2);
    const std::string text = arrow + " " + magnitude + "%";
    return persian ? isolated(text) : text;
}

std::string signedAmount(const Decimal& amount, int digits)
{
    const Decimal zero;
    const Decimal step = smallestStep(digits);
    if (amount == zero || amount.abs() >= step) {
        const std::string sign = amount > zero ? "+" : amount < zero ? std::string(minusSign) : "";
        return sign + number(amount.abs(), digits);
    }
    // A tiny negative amount lies between minus one step and zero, hence the ">" before the
    // negative step.
    return (amount > zero ? "<" : ">" + std::string(minusSign)) + number(step, digits);
}

AmountParts amountParts(std::string_view text)
{
    // Longer suffixes first: the Persian billion and million end with the toman word too.
    static constexpr std::array<std::string_view, 7> unitSuffixes{
        " میلیارد تومان", " میلیون تومان", " billion toman", " تومان", " toman", " واحد", " pts",
    };
    // The first match wins. In "12.3M toman" only " toman" matches, so the "M" stays with the
    // number.
    for (std::string_view suffix : unitSuffixes)
        if (text.ends_with(suffix))
            return {std::string(text.substr(0, text.size() - suffix.size())), std::string(suffix)};
    return {std::string(text), {}};
}

std::string isolatedAmount(std::string_view text)
{
    const AmountParts parts = amountParts(text);
    return isolated(parts.number) + parts.unit;
}

std::string readingAmount(std::string_view text, bool persian)
{
    // An empty text stays empty instead of becoming a string of invisible marks.
    if (!persian || text.empty()) return std::string(text);
    return std::string(rightToLeftMark) + isolatedAmount(text);
}

std::string readingAmount(std::string_view number, std::string_view unit, bool persian)
{
    const std::string spaced = unit.empty() ? std::string() : " " + std::string(unit);
    if (!persian) return std::string(number) + spaced;
    return std::string(rightToLeftMark) + isolated(std::string(number)) + spaced;
}

} // namespace tirak::MarketFormat
