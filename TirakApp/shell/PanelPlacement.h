#pragma once

// Where the status panel goes: under the tray icon, centred on it and kept
// inside the screen's usable area; above it when the tray sits at the bottom;
// beside it when the tray is a side bar. All in global, y-down coordinates.

#include <QRect>
#include <QSize>

#include <optional>
#include <span>

namespace tirak {

struct ScreenArea {
    QRect geometry;  // the whole screen
    QRect available; // without the desktop's bars
};

// The panel's frame for an anchor (the tray icon's rectangle, or a 1 x 1
// rectangle at the pointer), the usable area of its screen and the size the
// panel asks for. The result never leaves `visible` and is at least 1 high.
QRect targetFrame(const QRect& anchor, const QRect& visible, QSize size);

// The screen holding the anchor's centre; else the one nearest to it; none
// when there are no screens.
std::optional<ScreenArea> screenFor(const QRect& anchor, std::span<const ScreenArea> screens);

} // namespace tirak
