#include "TirakApp/entry/ApplicationLook.h"

#include <QGuiApplication>
#include <QIcon>

// The icon is compiled into this static library; its initialiser must be asked for by name.
static void initialiseIconResource()
{
    Q_INIT_RESOURCE(ApplicationIcon);
}

namespace tirak {

void applyApplicationDirection(bool fa)
{
    QGuiApplication::setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
}

void applyApplicationName(bool fa)
{
    QGuiApplication::setApplicationDisplayName(fa ? QStringLiteral("لومارین!") : QStringLiteral("Lomarin!"));
}

void applyApplicationIcon()
{
    // The installed theme icon when there is one; the built-in copy otherwise
    // (a build that was never installed).
    initialiseIconResource();
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("lomarin"), QIcon(QStringLiteral(":/lomarin.svg"))));
}

} // namespace tirak
