/*
 * Reads a typed quantity into an exact Decimal or the reason it was refused, and names the unit an
 * instrument is counted in. The text is first reduced to Latin digits, "." and ",", then split at
 * the point and at the group separators, and finally rebuilt as one canonical string for Decimal.
 * Each stage relies on the one before it, and the first check to fail decides which error the
 * caller sees. The wording of the errors sits in a table that both the message and the stream
 * output index by the error's value.
 */
#include "TirakCore/portfolio/HoldingAmount.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <ostream>
#include <vector>

namespace tirak {

namespace {

// The stream operator prints the name, and the message takes one of the two sentences. The index
// is not checked, so a new error value needs its row at the same position.
struct ErrorText {
    std::string_view name;
    std::string_view english;
    std::string_view persian;
};

// Indexed by HoldingAmountError::Value.
constexpr ErrorText errorTexts[] = {
    {"invalidNumber", "Enter a nonnegative amount, such as 2.5.", "یک مقدار نامنفی وارد کنید، مثلاً ۲٫۵."},
    {"wholeCoins", "Enter a whole number of coins.", "تعداد سکه باید عدد صحیح باشد."},
    {"precision", "This amount exceeds the available precision.", "این مقدار با این دقت قابل ذخیره نیست."},
};

constexpr UChar32 arabicDecimalSeparator = 0x066B;
constexpr UChar32 arabicThousandsSeparator = 0x066C;

// White space and line breaks: the separator categories, the ASCII controls
// from tab to carriage return, and the next-line control.
bool isSpaceOrLineBreak(UChar32 c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Decodes UTF-8 and stops at the first ill-formed sequence, for which U8_NEXT yields a negative
// value. An empty result is ambiguous by itself: only the flag tells bad bytes from empty text.
std::vector<UChar32> codePoints(std::string_view text, bool& valid)
{
    std::vector<UChar32> result;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    valid = true;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            valid = false;
            return {};
        }
        result.push_back(c);
    }
    return result;
}

// The typed text with its separators reduced to "." and "," and every
// decimal digit of any script written as a Latin one; none on anything else.
std::optional<std::string> normalised(std::string_view text)
{
    bool valid = false;
    const std::vector<UChar32> scalars = codePoints(text, valid);
    if (!valid) return std::nullopt;

    // Only the two ends are trimmed. A space between digits, as in "1 000", reaches the loop below
    // and refuses the text.
    std::size_t first = 0;
    std::size_t last = scalars.size();
    while (first < last && isSpaceOrLineBreak(scalars[first])) ++first;
    while (last > first && isSpaceOrLineBreak(scalars[last - 1])) --last;

    std::string result;
    result.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        const UChar32 c = scalars[i];
        if (c == '.' || c == arabicDecimalSeparator) {
            result.push_back('.');
        } else if (c == ',' || c == arabicThousandsSeparator) {
            result.push_back(',');
        } else if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
            // The digit value is independent of the script: "۲" (U+06F2) gives 2 and is stored as
            // "2".
            const std::int32_t digit = u_charDigitValue(c);
            if (digit < 0 || digit > 9) return std::nullopt;
            result.push_back(static_cast<char>('0' + digit));
        } else {
            // Signs, letters and exponents all end here, which is what keeps a parsed amount from
            // being negative.
            return std::nullopt;
        }
    }
    return result;
}

// Returns one piece more than there are separators and keeps empty ones, so "1,,2" gives "1", ""
// and "2" and the empty text gives one empty piece. The pieces are views into the text, which must
// outlive them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Gold by weight is not a coin and may have a fraction; instruments that are not metals fail the
// first test.
bool isGoldCoin(const MarketInstrument& item)
{
    const auto metal = item.asMetal();
    return metal
        && (*metal == MetalAsset::emami || *metal == MetalAsset::halfCoin || *metal == MetalAsset::quarterCoin);
}

} // namespace

std::string_view HoldingAmountError::message(bool persian) const
{
    return persian ? errorTexts[value_].persian : errorTexts[value_].english;
}

std::ostream& operator<<(std::ostream& out, HoldingAmountError error) { return out << errorTexts[error].name; }

namespace HoldingAmount {

HoldingAmountResult parse(std::string_view text, const MarketInstrument& item)
{
    const auto plain = normalised(text);
    if (!plain) return HoldingAmountError::invalidNumber;

    const std::vector<std::string_view> pieces = split(*plain, '.');
    // One point gives two pieces, so "1.2.3" fails here. ".5" and "5." go on, while a lone "."
    // fails the digit test on the next line.
    if (pieces.size() > 2) return HoldingAmountError::invalidNumber;
    if (plain->find_first_of("0123456789") == std::string::npos) return HoldingAmountError::invalidNumber;

    const std::vector<std::string_view> groups = split(pieces[0], ',');
    // Grouping is optional but must be regular once a comma appears: "1,234,567" passes, while
    // "12,34" fails on its last group and ",123" on its empty first one.
    if (groups.size() > 1) {
        if (groups[0].empty() || groups[0].size() > 3) return HoldingAmountError::invalidNumber;
        for (std::size_t i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3) return HoldingAmountError::invalidNumber;
    }
    std::string integer;
    for (std::string_view group : groups) integer.append(group);
    // With nothing but zeros the search finds no position and the erase clears the string, hence
    // the "0" put back below. "007" becomes "7", and both "000" and the empty integer part of ".5"
    // become "0".
    integer.erase(0, integer.find_first_not_of('0'));
    if (integer.empty()) integer = "0";

    std::string_view fraction = pieces.size() == 2 ? pieces[1] : std::string_view();
    if (fraction.find(',') != std::string_view::npos) return HoldingAmountError::invalidNumber;
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);

    // Tested after the trailing zeros are gone, so "2.0" counts as two whole coins and "2.5" is
    // refused.
    if (isGoldCoin(item) && !fraction.empty()) return HoldingAmountError::wholeCoins;

    std::string canonical = integer;
    if (!fraction.empty()) {
        canonical.push_back('.');
        canonical.append(fraction);
    }
    // Decimal refuses what it cannot hold exactly; the read-back catches any
    // other change of digits.
    const auto amount = Decimal::parse(canonical);
    // The read-back compares text, not values, so it depends on the zeros stripped above: "02.50"
    // must already be "2.5" here.
    if (!amount || !amount->isFinite() || amount->toString() != canonical) return HoldingAmountError::precision;
    return *amount;
}

std::string text(const Decimal& amount) { return amount.toString(); }

std::string unit(const MarketInstrument& item, bool persian)
{
    // Currency and crypto codes are the same in both languages. The world ounce is counted in
    // grams, like 18-karat gold, not in ounces.
    switch (item.kind()) {
    case MarketInstrument::Kind::fiat: return std::string(item.asFiat()->rawValue());
    case MarketInstrument::Kind::crypto: return std::string(item.asCrypto()->rawValue());
    case MarketInstrument::Kind::metal:
        switch (*item.asMetal()) {
        case MetalAsset::gold18k:
        case MetalAsset::worldOunce: return persian ? "گرم" : "g";
        case MetalAsset::emami:
        case MetalAsset::halfCoin:
        case MetalAsset::quarterCoin: return persian ? "عدد" : "coins";
        }
        break;
    case MarketInstrument::Kind::listed: return std::string(item.asListed()->unit.quantityName(persian));
    }
    return {};
}

} // namespace HoldingAmount

} // namespace tirak
