#pragma once

// Shows a top-level window whose first frame is on the screen from the moment
// it is mapped. On X11 the inside of a freshly mapped window is whatever the
// server has (black) until the application's first paint reaches it, a few
// hundred milliseconds at start-up; so the first frame is drawn off screen
// and becomes the X window's background before the window is mapped. After
// the first paint the background goes back to none, so a resize never shows
// the old picture. Elsewhere the window is simply shown.

class QWidget;

namespace tirak {

void showPainted(QWidget* window);

} // namespace tirak
