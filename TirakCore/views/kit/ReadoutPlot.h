#pragma once

// What the price history's plot and the portfolio's chart share: time runs
// left (oldest) to right (newest) in both languages, the pointer inspects the
// point under it, and assistive technologies meet one adjustable element whose
// value is the inspected point and whose increase and decrease step through
// the points. Each plot keeps its own points, keys and painting.

#include <QWidget>

#include <optional>

class QPainter;
class QPainterPath;

namespace tirak {

class ReadoutPlot : public QWidget {
    Q_OBJECT
public:
    // One point to the right (+1) or left (−1), as the arrow keys and the accessibility actions do.
    virtual void step(int direction) = 0;
    // What assistive technologies read; none: what any widget says.
    virtual std::optional<QString> spokenName() const = 0;
    virtual std::optional<QString> spokenValue() const = 0;
    // Whether increase and decrease are offered.
    virtual bool offersSteps() const = 0;

Q_SIGNALS:
    void selectionChanged();

protected:
    explicit ReadoutPlot(QWidget* parent);

    // Repaints and tells the listeners and assistive technologies that the inspected point moved.
    void selectionMoved();
    bool darkPalette() const;

    // The area under a line, `color` fading from `topAlpha` at `top` to `bottomAlpha` at `bottom`.
    static void shadeArea(QPainter& painter, const QPainterPath& area, const QColor& color, qreal top, qreal bottom,
                          float topAlpha, float bottomAlpha);
    // The inspected point's rule, from `top` down to `bottom` at `x`.
    static void drawGuide(QPainter& painter, qreal x, qreal top, qreal bottom, const QColor& color,
                          Qt::PenCapStyle cap);
    // A dot of `diameter` in `color`, on a disc of `ring` in `paper` when `ring` is above zero.
    static void drawMarker(QPainter& painter, QPointF centre, qreal diameter, const QColor& color, qreal ring = 0,
                           const QColor& paper = {});
};

} // namespace tirak
