#include "TirakWidgets/faces/chrome/FaceContext.h"

#include "TirakCore/views/kit/TirakColors.h"

namespace tirak::widgets::face {

QColor FaceContext::primary() const { return TirakColors::ink(dark); }
QColor FaceContext::secondary() const { return TirakColors::muted(dark); }
QColor FaceContext::jade() const { return TirakColors::jade(dark); }
QColor FaceContext::widgetMuted() const { return TirakColors::resolve(TirakPalette::adaptive(0x343F42, 0xBCC5D4), dark); }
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
