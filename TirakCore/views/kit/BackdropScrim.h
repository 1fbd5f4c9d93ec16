#pragma once

// Paper laid under the texts and controls that stand on a price card's
// picture: whatever the picture shows there (a chart line, a banknote's
// code), they keep the contrast they have on the plain card. Either a patch
// around each text, the picture still showing between them, or one band
// across a detail card's reading rows, fading in above the first, so the
// picture thins out towards the rows.

#include <QColor>
#include <QRectF>

#include <vector>

class QImage;
class QLabel;
class QPainter;
class QWidget;

namespace tirak {

struct BackdropScrim {
    // How far a patch reaches beyond what it backs.
    static constexpr qreal margin = 5;
    // How far above the first row a band is already full, and how far above
    // that it fades in from nothing.
    static constexpr qreal bandMargin = 3;
    static constexpr qreal bandFade = 12;
    // The card's colour, nearly opaque.
    static QColor paper(bool dark);

    // One rounded patch of `paper` around each area (in the painter's
    // coordinates), merged where patches meet.
    static void paint(QPainter& painter, const std::vector<QRectF>& areas, const QColor& paper);
    // `paper` across `width` from just above the highest of `areas` (in the
    // painter's coordinates) down to `bottom`.
    static void paintBand(QPainter& painter, const std::vector<QRectF>& areas, qreal width, qreal bottom,
                          const QColor& paper);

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
