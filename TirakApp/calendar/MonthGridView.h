#pragma once

// The calendar page's month table: a weekday header and one row per week,
// each day with its number, its background (selection, today's ring, the
// pointer) and its marker dots (holiday, occasion, personal items).

#include "TirakApp/calendar/DayGridWidget.h"

namespace tirak {

class MonthGridView : public DayGridWidget {
    Q_OBJECT
public:
    explicit MonthGridView(QWidget* parent = nullptr);

    void setWeekHeight(qreal height);
    qreal weekHeight() const { return weekHeight_; }

    static constexpr qreal headerHeight = 28; // 11 px labels, 7 above and below

    QRectF cellRect(int index) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void paintGrid(QPainter& painter, const QRectF& rect) const override;
    std::pair<QString, QString> dayText(const DayMarks& marks, bool persian) const override;

private:
    qreal weekHeight_ = 55;
};

} // namespace tirak
