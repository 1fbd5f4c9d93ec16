#pragma once

// Shows a top-level window whose inside is never black before its first
// paint. On X11 a freshly mapped window shows whatever the server has (black)
// until the application's first paint reaches it; here the X window's
// background is the colour the first frame is mostly made of, so the server
// fills it with that from the mapping on. Drawing the whole first frame ahead
// of the mapping put the frame's drawing and sending on the path to the first
// paint twice. After the first paint the background goes back to none, so a
// resize never shows the colour over a page. Elsewhere the window is simply shown.

class QColor;
class QWidget;

namespace tirak {

void showWithBackground(QWidget* window, const QColor& background);

} // namespace tirak
