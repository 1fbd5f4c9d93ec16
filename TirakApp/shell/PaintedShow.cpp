#include "TirakApp/shell/PaintedShow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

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

// Memory the X server reads too (MIT-SHM), so a frame reaches it without
// passing through the connection: a window's frame is megabytes, which the
// server would otherwise read from the socket a piece at a time, our writes
// waiting on it in between. None when the server cannot attach it (one on
// another machine, or without MIT-SHM).
class SharedPixels {
public:
    static std::unique_ptr<SharedPixels> make(xcb_connection_t* c, std::size_t bytes)
    {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_shm_id);
        if (!extension || !extension->present)
            return nullptr;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        // Its pages made at once rather than one fault at a time as the frame is drawn.
        madvise(address, bytes, MADV_POPULATE_WRITE);
        return std::unique_ptr<SharedPixels>(new SharedPixels(c, id, static_cast<uchar*>(address)));
    }

    SharedPixels(const SharedPixels&) = delete;
    SharedPixels& operator=(const SharedPixels&) = delete;

    ~SharedPixels()
    {
        if (attached())
            xcb_shm_detach(c_, segment_);
        shmdt(address_);
    }

    uchar* bits() const { return address_; }

    // Whether the server has the memory: asked as it is made, the answer
    // taken once the frame is drawn.
    bool attached()
    {
        if (!attached_) {
            xcb_generic_error_t* error = xcb_request_check(c_, attach_);
            attached_ = error == nullptr;
            std::free(error);
            // Both sides hold it now; it goes once both let go.
            shmctl(id_, IPC_RMID, nullptr);
        }
        return *attached_;
    }

    void put(xcb_pixmap_t pixmap, xcb_gcontext_t gc, uint8_t depth, uint16_t width, uint16_t height)
    {
        xcb_shm_put_image(c_, pixmap, gc, width, height, 0, 0, width, height, 0, 0, depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          0, segment_, 0);
    }

private:
    SharedPixels(xcb_connection_t* c, int id, uchar* address)
        : c_(c)
        , id_(id)
        , address_(address)
        , segment_(xcb_generate_id(c))
        , attach_(xcb_shm_attach_checked(c, segment_, uint32_t(id), 1))
    {
    }

    xcb_connection_t* c_;
    int id_;
    uchar* address_;
    xcb_shm_seg_t segment_;
    xcb_void_cookie_t attach_;
    std::optional<bool> attached_;
};

// The window's first frame as an X pixmap of its depth; 0 when it cannot be made.
xcb_pixmap_t firstFrame(xcb_connection_t* c, QWidget* window)
{
    const auto id = xcb_window_t(window->winId());
    const xcb_get_geometry_cookie_t asked = xcb_get_geometry(c, id);
    // Laid out as showing it would, for the frame's size.
    window->ensurePolished();
    if (QLayout* layout = window->layout())
        layout->activate();
    const qreal ratio = window->devicePixelRatioF();
    const QSize size = (QSizeF(window->size()) * ratio).toSize();
    if (size.isEmpty() || size.width() > 0xffff || size.height() > 0xffff) {
        xcb_discard_reply(c, asked.sequence);
        return 0;
    }
    // 32-bit pixels, blue first, as these formats are on this little-endian
    // machine; a window of depth 24 takes the alpha byte as padding.
    const bool alpha = window->testAttribute(Qt::WA_TranslucentBackground);
    const QImage::Format format = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const std::size_t stride = std::size_t(size.width()) * 4;
    std::unique_ptr<SharedPixels> shared = SharedPixels::make(c, stride * std::size_t(size.height()));
    QImage frame = shared ? QImage(shared->bits(), size.width(), size.height(), qsizetype(stride), format)
                          : QImage(size, format);
    frame.setDevicePixelRatio(ratio);
    // New shared memory is zeros already: transparent, or black at depth 24.
    if (!shared)
        frame.fill(Qt::transparent);
    window->render(&frame, QPoint(), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, asked, nullptr);
    if (!geometry)
        return 0;
    const uint8_t depth = geometry->depth;
    std::free(geometry);
    if (depth != 24 && depth != 32)
        return 0;
    if (depth != (alpha ? 32 : 24)) {
        frame = frame.convertToFormat(depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        shared.reset();
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const auto width = uint16_t(size.width());
    const auto height = uint16_t(size.height());
    xcb_create_pixmap(c, depth, pixmap, id, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    if (shared && shared->attached()) {
        shared->put(pixmap, gc, depth, width, height);
    } else {
        // A request holds at most the server's maximum length: the rows go in strips.
        const std::size_t room = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
        const int rows = std::max(1, int(room / stride));
        for (int top = 0; top < size.height(); top += rows) {
            const int count = std::min(rows, size.height() - top);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, uint16_t(count), 0, int16_t(top), 0, depth,
                          uint32_t(stride * std::size_t(count)), frame.constScanLine(top));
        }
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
        if (const xcb_pixmap_t pixmap = firstFrame(c, window)) {
            const auto id = xcb_window_t(window->winId());
            xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &pixmap);
            xcb_flush(c);
            new PaintedOnce(window, pixmap);
        }
    }
    window->show();
}

} // namespace tirak
