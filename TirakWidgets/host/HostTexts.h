#pragma once

#include <QLocale>
#include <QString>

namespace tirak::widgets {

// The host's own few texts follow the system's language (the default
// locale, which is the system's unless a test sets another).
inline bool hostIsPersian()
{
    return QLocale().language() == QLocale::Persian;
}

inline QString hostText(const char* english, const QString& persian)
{
    return hostIsPersian() ? persian : QString::fromUtf8(english);
}

// A count in the host's language (Persian digits in Persian).
inline QString hostNumber(int value)
{
    return QLocale().toString(value);
}

} // namespace tirak::widgets
