#include "TirakWidgets/host/HostStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>

namespace tirak::widgets {

HostStyle::HostStyle(const QString& base) : QProxyStyle(base) {}

void HostStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButtonLabel || !button || button->icon.isNull() || button->text.isEmpty()
        || painter->layoutDirection() == Qt::LeftToRight) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The label mirrors its icon and text itself, from the button's direction,
    // then aligns the text with flags that a right-to-left painter mirrors a
    // second time: the text went to the button's far edge, away from its icon.
    // Drawn by a left-to-right painter, the text keeps the button's direction
    // in an isolate.
    QStyleOptionButton label = *button;
    if (button->direction == Qt::RightToLeft) label.text = QChar(0x2067) + button->text + QChar(0x2069);
    painter->save();
    painter->setLayoutDirection(Qt::LeftToRight);
    QProxyStyle::drawControl(element, &label, painter, widget);
    painter->restore();
}

void useHostStyle()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (qobject_cast<HostStyle*>(QApplication::style())) return;
    // The same style by name (the platform's, or one chosen with -style).
    QApplication::setStyle(new HostStyle(QApplication::style()->name()));
}

} // namespace tirak::widgets
