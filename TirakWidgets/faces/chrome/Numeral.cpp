/*
 * Formats the value with Qt, then for Persian replaces each ASCII digit in place, so 7 becomes
 * U+06F7.
 */
#include "TirakWidgets/faces/chrome/Numeral.h"

namespace tirak::widgets::face {

QString numeral(std::int64_t value, bool persian)
{
    QString text = QString::number(static_cast<qlonglong>(value));
    if (!persian) return text;
    for (QChar& c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) c = QChar(0x06F0 + (c.unicode() - '0'));
    return text;
}

} // namespace tirak::widgets::face
