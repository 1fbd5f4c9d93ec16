#pragma once

// Paper laid under the texts and controls that stand on a price card's
// picture: whatever the picture shows there (a chart line, a banknote's
// code), they keep the contrast they have on the plain card, while the
// picture still shows between them.

#include <QColor>
#include <QRectF>

#include <vector>

class QImage;
class QLabel;
class QPainter;
class QWidget;

namespace tirak {

struct BackdropScrim {
    // How far the paper reaches beyond what it backs.
    static constexpr qreal margin = 5;
    // The card's colour, nearly opaque.
    static QColor paper(bool dark);

    // One rounded patch of `paper` around each area (in the painter's
    // coordinates), merged where patches meet.
    static void paint(QPainter& painter, const std::vector<QRectF>& areas, const QColor& paper);

    // Where a one-line label draws its text, in `ancestor`'s coordinates;
    // empty when the label is hidden or blank.
    static QRectF textArea(const QLabel& label, const QWidget& ancestor);
    // Where a widget stands, in `ancestor`'s coordinates; empty when hidden.
    static QRectF widgetArea(const QWidget& widget, const QWidget& ancestor);

    // Whether `ink` keeps `least` contrast everywhere in `area` (logical
    // pixels) over the picture `layer` (`ratio` device pixels a logical one)
    // laid on `base`.
    static bool reads(const QImage& layer, qreal ratio, const QColor& base, const QRectF& area, const QColor& ink,
                      double least = 4.5);
};

} // namespace tirak
