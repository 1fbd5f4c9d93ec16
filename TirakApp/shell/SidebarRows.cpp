/*
 * Paints a sidebar row in two passes: first its own rounded fill and keyboard ring, then the base
 * delegate's icon and label over them with the matching state flags cleared. Colours are picked at
 * paint time from the current SurfaceLook, so a repaint follows a change of appearance and nothing
 * is stored here.
 */
#include "TirakApp/shell/SidebarRows.h"

#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace tirak {

QColor SidebarRowDelegate::selectionFill(bool dark)
{
    // The dark selected fill is as dark as the sidebar's navy; the bright jade shows on it.
    QColor fill = dark ? TirakColors::jade(true) : TirakColors::selectedFill(false);
    fill.setAlphaF(dark ? 0.24 : 0.22);
    return fill;
}

void SidebarRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool dark = SurfaceLook::current().dark;
    // Half a pixel in on each side: a 200 x 30 row at 0,0 becomes 199 x 29 at 0.5,0.5, which keeps
    // the ring's stroke almost wholly inside the row.
    const QRectF row = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = index.flags() & Qt::ItemIsEnabled;
    const bool keyboardFocus = option.widget && option.widget->window()->testAttribute(Qt::WA_KeyboardFocusChange)
        && (option.state & QStyle::State_HasFocus);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(row, cornerRadius, cornerRadius);
    // Selection wins over hover, so the current row does not change under the pointer.
    if (option.state & QStyle::State_Selected)
        painter->fillPath(shape, selectionFill(dark));
    else if (enabled && (option.state & QStyle::State_MouseOver))
        painter->fillPath(shape, dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 12));
    if (keyboardFocus) {
        painter->setPen(QPen(TirakColors::jade(dark), 1.5));
        painter->drawPath(shape);
    }
    painter->restore();

    // The label and icon as usual, without the style's own highlight and ring.
    QStyleOptionViewItem plain = option;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    QStyledItemDelegate::paint(painter, plain, index);
}

} // namespace tirak
