#include "TirakWidgets/host/HostTexts.h"

#include "TirakCore/storage/SharedSpace.h"
#include "TirakWidgets/host/HostStyle.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>

namespace tirak::widgets {

bool hostIsPersian()
{
    const auto chosen = SharedSpace::defaults().string("language");
    if (chosen == "fa") return true;
    if (chosen == "en") return false;
    return QLocale().language() == QLocale::Persian;
}

void applyHostDirection()
{
    QGuiApplication::setLayoutDirection(hostIsPersian() ? Qt::RightToLeft : Qt::LeftToRight);
}

HostDirection::HostDirection(QObject* parent) : QObject(parent)
{
    // Under a right-to-left application the platform's style draws push
    // buttons' texts away from their icons.
    useHostStyle();
    applyHostDirection();
    watch_ = SharedSpace::defaults().subscribe([this](const std::vector<std::string>& keys) {
        // Called on the preferences' watcher thread when another program wrote.
        if (std::find(keys.begin(), keys.end(), "language") != keys.end())
            QMetaObject::invokeMethod(this, [] { applyHostDirection(); }, Qt::QueuedConnection);
    });
}

HostDirection::~HostDirection() { SharedSpace::defaults().unsubscribe(watch_); }

void followHostLocale(QWidget& window)
{
    window.setLocale(hostIsPersian() ? QLocale(QLocale::Persian, QLocale::Iran) : QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace tirak::widgets
