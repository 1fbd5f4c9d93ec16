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

QPoint freePosition(QSize size, const std::vector<QRect>& widgets, const QRect& area)
{
    const QRect inner = area.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    // A free place touches the margin or another widget's gap on its left and
    // top, so those edges are the only places to try.
    std::vector<int> xs{inner.left()};
    std::vector<int> ys{inner.top()};
    for (const QRect& widget : widgets) {
        xs.push_back(widget.right() + 1 + widgetGap);
        ys.push_back(widget.bottom() + 1 + widgetGap);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (const int y : ys) {
        if (y < inner.top() || y + size.height() - 1 > inner.bottom()) continue;
        for (const int x : xs) {
            if (x < inner.left() || x + size.width() - 1 > inner.right()) continue;
            const QRect spaced = QRect(QPoint(x, y), size).adjusted(-widgetGap, -widgetGap, widgetGap, widgetGap);
            const bool free = std::none_of(widgets.begin(), widgets.end(),
                                           [&](const QRect& widget) { return widget.intersects(spaced); });
            if (free) return {x, y};
        }
    }
    // A full screen: a step from the last one, so the new widget shows its own edge.
    constexpr int step = 32;
    QPoint place = widgets.empty() ? inner.topLeft() : widgets.back().topLeft() + QPoint(step, step);
    if (place.x() + size.width() - 1 > area.right() || place.y() + size.height() - 1 > area.bottom())
        place = inner.topLeft();
    return place;
}

std::vector<QRect> currentScreenAreas()
{
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
    return areas;
}

} // namespace tirak::widgets
