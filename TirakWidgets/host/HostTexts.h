#pragma once

#include <QLocale>
#include <QString>

namespace tirak::widgets {

// The host's own few texts follow the system's language.
inline bool hostIsPersian()
{
    return QLocale::system().language() == QLocale::Persian;
}

inline QString hostText(const char* english, const QString& persian)
{
    return hostIsPersian() ? persian : QString::fromUtf8(english);
}

} // namespace tirak::widgets
