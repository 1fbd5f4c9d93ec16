#pragma once

// Paper laid under the rows that stand on a price card's picture: whatever
// the picture shows there (a chart line, a banknote's code), they keep the
// contrast they have on the plain card. One band across the card, fading in
// above the first row, so the picture thins out towards the rows instead of
// showing between patches of paper.

#include <QColor>
#include <QRectF>

#include <vector>

class QLabel;
class QPainter;
class QWidget;

namespace tirak {

struct BackdropScrim {
    // How far above the first row the paper is already full.
    static constexpr qreal margin = 3;
    // How far above that it fades in from nothing.
    static constexpr qreal fade = 12;
    // The card's colour, nearly opaque.
    static QColor paper(bool dark);

    // `paper` across `width` from just above the highest of `areas` (in the
    // painter's coordinates) down to `bottom`.
    static void paint(QPainter& painter, const std::vector<QRectF>& areas, qreal width, qreal bottom,
                      const QColor& paper);

    // Where a one-line label draws its text, in `ancestor`'s coordinates;
    // empty when the label is hidden or blank.
    static QRectF textArea(const QLabel& label, const QWidget& ancestor);
    // Where a widget stands, in `ancestor`'s coordinates; empty when hidden.
    static QRectF widgetArea(const QWidget& widget, const QWidget& ancestor);
};

} // namespace tirak
