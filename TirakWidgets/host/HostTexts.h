#pragma once

#include <QLocale>
#include <QString>

class QWidget;

namespace tirak::widgets {

// The host's own texts follow the language chosen in the application (the
// shared "language" preference), as the gallery's texts do; before a choice,
// the system's (the default locale, which a test may set).
bool hostIsPersian();

inline QString hostText(const char* english, const QString& persian)
{
    return hostIsPersian() ? persian : QString::fromUtf8(english);
}

// A count in the host's language (Persian digits in Persian).
inline QString hostNumber(int value)
{
    return hostIsPersian() ? QLocale(QLocale::Persian, QLocale::Iran).toString(value) : QLocale(QLocale::English, QLocale::UnitedStates).toString(value);
}

// A window of the host in its language: right to left with the Persian locale, or left to right.
void followHostLanguage(QWidget& window);

} // namespace tirak::widgets
