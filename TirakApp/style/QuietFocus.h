#pragma once

// Keeps a window's activation from repainting widgets that look the same
// with and without the keyboard focus. A window coming to the front or going
// to the back gives its focus widget a focus event, and Qt's handler repaints
// the widget (an item view repaints on any activation change too); buttons
// and the sidebar list show focus only once the keyboard moved it (the
// window's WA_KeyboardFocusChange), and their colours are the same in an
// inactive window, so until then that repaint draws the same pixels: a frame
// that opening the panel had to wait for.

#include <QObject>

class QEvent;
class QWidget;

namespace tirak {

class QuietFocus final : public QObject {
public:
    // Watches `widget` (a button or an item view) from now on; the filter goes with it.
    static void install(QWidget* widget);

    // Whether the focus or activation event `event` to `widget` changes nothing it draws.
    static bool changesNothing(const QWidget& widget, const QEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace tirak
