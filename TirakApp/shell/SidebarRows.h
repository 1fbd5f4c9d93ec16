#pragma once

// How the main window's sidebar draws a row: the current page on a rounded
// fill that stands out in both appearances, a faint fill under the pointer,
// and a focus ring only while the keyboard moves focus (a click already
// shows where it went; the platform style's ring covers only the label and
// looks like a second, misplaced selection).

#include <QStyledItemDelegate>

namespace tirak {

class SidebarRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 7;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The fill behind the current page's row.
    static QColor selectionFill(bool dark);
};

} // namespace tirak
