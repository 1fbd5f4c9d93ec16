#include "TirakWidgets/faces/chrome/FaceContext.h"

#include "TirakCore/views/kit/TirakColors.h"

namespace tirak::widgets::face {

// A face's texts stand on paper, a theme scene, a price picture or a plate
// over them, never on the plain panel the application's inks are made for:
// in the dark scheme its secondary inks are lighter so they keep 4.5:1 on
// what the scene lifts, and its primary is full white to stay above them.
QColor FaceContext::primary() const { return dark ? QColor(Qt::white) : TirakColors::ink(false); }
QColor FaceContext::secondary() const { return dark ? QColor(0xC6, 0xCD, 0xD8) : TirakColors::muted(false); }
QColor FaceContext::jade() const { return TirakColors::jade(dark); }
QColor FaceContext::widgetMuted() const { return TirakColors::resolve(TirakPalette::adaptive(0x2A3336, 0xD0D7E2), dark); }
QColor FaceContext::holidayInk() const { return TirakColors::holiday(dark); }
QColor FaceContext::selectedFill() const { return TirakColors::selectedFill(dark); }

QColor FaceContext::separator() const
{
    return dark ? QColor::fromRgbF(1, 1, 1, 0.18f) : QColor::fromRgbF(0, 0, 0, 0.14f);
}

QColor FaceContext::cardPlate() const
{
    if (!dark && fullColor()) return QColor::fromRgbF(0.80f, 0.85f, 0.82f, 0.86f);
    return dark ? QColor::fromRgbF(1, 1, 1, 0.055f) : QColor::fromRgbF(0, 0, 0, 0.055f);
}

QFont FaceContext::font(qreal size, int weight) const { return TirakFonts::font(size, weight, persian); }

QFont FaceContext::font(tirak::TextStyle style, int weight) const
{
    QFont base = TirakFonts::font(style, persian);
    if (weight < 0) return base;
    return TirakFonts::font(TirakFonts::pixelSize(style), weight, persian);
}

} // namespace tirak::widgets::face
