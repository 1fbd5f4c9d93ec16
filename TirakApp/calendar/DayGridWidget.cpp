/*
 * Turns mouse and keyboard input on a month grid into signals, while subclasses supply the cell
 * rectangles, the painting and the spoken text. The grid doesn't move the selection itself: it
 * emits dayActivated() or stepRequested(), and a new selection arrives through setCells(), which
 * also renews the accessible description. The hovered day is the one state the grid changes on its
 * own.
 */
#include "TirakApp/calendar/DayGridWidget.h"

#include "TirakApp/calendar/CalendarKeys.h"
#include "TirakCore/views/kit/AppColorScheme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tirak {

DayGridWidget::DayGridWidget(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and the hovered day
    // wouldn't follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DayGridWidget::setPersian(bool persian)
{
    if (persian_ == persian)
        return;
    persian_ = persian;
    describeSelection();
    update();
}

void DayGridWidget::setCells(std::vector<DayMarks> cells)
{
    // Going from 35 to 42 cells adds a row, and the vertical policy is fixed, so the layout has to
    // ask for the size again.
    const bool rowsChanged = cells.size() != cells_.size();
    cells_ = std::move(cells);
    if (rowsChanged)
        updateGeometry();
    describeSelection();
    update();
}

std::optional<int> DayGridWidget::cellAt(const QPointF& point) const
{
    // Uses the same rectangles as the subclass defines for clicks; a point in a gap between cells
    // gives none.
    for (int index = 0; index < static_cast<int>(cells_.size()); ++index)
        if (cellRect(index).contains(point))
            return index;
    return std::nullopt;
}

QRectF DayGridWidget::columnSpan(int column, qreal left, qreal width, qreal spacing) const
{
    // Seven cells share the width left by six gaps: 374 wide with a spacing of 4 gives cells of
    // 50. Right to left, column 0 becomes visual 6 and starts 324 from the left. The y and the
    // height stay 0, as only the horizontal span is worked out here.
    const qreal cellWidth = (width - 6 * spacing) / 7;
    const int visual = isRightToLeft() ? 6 - column : column;
    return {left + visual * (cellWidth + spacing), 0, cellWidth, 0};
}

bool DayGridWidget::dark() const { return AppColorScheme::isDark(); }

void DayGridWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGrid(painter, rect());
}

// Calls dayText(), which is pure virtual here, so it must not be called from this class's
// constructor.
void DayGridWidget::describeSelection()
{
    const bool fa = persian();
    setAccessibleName(QString::fromUtf8(fa ? "تقویم ماه" : "Month calendar"));
    for (const DayMarks& marks : cells()) {
        if (marks.selected) {
            const auto [label, value] = dayText(marks, fa);
            setAccessibleDescription(value.isEmpty() ? label : label + QStringLiteral(" (") + value + QLatin1Char(')'));
            return;
        }
    }
    setAccessibleDescription({});
}

void DayGridWidget::keyPressEvent(QKeyEvent* event)
{
    std::optional<ArrowKey> key;
    switch (event->key()) {
    case Qt::Key_Left:
        key = ArrowKey::left;
        break;
    case Qt::Key_Right:
        key = ArrowKey::right;
        break;
    case Qt::Key_Up:
        key = ArrowKey::up;
        break;
    case Qt::Key_Down:
        key = ArrowKey::down;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // There may be no step for a key, but the event is accepted either way, so an arrow key
    // doesn't go on to a parent widget such as a scroll area.
    if (const auto step = arrowStep(*key, persian_))
        Q_EMIT stepRequested(*step);
    event->accept();
}

void DayGridWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (const auto index = cellAt(event->position()))
        Q_EMIT dayActivated(cells_[static_cast<std::size_t>(*index)].day);
    event->accept();
}

void DayGridWidget::mouseMoveEvent(QMouseEvent* event)
{
    const auto index = cellAt(event->position());
    setHover(index ? std::optional(cells_[static_cast<std::size_t>(*index)].day) : std::nullopt);
    QWidget::mouseMoveEvent(event);
}

void DayGridWidget::leaveEvent(QEvent* event)
{
    // No move event comes once the pointer is outside, so without this the last day would stay
    // hovered.
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void DayGridWidget::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void DayGridWidget::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void DayGridWidget::setHover(std::optional<CivilDay> day)
{
    // Moves within one cell end here and cause no repaint.
    if (hoverDay_ == day)
        return;
    hoverDay_ = day;
    update();
}

} // namespace tirak
