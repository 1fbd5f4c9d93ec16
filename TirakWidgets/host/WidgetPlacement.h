#pragma once

// Where a widget window goes on the screens there are: a saved position the
// user can still reach is kept; one left outside every screen (a screen
// unplugged, a file from another machine) moves onto the nearest screen.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace tirak::widgets {

// The part of a widget that must show on some screen for the user to grab it.
inline constexpr int reachableMargin = 48;
// Between new widgets, and between them and the screen's edges.
inline constexpr int widgetGap = 16;
inline constexpr int screenMargin = 40;

// `screens` are the screens' available areas; with none, the position is kept.
QPoint placeOnScreens(QPoint saved, QSize size, const std::vector<QRect>& screens);

// Where a new widget of `size` goes in `area` (a screen's available area):
// the first place, row by row from the top, whose rectangle with a gap
// around it overlaps none of `widgets`; while no such place is left, one step
// below and beside the last widget, still inside the area.
QPoint freePosition(QSize size, const std::vector<QRect>& widgets, const QRect& area);

// The available areas of the application's screens.
std::vector<QRect> currentScreenAreas();

} // namespace tirak::widgets
