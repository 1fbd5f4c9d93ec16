#include "TirakApp/fields/NumberParsing.h"

#include <QList>

#include <unicode/uchar.h>

namespace tirak {

std::optional<int> parseNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // A digit followed by a combining mark is one character to the user but
    // two code points here, and the mark is no digit: refused below.
    const QList<uint> codePoints = trimmed.toUcs4();
    if (codePoints.size() > maximumNumberDigits) return std::nullopt;
    int value = 0;
    for (const uint codePoint : codePoints) {
        const auto c = static_cast<UChar32>(codePoint);
        if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
        const int digit = u_charDigitValue(c);
        if (digit < 0 || digit > 9) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<int> parseNumber(std::string_view utf8)
{
    const QByteArray bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const QString text = QString::fromUtf8(bytes);
    // Broken UTF-8 decodes to U+FFFD, which is no digit.
    return parseNumber(text);
}

} // namespace tirak
