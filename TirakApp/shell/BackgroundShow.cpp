#include "TirakApp/shell/BackgroundShow.h"

#include "TirakApp/shell/X11Connection.h"

#include <QColor>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tirak {
namespace {

// Drops the background once the window has painted itself.
class PaintedOnce final : public QObject {
public:
    explicit PaintedOnce(QWidget* window) : QObject(window), window_(window)
    {
        window->installEventFilter(this);
        // Should no paint come, the background still goes.
        QTimer::singleShot(10'000, this, &PaintedOnce::drop);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // After this paint has reached the screen.
        if (watched == window_ && event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, &PaintedOnce::drop);
        return false;
    }

private:
    void drop()
    {
        if (dropped_)
            return;
        dropped_ = true;
        xcb_connection_t* c = x11Connection();
        if (c && window_ && window_->internalWinId()) {
            const uint32_t none = XCB_BACK_PIXMAP_NONE;
            xcb_change_window_attributes(c, xcb_window_t(window_->internalWinId()), XCB_CW_BACK_PIXMAP, &none);
            xcb_flush(c);
        }
        deleteLater();
    }

    QPointer<QWidget> window_;
    bool dropped_ = false;
};

} // namespace

void showWithBackground(QWidget* window, const QColor& background)
{
    xcb_connection_t* c = x11Connection();
    if (c && window->isWindow() && !window->isVisible()) {
        const auto id = xcb_window_t(window->winId());
        // A pixel of the window's TrueColor visual; one with an alpha byte
        // (a translucent window's) is filled opaque.
        uint32_t pixel = (uint32_t(background.red()) << 16) | (uint32_t(background.green()) << 8) |
                         uint32_t(background.blue());
        if (window->testAttribute(Qt::WA_TranslucentBackground))
            pixel |= 0xff000000u;
        xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXEL, &pixel);
        new PaintedOnce(window);
    }
    window->show();
}

} // namespace tirak
