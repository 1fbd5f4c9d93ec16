/*
 * Draws and measures scroll bars on top of Fusion, and passes other controls on to it. The
 * geometry comes from subControlRect(): hit testing and drawing both ask it for the handle, so
 * what the user grabs follows what is shown. Drawing then narrows that rectangle across the bar,
 * which leaves the full thickness of the bar to the pointer.
 */
#include "TirakApp/style/QuietScrollStyle.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>

namespace tirak {
namespace {

constexpr int extent = 10;
constexpr int inset = 2;
constexpr int thin = 4;
constexpr int minimumHandle = 28;

} // namespace

// The proxy style takes ownership of the Fusion style made here.
QuietScrollStyle::QuietScrollStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int QuietScrollStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_ScrollBarExtent)
        return extent;
    if (metric == PM_ScrollBarSliderMin)
        return minimumHandle;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int QuietScrollStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returned) const
{
    // Transient bars lie over the content and show while scrolling or pointed at.
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

QRect QuietScrollStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                       const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // No arrow buttons: the whole length is the groove.
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect groove = bar->rect;
    const int length = horizontal ? groove.width() : groove.height();
    const int range = bar->maximum - bar->minimum;
    // The handle takes the share of the groove that one page has of the whole content. With a
    // length of 200, a range of 0 to 300 and a page of 100 it is 200 * 100 / 400 = 50. The product
    // is 64-bit so a long document can't overflow it. The lower bound is cut to the length, since
    // std::clamp needs its bounds in order: a groove of 20 gets a handle of 20, not 28. With
    // nothing to scroll the handle fills the groove.
    const int handle = range <= 0 ? length
                                  : std::clamp(int(qint64(length) * bar->pageStep / (range + bar->pageStep)),
                                               std::min(minimumHandle, length), length);
    // Only the length the handle leaves free is travelled: in the example above, position 150 of
    // 300 gives 75 of the free 150, so the parts are 75, 50 and 75 long.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle,
                                              bar->upsideDown);
    const auto span = [&](int from, int size) {
        return horizontal ? QRect(groove.x() + from, groove.y(), size, groove.height())
                          : QRect(groove.x(), groove.y() + from, groove.width(), size);
    };
    QRect result;
    switch (sub) {
    case SC_ScrollBarGroove: result = groove; break;
    case SC_ScrollBarSlider: result = span(start, handle); break;
    case SC_ScrollBarSubPage: result = span(0, start); break;
    case SC_ScrollBarAddPage: result = span(start + handle, length - start - handle); break;
    default: return {};
    }
    // The spans are computed left to right; this mirrors them for a right-to-left horizontal bar.
    // A vertical bar's parts span the full width and stay where they are.
    return visualRect(bar->direction, groove, result);
}

QStyle::SubControl QuietScrollStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                           const QPoint& point, const QWidget* widget) const
{
    if (control != CC_ScrollBar)
        return QProxyStyle::hitTestComplexControl(control, option, point, widget);
    // The three parts cover the groove without overlapping, so SC_None means the point is outside
    // the bar.
    for (const SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
        if (subControlRect(control, option, sub, widget).contains(point))
            return sub;
    }
    return SC_None;
}

void QuietScrollStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // State_On: the bar was just scrolled; hover and press keep it.
    const bool pointed = bar->state & (State_MouseOver | State_Sunken);
    // An idle bar, or one with nothing to scroll, draws nothing and leaves the content under it in
    // view.
    if (!(bar->state & (State_On | State_MouseOver | State_Sunken)) || bar->maximum <= bar->minimum)
        return;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // 10 - 2 * 2 = 6 pixels while hovered or pressed, 4 while only scrolling.
    const int width = pointed ? extent - 2 * inset : thin;
    QRectF handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
    if (horizontal) {
        handle.adjust(inset, 0, -inset, 0);
        handle.setTop(handle.bottom() - inset - width + 1);
        handle.setHeight(width);
    } else {
        handle.adjust(0, inset, 0, -inset);
        // A vertical bar's handle keeps to the outer edge: the left one when reading from right to
        // left.
        const bool leading = bar->direction == Qt::RightToLeft;
        handle = leading ? QRectF(handle.left() + inset, handle.top(), width, handle.height())
                         : QRectF(handle.right() + 1 - inset - width, handle.top(), width, handle.height());
    }
    QColor ink = bar->palette.color(QPalette::WindowText);
    ink.setAlphaF(pointed ? 0.5 : 0.32);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawRoundedRect(handle, width / 2.0, width / 2.0);
    painter->restore();
}

void QuietScrollStyle::polish(QWidget* widget)
{
    if (qobject_cast<QScrollBar*>(widget))
        widget->setAttribute(Qt::WA_Hover);
    QProxyStyle::polish(widget);
}

} // namespace tirak
