/*
 * Gives a button its glass look through a style sheet, with colours worked out once at the call. A
 * later change of appearance needs another call, which replaces the sheet.
 */
#include "TirakApp/style/GlassButton.h"

#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QAbstractButton>

namespace tirak {

void lomarinDesktopGlassButton(QAbstractButton* button, ControlSize size)
{
    const bool dark = SurfaceLook::current().dark;
    QColor fill = TirakColors::card(dark);
    fill.setAlphaF(dark ? 0.55 : 0.75);
    QColor border = TirakColors::line(dark);
    border.setAlphaF(0.45);
    QColor pressed = TirakColors::jade(dark);
    pressed.setAlphaF(0.18);
    const int padding = size == ControlSize::large ? 7 : 4;
    button->setMinimumHeight(size == ControlSize::large ? 32 : 24);
    // Style sheets read eight hex digits with alpha first, which is what HexArgb writes. Each arg
    // call fills the lowest numbers left, so the order must follow the placeholders: fill and
    // border, padding, then ink, hover edge and pressed fill.
    button->setStyleSheet(QStringLiteral("QAbstractButton { background: %1; border: 1px solid %2; border-radius: 8px;"
                                         " padding: %3px 14px; color: %4; }"
                                         "QAbstractButton:hover { border-color: %5; }"
                                         "QAbstractButton:pressed { background: %6; }")
                              .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb))
                              .arg(padding)
                              .arg(TirakColors::ink(dark).name(QColor::HexArgb),
                                   TirakColors::jade(dark).name(QColor::HexRgb), pressed.name(QColor::HexArgb)));
    button->setCursor(Qt::PointingHandCursor);
}

} // namespace tirak
