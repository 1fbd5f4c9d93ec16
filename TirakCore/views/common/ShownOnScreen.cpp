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

bool ShownOnScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || told_ || watched != widget_ || !widget_->isVisible()) return false;
    const QWindow* window = widget_->window()->windowHandle();
    if (!window || !window->isExposed()) return false;
    told_ = true;
    // After the paint: what it starts may change the widget.
    QMetaObject::invokeMethod(
        this, [this] { shown_(); }, Qt::QueuedConnection);
    return false;
}

} // namespace tirak
