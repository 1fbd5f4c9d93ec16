/*
 * Writes integers as decimal text and can swap their digits for Persian ones.
 */
#include "TirakApp/style/Digits.h"

namespace tirak {

QString persianDigits(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        // Keeps the offset from zero: '7' becomes U+06F7.
        if (c >= u'0' && c <= u'9')
            c = QChar(char16_t(0x06F0 + (c.unicode() - u'0')));
    }
    return out;
}

QString digits(std::int64_t value, bool fa)
{
    const QString text = QString::number(qlonglong(value));
    return fa ? persianDigits(text) : text;
}

} // namespace tirak
