#include "TirakWidgets/host/WidgetPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace tirak::widgets {

namespace {

// Squared distance between two rectangles (0 when they touch or overlap).
qint64 gap(const QRect& a, const QRect& b)
{
    const qint64 dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const qint64 dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

} // namespace

QPoint placeOnScreens(QPoint saved, QSize size, const std::vector<QRect>& screens)
{
    const QRect widget(saved, size);
    const int needWidth = std::min(reachableMargin, size.width());
    const int needHeight = std::min(reachableMargin, size.height());
    for (const QRect& screen : screens) {
        const QRect shown = widget.intersected(screen);
        if (shown.width() >= needWidth && shown.height() >= needHeight) return saved;
    }
    const QRect* nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        if (screen.isEmpty()) continue;
        if (const qint64 distance = gap(widget, screen); distance < best) {
            best = distance;
            nearest = &screen;
        }
    }
    if (!nearest) return saved;
    // Wholly on that screen, as close to the saved place as it fits.
    const int x = std::clamp(saved.x(), nearest->left(), std::max(nearest->left(), nearest->right() + 1 - size.width()));
    const int y = std::clamp(saved.y(), nearest->top(), std::max(nearest->top(), nearest->bottom() + 1 - size.height()));
    return {x, y};
}

std::vector<QRect> currentScreenAreas()
{
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
    return areas;
}

} // namespace tirak::widgets
