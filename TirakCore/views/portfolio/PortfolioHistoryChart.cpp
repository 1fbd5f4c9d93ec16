#include "TirakCore/views/portfolio/PortfolioHistoryChart.h"

#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tirak {

namespace {

using namespace PortfolioHistoryPlot;

bool darkPalette(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

// The chart as one adjustable element: its label, the inspected day as its
// value, and increase/decrease to step through the days.
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(PortfolioHistoryChart* chart) : QAccessibleWidget(chart, QAccessible::Slider) {}

    PortfolioHistoryChart* chart() const { return static_cast<PortfolioHistoryChart*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (chart()->hasGraph()) {
            if (t == QAccessible::Name) return chart()->accessibleLabel();
            if (t == QAccessible::Value) return chart()->spokenSelection();
        } else if (t == QAccessible::Name) {
            return chart()->placeholderText();
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 0; }

    QStringList actionNames() const override
    {
        if (!chart()->hasGraph()) return {};
        return {increaseAction(), decreaseAction()};
    }
    void doAction(const QString& name) override
    {
        if (!chart()->hasGraph()) return;
        if (name == increaseAction()) chart()->step(1);
        if (name == decreaseAction()) chart()->step(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* chartAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("tirak::PortfolioHistoryChart") && object && object->isWidgetType())
        return new ChartAccessible(static_cast<PortfolioHistoryChart*>(object));
    return nullptr;
}

QPointF qt(Point point) { return {point.x, point.y}; }

} // namespace

PortfolioHistoryChart::PortfolioHistoryChart(QWidget* parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("portfolio.chart"));
    // Time runs left to right in both languages.
    setLayoutDirection(Qt::LeftToRight);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(86);
    setFocusPolicy(Qt::NoFocus);
}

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

QString PortfolioHistoryChart::spokenSelection() const
{
    return QString::fromStdString(PortfolioHistoryPlot::spokenSelection(points_, currency_, fa_, selection_));
}

Plot PortfolioHistoryChart::plot() const
{
    return Plot{double(width()), double(height()), points_.empty() ? TimeAxis{} : timeAxis(points_),
                range_.value_or(Range{0, 1})};
}

void PortfolioHistoryChart::setSelection(std::optional<Date> selection)
{
    if (selection == selection_) return;
    selection_ = selection;
    update();
    Q_EMIT selectionChanged();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, QVariant());
        QAccessible::updateAccessibility(&event);
    }
}

void PortfolioHistoryChart::step(int direction)
{
    if (!range_) return;
    setSelection(stepped(points_, selection_, direction));
}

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
    const bool dark = darkPalette(*this);
    if (!range_) {
        paintPlaceholder(painter, dark);
        return;
    }
    const Plot geometry = plot();
    const QColor jade = TirakColors::jade(dark);
    QColor top = jade;
    top.setAlphaF(0.26f);
    QColor bottom = jade;
    bottom.setAlphaF(0.012f);
    QLinearGradient shade(0, geometry.top(), 0, geometry.bottom());
    shade.setColorAt(0, top);
    shade.setColorAt(1, bottom);

    QPen line(jade, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    line.setMiterLimit(10);
    const Date latest = points_.back().date;
    auto dot = [&](const Sample& sample, qreal diameter, const QColor& color) {
        const QPointF centre = qt(geometry.position(sample));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(centre, diameter / 2, diameter / 2);
    };
    for (const Run& run : runs_) {
        if (run.size() >= 2) {
            QPainterPath path(qt(geometry.position(run.front())));
            for (std::size_t i = 1; i < run.size(); ++i) path.lineTo(qt(geometry.position(run[i])));
            QPainterPath area = path;
            area.lineTo(geometry.position(run.back()).x, geometry.bottom());
            area.lineTo(geometry.position(run.front()).x, geometry.bottom());
            area.closeSubpath();
            area.setFillRule(Qt::WindingFill);
            painter.fillPath(area, shade);
            painter.strokePath(path, line);
            if (run.back().date == latest) dot(run.back(), 5, jade);
        } else {
            dot(run.front(), 5, jade);
        }
    }
    if (selection_) {
        QColor rule = jade;
        rule.setAlphaF(0.54f);
        const qreal x = geometry.x(*selection_);
        painter.setPen(QPen(rule, 1));
        painter.drawLine(QPointF(x, geometry.top()), QPointF(x, geometry.bottom()));
        if (const auto sample = selectedSample(runs_, selection_)) {
            dot(*sample, 9, TirakColors::paper(dark));
            dot(*sample, 5.2, jade);
        }
    }
}

} // namespace tirak
