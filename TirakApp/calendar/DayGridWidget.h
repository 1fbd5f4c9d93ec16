#pragma once

// The common ground of the two month grids: painted day cells laid out in
// seven columns (right to left in a right-to-left layout), a click selects a
// day, arrow keys step the selection, the pointer's day is tracked. The grid
// takes keyboard focus on a click and draws no focus frame of its own.

#include "TirakApp/calendar/DayMarks.h"

#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace tirak {

class DayGridWidget : public QWidget {
    Q_OBJECT
public:
    explicit DayGridWidget(QWidget* parent = nullptr);

    void setPersian(bool persian);
    bool persian() const { return persian_; }
    // 35 or 42 marked days, row by row from Saturday.
    void setCells(std::vector<DayMarks> cells);
    const std::vector<DayMarks>& cells() const { return cells_; }
    int rows() const { return static_cast<int>(cells_.size() / 7); }
    const std::optional<CivilDay>& hoverDay() const { return hoverDay_; }

    // The cell under a point, and a cell's rectangle (the whole area that takes clicks).
    std::optional<int> cellAt(const QPointF& point) const;
    virtual QRectF cellRect(int index) const = 0;
    // The x of a column (0 = Saturday) in reading order.
    QRectF columnSpan(int column, qreal left, qreal width, qreal spacing) const;
    // Paints the grid into `rect`; the paint event and the benchmark use it.
    virtual void paintGrid(QPainter& painter, const QRectF& rect) const = 0;
    // What assistive technologies read for a day, its label and its value (may
    // be empty); each grid says it its own way.
    virtual std::pair<QString, QString> dayText(const DayMarks& marks, bool persian) const = 0;

Q_SIGNALS:
    void dayActivated(const tirak::CivilDay& day);
    void stepRequested(int days);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool dark() const;

private:
    void describeSelection();
    void setHover(std::optional<CivilDay> day);

    bool persian_ = false;
    std::vector<DayMarks> cells_;
    std::optional<CivilDay> hoverDay_;
};

} // namespace tirak
