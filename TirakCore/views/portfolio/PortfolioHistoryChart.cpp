/*
 * Draws daily values as shaded line runs, or a centred placeholder when there is nothing to plot,
 * and lets the mouse or keyboard pick a day. setData derives runs_ and range_ from the points, and
 * range_ then decides which of the two faces is painted and whether the chart takes focus and
 * steps. Mouse and key handlers end in setSelection, which keeps the one shared selection_ and
 * reports real changes through selectionMoved. Painting and hit testing both take their
 * coordinates from plot(), built from the current size on each call.
 */
#include "TirakCore/views/portfolio/PortfolioHistoryChart.h"

#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tirak {

namespace {

using namespace PortfolioHistoryPlot;

QPointF qt(Point point) { return {point.x, point.y}; }

} // namespace

PortfolioHistoryChart::PortfolioHistoryChart(QWidget* parent) : ReadoutPlot(parent)
{
    setObjectName(QStringLiteral("portfolio.chart"));
    setFixedHeight(86);
}

// The order matters: runs_ needs the new points and currency, range_ needs the runs, and the focus
// policy and accessible name need the range. Without a range the chart refuses focus and is
// announced by its placeholder.
void PortfolioHistoryChart::setData(std::vector<PortfolioPoint> points, PortfolioCurrency currency, bool fa,
                                    bool loading)
{
    points_ = std::move(points);
    currency_ = currency;
    fa_ = fa;
    loading_ = loading;
    runs_ = runs(points_, currency_);
    range_ = points_.empty() ? std::nullopt : valueRange(runs_);
    setFocusPolicy(range_ ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(range_ ? accessibleLabel() : placeholderText());
    update();
}

QString PortfolioHistoryChart::placeholderText() const
{
    if (loading_) return fa_ ? QStringLiteral("در حال دریافت تاریخچه…") : QStringLiteral("Loading price history…");
    return fa_ ? QStringLiteral("تاریخچهٔ روزانه در دسترس نیست.") : QStringLiteral("Daily history unavailable.");
}

QString PortfolioHistoryChart::accessibleLabel() const
{
    return fa_ ? QStringLiteral("نمودار ارزش روزانهٔ سبد") : QStringLiteral("Daily portfolio value chart");
}

std::optional<QString> PortfolioHistoryChart::spokenName() const
{
    return hasGraph() ? accessibleLabel() : placeholderText();
}

std::optional<QString> PortfolioHistoryChart::spokenValue() const
{
    return hasGraph() ? std::optional(spokenSelection()) : std::nullopt;
}

QString PortfolioHistoryChart::spokenSelection() const
{
    return QString::fromStdString(PortfolioHistoryPlot::spokenSelection(points_, currency_, fa_, selection_));
}

// An empty history gets a default axis and a missing range becomes 0 to 1, so the geometry can be
// asked for at any time.
Plot PortfolioHistoryChart::plot() const
{
    return Plot{double(width()), double(height()), points_.empty() ? TimeAxis{} : timeAxis(points_),
                range_.value_or(Range{0, 1})};
}

void PortfolioHistoryChart::setSelection(std::optional<Date> selection)
{
    if (selection == selection_) return;
    selection_ = selection;
    selectionMoved();
}

void PortfolioHistoryChart::step(int direction)
{
    if (!range_) return;
    setSelection(stepped(points_, selection_, direction));
}

// Snaps to the nearest stored day, so a hover selects a date from points_ rather than the raw
// position. A location that maps to no date clears the selection.
void PortfolioHistoryChart::inspect(QPointF location)
{
    if (!range_) return;
    const auto target = plot().date({location.x(), location.y()});
    if (!target) {
        setSelection(std::nullopt);
        return;
    }
    const auto index = nearest(points_, *target);
    setSelection(index ? std::optional<Date>(points_[*index].date) : std::nullopt);
}

void PortfolioHistoryChart::mouseMoveEvent(QMouseEvent* event) { inspect(event->position()); }
void PortfolioHistoryChart::mousePressEvent(QMouseEvent* event) { inspect(event->position()); }
void PortfolioHistoryChart::leaveEvent(QEvent*) { setSelection(std::nullopt); }
void PortfolioHistoryChart::hideEvent(QHideEvent*) { setSelection(std::nullopt); }

// Arrows are consumed only while a graph is shown and Escape only while a day is selected.
// Otherwise the base class ignores the key and it travels on to the parent, where Escape can still
// close a dialog.
void PortfolioHistoryChart::keyPressEvent(QKeyEvent* event)
{
    if (range_ && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left)) {
        step(event->key() == Qt::Key_Right ? 1 : -1);
        return;
    }
    if (event->key() == Qt::Key_Escape && selection_) {
        setSelection(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PortfolioHistoryChart::paintPlaceholder(QPainter& painter, bool dark)
{
    const QFont font = TirakFonts::font(TextStyle::caption, fa_);
    const QString text = placeholderText();
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text);
    // The spinner is 12 wide with a gap of 7. With text 101 wide in a chart of 280, total is 120
    // and x is 80: left to right the arc sits at 80 and the text at 99, right to left the text
    // sits at 80 and the arc at 188.
    const qreal indicator = loading_ ? 12 + 7 : 0;
    const qreal total = indicator + textWidth;
    qreal x = (width() - total) / 2;
    const qreal centreY = height() / 2.0;
    // The row reads in the card's language: the indicator leads.
    const bool rtl = fa_;
    if (loading_) {
        const qreal ix = rtl ? x + textWidth + 7 : x;
        QPen pen(TirakColors::muted(dark), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Angles are in sixteenths of a degree: from twelve o'clock, 270 degrees clockwise,
        // leaving the upper left quarter open.
        painter.drawArc(QRectF(ix, centreY - 6, 12, 12), 90 * 16, -270 * 16);
        if (!rtl) x += indicator;
    }
    painter.setFont(font);
    painter.setPen(TirakColors::muted(dark));
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

void PortfolioHistoryChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = darkPalette();
    if (!range_) {
        paintPlaceholder(painter, dark);
        return;
    }
    const Plot geometry = plot();
    const QColor jade = TirakColors::jade(dark);

    QPen line(jade, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    line.setMiterLimit(10);
    // points_ cannot be empty here, because setData leaves range_ unset for an empty history.
    const Date latest = points_.back().date;
    auto dot = [&](const Sample& sample, qreal diameter, qreal ring = 0) {
        drawMarker(painter, qt(geometry.position(sample)), diameter, jade, ring, TirakColors::paper(dark));
    };
    for (const Run& run : runs_) {
        // A line needs two days; a run of one day is drawn as a dot so that it stays visible. The
        // area is the line's path carried down to the bottom edge and closed, and it is painted
        // first so the line lies on top.
        if (run.size() >= 2) {
            QPainterPath path(qt(geometry.position(run.front())));
            for (std::size_t i = 1; i < run.size(); ++i) path.lineTo(qt(geometry.position(run[i])));
            QPainterPath area = path;
            area.lineTo(geometry.position(run.back()).x, geometry.bottom());
            area.lineTo(geometry.position(run.front()).x, geometry.bottom());
            area.closeSubpath();
            area.setFillRule(Qt::WindingFill);
            shadeArea(painter, area, jade, geometry.top(), geometry.bottom(), 0.26f, 0.012f);
            painter.strokePath(path, line);
            if (run.back().date == latest) dot(run.back(), 5);
        } else {
            dot(run.front(), 5);
        }
    }
    // The rule marks the selected day even when no run has a sample for it; the marker needs that
    // sample.
    if (selection_) {
        drawGuide(painter, geometry.x(*selection_), geometry.top(), geometry.bottom(), jade, Qt::SquareCap);
        if (const auto sample = selectedSample(runs_, selection_))
            dot(*sample, 5.2, 9);
    }
}

} // namespace tirak
