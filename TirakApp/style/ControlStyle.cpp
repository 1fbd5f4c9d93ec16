#include "TirakApp/style/ControlStyle.h"

#include "TirakApp/style/QuietScrollStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace tirak {

// --- Padding ---------------------------------------------------------------

QSize ControlStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                     const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    const int frame = 2 * pixelMetric(PM_DefaultFrameWidth, option, widget);
    if (type == CT_PushButton)
        size.setWidth(std::max(size.width(), contents.width() + 2 * buttonPadding + frame));
    else if (type == CT_LineEdit)
        size.setWidth(std::max(size.width(), contents.width() + 2 * fieldPadding + frame));
    return size;
}

QRect ControlStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    QRect rect = QProxyStyle::subElementRect(element, option, widget);
    if (element != SE_LineEditContents || !option) return rect;
    // The text keeps clear of the frame on both sides.
    const int inset = pixelMetric(PM_DefaultFrameWidth, option, widget) + fieldPadding;
    rect.setLeft(std::max(rect.left(), option->rect.left() + inset));
    rect.setRight(std::min(rect.right(), option->rect.right() - inset));
    return rect;
}

// --- Indicators ------------------------------------------------------------

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!option || (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)) return;
    QColor edge = option->palette.color(QPalette::Text);
    edge.setAlphaF(option->state & State_Enabled ? 0.75 : 0.4);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(box);
    else
        painter->drawRoundedRect(box, 2, 2);
    painter->restore();
}

int ControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_EtchDisabledText || hint == SH_DitherDisabledText) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void applyControlStyle()
{
    if (qobject_cast<ControlStyle*>(QApplication::style())) return;
    QApplication::setStyle(new ControlStyle(new QuietScrollStyle));
}

} // namespace tirak
