/*
 * Draws a price line and turns pointer moves and arrow keys into a selected point. The readout
 * given to setReadout supplies the points, texts and line colour; layoutPositions caches the
 * points as pixel positions for the present size, and paintEvent hands that cache to paintLine.
 * Pointer and key handlers all go through setSelection, while painting and speech ask
 * displayedIndex, so both tell of the same point. The readout is borrowed: its owner must replace
 * it or pass null before it goes away.
 */
#include "TirakCore/views/history/HistoryPlotView.h"

#include "TirakCore/views/kit/TirakColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tirak {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

} // namespace

HistoryPlotView::HistoryPlotView(QWidget* parent) : ReadoutPlot(parent)
{
    setObjectName(QStringLiteral("price.history.chart"));
    setMinimumHeight(fullHeight);
    setMaximumHeight(fullHeight);
}

std::optional<QString> HistoryPlotView::spokenName() const
{
    return readout_ ? std::optional(qt(readout_->accessibilityLabel())) : std::nullopt;
}

std::optional<QString> HistoryPlotView::spokenValue() const
{
    return readout_ ? std::optional(qt(readout_->accessibilityValue(displayedIndex()))) : std::nullopt;
}

// Keeps only the pointer. The signal goes out even when nothing was selected before, because the
// same index can read differently in the new readout; by then the positions and the selection
// already belong to the new one.
void HistoryPlotView::setReadout(const HistoryReadout* readout)
{
    readout_ = readout;
    selection_.reset();
    dragging_ = false;
    // Keyboard reading needs more than one point.
    setFocusPolicy(readout && readout->allowsFocus() ? Qt::StrongFocus : Qt::NoFocus);
    if (readout) setAccessibleName(qt(readout->accessibilityLabel()));
    layoutPositions();
    update();
    Q_EMIT selectionChanged();
}

void HistoryPlotView::setSelection(std::optional<std::size_t> selection)
{
    if (selection == selection_) return;
    selection_ = selection;
    selectionMoved();
}

// The 0 without a readout is only a filler, not a point that can be read.
std::size_t HistoryPlotView::displayedIndex() const { return readout_ ? readout_->displayedIndex(selection_) : 0; }

// Counts from the displayed point, so the first key press without a selection moves on from the
// point already being read.
void HistoryPlotView::step(int direction)
{
    if (!readout_) return;
    setSelection(readout_->stepped(displayedIndex(), direction));
}

void HistoryPlotView::layoutPositions()
{
    positions_ = readout_ ? readout_->positions(width(), height()) : std::vector<HistoryReadout::Position>{};
}

void HistoryPlotView::resizeEvent(QResizeEvent* event)
{
    layoutPositions();
    QWidget::resizeEvent(event);
}

void HistoryPlotView::selectNearest(double x)
{
    if (!readout_) return;
    setSelection(readout_->nearestIndex(x, width()));
}

void HistoryPlotView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    // setFocus works whatever the focus policy says, so the policy is checked first; otherwise a
    // click would focus a plot that has too few points for the keys.
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    selectNearest(event->position().x());
}

void HistoryPlotView::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging and hovering both read the point under the pointer.
    selectNearest(event->position().x());
}

void HistoryPlotView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    setSelection(std::nullopt);
}

void HistoryPlotView::leaveEvent(QEvent* event)
{
    // During a drag the reading stays when the pointer leaves the plot; the button's release
    // clears it.
    if (!dragging_) setSelection(std::nullopt);
    QWidget::leaveEvent(event);
}

void HistoryPlotView::keyPressEvent(QKeyEvent* event)
{
    if (readout_ && readout_->allowsFocus()) {
        if (event->key() == Qt::Key_Left) return step(-1);
        if (event->key() == Qt::Key_Right) return step(1);
    }
    QWidget::keyPressEvent(event);
}

// The positions are relative to the top left of `rect`, must be laid out for its size and must run
// in order of x. As y grows downwards, a larger y is a lower point.
void HistoryPlotView::paintLine(QPainter& painter, const QRectF& rect,
                                const std::vector<HistoryReadout::Position>& positions,
                                std::optional<std::size_t> selected, const QColor& color, const QColor& paper)
{
    if (positions.empty()) return;
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = rect.width();
    const qreal height = rect.height();
    // Without a selection the marker sits on the last point, and an index past the end is pulled
    // back to it.
    const std::size_t marker = std::min(selected.value_or(positions.size() - 1), positions.size() - 1);

    // A single point is drawn as a flat line across the plot.
    QPolygonF line;
    if (positions.size() == 1) {
        line << QPointF(0, positions[0].y) << QPointF(width, positions[0].y);
    } else if (positions.size() > 2 * static_cast<std::size_t>(std::max<qreal>(width, 1))) {
        // More points than pixel columns can show (five years in a narrow
        // plot): each column keeps its lowest and highest point, in order,
        // and the ends of the line stay exact.
        line.reserve(static_cast<qsizetype>(width * 2 + 4));
        std::size_t i = 0;
        while (i < positions.size()) {
            // Points whose x has the same whole part share a column: 41.2 and 41.9 both fall into
            // column 41.
            const double column = std::floor(positions[i].x);
            std::size_t low = i, high = i, last = i;
            for (std::size_t j = i; j < positions.size() && std::floor(positions[j].x) == column; ++j) {
                if (positions[j].y > positions[low].y) low = j;
                if (positions[j].y < positions[high].y) high = j;
                last = j;
            }
            const bool ends = i == 0 || last + 1 == positions.size();
            // The four indices never decrease. For points 10 to 14 with the lowest at 13 and the
            // highest at 11 they are 11, 11, 13, 13, which draws 11 and 13; if that column began
            // the line they would be 10, 11, 13, 14.
            std::size_t kept[] = {ends ? i : std::min(low, high), std::min(low, high), std::max(low, high),
                                  ends ? last : std::max(low, high)};
            // Starts at an index no point has, so the first kept point is not taken for a repeat.
            std::size_t previous = positions.size();
            for (const std::size_t k : kept) {
                if (k == previous) continue;
                line << QPointF(positions[k].x, positions[k].y);
                previous = k;
            }
            i = last + 1;
        }
    } else {
        line.reserve(static_cast<qsizetype>(positions.size()));
        for (const auto& position : positions) line << QPointF(position.x, position.y);
    }

    // The fill follows the line, drops to the bottom edge below its last point, runs back to below
    // its first point and closes there.
    QPainterPath area;
    area.addPolygon(line);
    area.lineTo(line.last().x(), height);
    area.lineTo(line.first().x(), height);
    area.closeSubpath();
    shadeArea(painter, area, color, 0, height, 0.24f, 0);

    painter.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line);

    const auto& point = positions[marker];
    if (selected)
        drawGuide(painter, point.x, 3, height, color, Qt::FlatCap);
    // The marker never sits closer than 5 points to either side.
    const qreal x = std::min(std::max(width - 5, 5.0), std::max(point.x, 5.0));
    // Only the marker is shifted, the guide stays at the true x: in a plot 320 wide, a point at x
    // 320 has its marker at 315.
    drawMarker(painter, QPointF(x, point.y), 6, color, selected ? 10 : 0, paper);
    painter.restore();
}

void HistoryPlotView::paintEvent(QPaintEvent*)
{
    if (!readout_) return;
    QPainter painter(this);
    const bool dark = darkPalette();
    const QColor color = TirakColors::resolve(readout_->lineColor(), dark);
    paintLine(painter, QRectF(rect()), positions_, selection_ ? std::optional(displayedIndex()) : std::nullopt, color,
              TirakColors::paper(dark));
}

} // namespace tirak
