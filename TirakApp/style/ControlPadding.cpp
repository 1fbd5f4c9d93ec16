/*
 * Widens buttons and text fields after the base style has measured them, then moves the field's
 * text rectangle inward to match. Both steps use the same frame width and padding, so the room
 * added is the room the text gives up.
 */
#include "TirakApp/style/ControlPadding.h"

#include <QApplication>
#include <QStyleOption>

namespace tirak {

QSize ControlPaddingStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                            const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    const int frame = 2 * pixelMetric(PM_DefaultFrameWidth, option, widget);
    // A label 50 wide with a frame of 1 needs at least 50 + 24 + 2 = 76; a wider platform size
    // stays.
    if (type == CT_PushButton)
        size.setWidth(std::max(size.width(), contents.width() + 2 * buttonPadding + frame));
    else if (type == CT_LineEdit)
        size.setWidth(std::max(size.width(), contents.width() + 2 * fieldPadding + frame));
    return size;
}

QRect ControlPaddingStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    if (element != SE_LineEditContents || !option) return rect;
    // The text keeps clear of the frame on both sides.
    const int inset = pixelMetric(PM_DefaultFrameWidth, option, widget) + fieldPadding;
    rect.setLeft(std::max(rect.left(), option->rect.left() + inset));
    rect.setRight(std::min(rect.right(), option->rect.right() - inset));
    return rect;
}

void applyControlPadding()
{
    // The proxy builds its own base style from the current one's name, and the application then
    // owns the proxy.
    QApplication::setStyle(new ControlPaddingStyle(QApplication::style()->name()));
}

} // namespace tirak
