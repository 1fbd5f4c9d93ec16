#include "TirakCore/views/common/ShownOnScreen.h"

#include <QEvent>
#include <QMetaObject>
#include <QWindow>

namespace tirak {

ShownOnScreen::ShownOnScreen(QWidget* widget, std::function<void()> shown)
    : QObject(widget), widget_(widget), shown_(std::move(shown))
{
    widget->installEventFilter(this);
}

void ShownOnScreen::rearm(std::function<void()> shown)
{
    shown_ = std::move(shown);
    told_ = false;
}

bool ShownOnScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || told_ || !shown_ || watched != widget_ || !widget_->isVisible())
        return false;
    const QWindow* window = widget_->window()->windowHandle();
    if (!window || !window->isExposed()) return false;
    told_ = true;
    // After the paint, since what it starts may change the widget; it tells
    // what this paint showed, whatever the widget shows by then.
    QMetaObject::invokeMethod(
        this, [shown = shown_] { shown(); }, Qt::QueuedConnection);
    return false;
}

} // namespace tirak
