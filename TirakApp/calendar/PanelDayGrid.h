#pragma once

// The panel calendar's compact day grid: one-letter weekday headers and the
// days of the visible month, each with its selection capsule, today's
// outline and a dot for personal items.

#include "TirakApp/calendar/DayGridWidget.h"

namespace tirak {

class PanelDayGrid : public DayGridWidget {
    Q_OBJECT
public:
    explicit PanelDayGrid(QWidget* parent = nullptr);

    static constexpr qreal headerHeight = 16;
    static constexpr qreal cellHeight = 32;
    static constexpr qreal spacing = 2;

    QRectF cellRect(int index) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void paintGrid(QPainter& painter, const QRectF& rect) const override;
    std::pair<QString, QString> dayText(const DayMarks& marks, bool persian) const override;
};

} // namespace tirak
