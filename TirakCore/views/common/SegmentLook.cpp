/*
 * Builds the style sheet that makes a widget and the buttons inside it look like one segmented
 * control. The small colour functions choose by the dark flag; apply combines them, and runs again
 * with the new flag through the callback it gives to AppColorScheme::followPalette.
 */
#include "TirakCore/views/common/SegmentLook.h"

#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QWidget>

namespace tirak {

QColor SegmentLook::groove(bool dark) { return dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 18); }

QColor SegmentLook::text(bool dark) { return TirakColors::ink(dark); }

QColor SegmentLook::selectedFill(bool dark) { return TirakColors::jade(dark); }

QColor SegmentLook::selectedText(bool dark)
{
    // The dark accent is bright: it takes the dark paper's colour, the light one white.
    return dark ? TirakColors::paper(true) : QColor(Qt::white);
}

void SegmentLook::apply(QWidget* track, bool dark)
{
    QColor hover = text(dark);
    hover.setAlphaF(0.08);
    QColor disabled = TirakColors::muted(dark);
    // Scales the alpha the muted colour already has, so 1.0 would become 0.7.
    disabled.setAlphaF(disabled.alphaF() * 0.7);
    // Lets a plain QWidget paint the background its style sheet gives it.
    track->setAttribute(Qt::WA_StyledBackground);
    // The sheet's colours are fixed: a live switch of appearance writes it again.
    if (!track->property("segmentGroove").toBool())
        AppColorScheme::followPalette(track, [track](bool now) { apply(track, now); });
    // The property serves twice: the selector below matches on it, and a repeated apply sees it
    // and does not register a second callback. It is set before the sheet so that the selector
    // already matches when the sheet is applied.
    track->setProperty("segmentGroove", true);
    track->setStyleSheet(
        QStringLiteral("QWidget[segmentGroove=\"true\"] { background: %1; border-radius: 8px; }"
                       "QAbstractButton { background: transparent; color: %2; border: none; border-radius: 6px;"
                       " margin: 2px; padding: 3px 10px; }"
                       "QAbstractButton:hover:!checked { background: %3; }"
                       "QAbstractButton:checked { background: %4; color: %5; }"
                       "QAbstractButton:disabled { color: %6; }")
            .arg(groove(dark).name(QColor::HexArgb), text(dark).name(QColor::HexArgb), hover.name(QColor::HexArgb),
                 selectedFill(dark).name(QColor::HexRgb), selectedText(dark).name(QColor::HexRgb),
                 disabled.name(QColor::HexArgb)));
}

} // namespace tirak
