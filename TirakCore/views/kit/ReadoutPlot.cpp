/*
 * Gives derived plots their common widget setup, their drawing helpers and one slider-like
 * accessible element. The accessible object keeps no state: names, values and steps are asked of
 * the plot through its virtual methods at each call. A plot changes its inspected point first and
 * then calls selectionMoved, so that listeners reading it back get the new one.
 */
#include "TirakCore/views/kit/ReadoutPlot.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tirak {
namespace {

class PlotAccessible : public QAccessibleWidget {
public:
    explicit PlotAccessible(ReadoutPlot* plot) : QAccessibleWidget(plot, QAccessible::Slider) {}

    ReadoutPlot* plot() const { return static_cast<ReadoutPlot*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        // An empty answer falls through to the widget's own text.
        if (t == QAccessible::Name)
            if (const auto name = plot()->spokenName()) return *name;
        if (t == QAccessible::Value)
            if (const auto value = plot()->spokenValue()) return *value;
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 0; } // its children are ignored

    QStringList actionNames() const override
    {
        if (!plot()->offersSteps()) return {};
        return {increaseAction(), decreaseAction()};
    }
    void doAction(const QString& name) override
    {
        // Asked again here, since the offer may have changed after the names were read.
        if (!plot()->offersSteps()) return;
        if (name == increaseAction()) plot()->step(1);
        if (name == decreaseAction()) plot()->step(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* plotAccessibleFactory(const QString& className, QObject* object)
{
    // Qt tries the class name of the object, then of each base class, so derived plots match here
    // too.
    if (className == QLatin1String("tirak::ReadoutPlot") && object && object->isWidgetType())
        return new PlotAccessible(static_cast<ReadoutPlot*>(object));
    return nullptr;
}

} // namespace

ReadoutPlot::ReadoutPlot(QWidget* parent) : QWidget(parent)
{
    // The static initialiser installs the factory once, however many plots are made.
    static const bool installed = [] {
        QAccessible::installFactory(plotAccessibleFactory);
        return true;
    }();
    (void)installed;
    setLayoutDirection(Qt::LeftToRight);
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void ReadoutPlot::selectionMoved()
{
    update();
    Q_EMIT selectionChanged();
    if (QAccessible::isActive()) {
        // Carries no value; spokenValue supplies the text.
        QAccessibleValueChangeEvent event(this, QVariant());
        QAccessible::updateAccessibility(&event);
    }
}

bool ReadoutPlot::darkPalette() const { return palette().color(QPalette::Window).lightness() < 128; }

void ReadoutPlot::shadeArea(QPainter& painter, const QPainterPath& area, const QColor& color, qreal top,
                                qreal bottom, float topAlpha, float bottomAlpha)
{
    // Beyond top and bottom the gradient holds its end colours.
    QLinearGradient fill(0, top, 0, bottom);
    QColor upper = color;
    upper.setAlphaF(topAlpha);
    QColor lower = color;
    lower.setAlphaF(bottomAlpha);
    fill.setColorAt(0, upper);
    fill.setColorAt(1, lower);
    painter.fillPath(area, fill);
}

void ReadoutPlot::drawGuide(QPainter& painter, qreal x, qreal top, qreal bottom, const QColor& color,
                                Qt::PenCapStyle cap)
{
    QColor guide = color;
    guide.setAlphaF(0.54f);
    painter.setPen(QPen(guide, 1, Qt::SolidLine, cap, Qt::MiterJoin));
    painter.drawLine(QPointF(x, top), QPointF(x, bottom));
}

// Both sizes are diameters: a ring of 10 around a dot of 6 shows a 2-wide band. The painter's pen
// and brush stay changed afterwards.
void ReadoutPlot::drawMarker(QPainter& painter, QPointF centre, qreal diameter, const QColor& color, qreal ring,
                                 const QColor& paper)
{
    painter.setPen(Qt::NoPen);
    if (ring > 0) {
        painter.setBrush(paper);
        painter.drawEllipse(centre, ring / 2, ring / 2);
    }
    painter.setBrush(color);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

} // namespace tirak
