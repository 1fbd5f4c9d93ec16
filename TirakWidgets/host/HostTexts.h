#pragma once

#include "TirakCore/platform/Preferences.h"

#include <QLocale>
#include <QObject>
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

// The whole host in its language's direction: every window, popup, menu and
// painter starts from the application's (a painter does not take its
// widget's, so a menu set right to left alone still draws its texts left to
// right).
void applyHostDirection();

// Applies the host's direction now, and again whenever the stored language
// changes while it lives; puts the host's style in place. On the GUI thread.
class HostDirection : public QObject {
public:
    explicit HostDirection(QObject* parent = nullptr);
    ~HostDirection() override;

private:
    Preferences::SubscriptionToken watch_ = 0;
};

// A window of the host in its language's locale (Persian or English).
void followHostLocale(QWidget& window);

} // namespace tirak::widgets
