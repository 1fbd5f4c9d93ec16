/*
 * Queues the plug-in's reload requests to this object's thread and answers its questions about
 * time and language. Handlers are looked up when the queued call runs, not when the request is
 * made.
 */
#include "TirakWidgets/host/HostServices.h"

#include <QLocale>

namespace tirak::widgets {

HostServices::HostServices(std::shared_ptr<Clock> clock, QObject* parent) : QObject(parent), clock_(std::move(clock)) {}

void HostServices::setReloadHandlers(std::function<void(const QString&)> kind, std::function<void()> all)
{
    kind_ = std::move(kind);
    all_ = std::move(all);
}

void HostServices::reloadTimelines(const QString& kind)
{
    // The kind is copied, because the caller's string may be gone by then.
    QMetaObject::invokeMethod(this, [this, kind] { if (kind_) kind_(kind); }, Qt::QueuedConnection);
}

void HostServices::reloadAllTimelines()
{
    QMetaObject::invokeMethod(this, [this] { if (all_) all_(); }, Qt::QueuedConnection);
}

WidgetDate HostServices::now() const
{
    return clock_->now();
}

QString HostServices::systemLanguage() const
{
    const QString name = QLocale::system().name();
    // "fa_IR" gives "fa"; a name without an underscore stays whole.
    return name.section(QLatin1Char('_'), 0, 0);
}

} // namespace tirak::widgets
