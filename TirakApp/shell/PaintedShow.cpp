#include "TirakApp/shell/PaintedShow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace tirak {
namespace {

xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    return c && !xcb_connection_has_error(c) ? c : nullptr;
}

// The picture as an X pixmap of the window's depth; 0 when it cannot be made.
xcb_pixmap_t uploaded(xcb_connection_t* c, xcb_window_t window, const QImage& picture)
{
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!geometry)
        return 0;
    const uint8_t depth = geometry->depth;
    std::free(geometry);
    if (depth != 24 && depth != 32)
        return 0;
    // 32-bit pixels, blue first, as these formats are on this little-endian machine.
    const QImage pixels =
        picture.convertToFormat(depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, depth, pixmap, window, uint16_t(pixels.width()), uint16_t(pixels.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // A request holds at most the server's maximum length: the rows go in strips.
    const std::size_t room = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
    const int stride = int(pixels.bytesPerLine());
    const int rows = std::max(1, int(room / std::size_t(stride)));
    for (int top = 0; top < pixels.height(); top += rows) {
        const int count = std::min(rows, pixels.height() - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(pixels.width()), uint16_t(count), 0,
                      int16_t(top), 0, depth, uint32_t(stride * count), pixels.constScanLine(top));
    }
    xcb_free_gc(c, gc);
    return pixmap;
}

// Drops the background once the window has painted itself.
class PaintedOnce final : public QObject {
public:
    PaintedOnce(QWidget* window, xcb_pixmap_t pixmap) : QObject(window), window_(window), pixmap_(pixmap)
    {
        window->installEventFilter(this);
        // Should no paint come, the picture still goes.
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
        if (!pixmap_)
            return;
        if (xcb_connection_t* c = x11Connection()) {
            if (window_ && window_->internalWinId()) {
                const uint32_t none = XCB_BACK_PIXMAP_NONE;
                xcb_change_window_attributes(c, xcb_window_t(window_->internalWinId()), XCB_CW_BACK_PIXMAP, &none);
            }
            xcb_free_pixmap(c, pixmap_);
            xcb_flush(c);
        }
        pixmap_ = 0;
        deleteLater();
    }

    QPointer<QWidget> window_;
    xcb_pixmap_t pixmap_;
};

} // namespace

void showPainted(QWidget* window)
{
    xcb_connection_t* c = x11Connection();
    if (c && window->isWindow() && !window->isVisible()) {
        const auto id = xcb_window_t(window->winId());
        const QPixmap frame = window->grab();
        if (const xcb_pixmap_t pixmap = frame.isNull() ? 0 : uploaded(c, id, frame.toImage())) {
            xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &pixmap);
            xcb_flush(c);
            new PaintedOnce(window, pixmap);
        }
    }
    window->show();
}

} // namespace tirak
