/*
 * Colours a label by writing its ink, looked up for the current light or dark look, into its own
 * palette.
 */
#include "TirakApp/board/BoardLabel.h"

#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QEvent>

namespace tirak {

QColor boardInkColor(BoardInk ink, bool dark)
{
    switch (ink) {
    case BoardInk::ink: return TirakColors::ink(dark);
    case BoardInk::muted: return TirakColors::muted(dark);
    case BoardInk::jade: return TirakColors::jade(dark);
    case BoardInk::holiday: return TirakColors::holiday(dark);
    }
    // Reached only by a value outside the enumeration.
    return TirakColors::ink(dark);
}

BoardLabel::BoardLabel(const QString& text, const QFont& font, BoardInk ink, QWidget* parent)
    : QLabel(parent), ink_(ink)
{
    // Without this, QLabel guesses the format and could render text that looks like markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    restyle();
}

void BoardLabel::setInk(BoardInk ink)
{
    ink_ = ink;
    restyle();
}

void BoardLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QLabel::changeEvent(event);
}

void BoardLabel::restyle()
{
    const QColor color = boardInkColor(ink_, SurfaceLook::current().dark);
    QPalette palette = this->palette();
    // setPalette itself sends a PaletteChange, which comes back here through changeEvent; an equal
    // colour ends that round.
    if (palette.color(QPalette::WindowText) != color) {
        palette.setColor(QPalette::WindowText, color);
        setPalette(palette);
    }
}

} // namespace tirak
