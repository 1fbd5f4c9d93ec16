#include "TirakApp/style/QuietFocus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPalette>
#include <QWidget>

namespace tirak {

void QuietFocus::install(QWidget* widget)
{
    widget->installEventFilter(new QuietFocus(widget));
}

bool QuietFocus::changesNothing(const QWidget& widget, const QEvent& event)
{
    const bool focus = event.type() == QEvent::FocusIn || event.type() == QEvent::FocusOut;
    const bool activation = event.type() == QEvent::WindowActivate || event.type() == QEvent::WindowDeactivate;
    if (focus && static_cast<const QFocusEvent&>(event).reason() != Qt::ActiveWindowFocusReason)
        return false;
    if (!focus && !activation)
        return false;
    // After a Tab the focus ring shows, and its coming and going must be drawn.
    if (widget.window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return false;
    // An item view repaints on (de)activation, for colours that would change with it.
    if (activation) {
        const QPalette& palette = widget.palette();
        return qobject_cast<const QAbstractItemView*>(&widget) &&
               palette.isEqual(QPalette::Active, QPalette::Inactive);
    }
    // A button let go of by the focus is released by its own handler.
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        return !button->isDown();
    // A view without a current item takes its first one on focus.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(&widget))
        return view->currentIndex().isValid();
    return false;
}

bool QuietFocus::eventFilter(QObject* watched, QEvent* event)
{
    const auto* widget = qobject_cast<QWidget*>(watched);
    return widget && watched == parent() && changesNothing(*widget, *event);
}

} // namespace tirak
