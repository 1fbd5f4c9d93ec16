#include "TirakApp/shell/PanelPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tirak {

QRect targetFrame(const QRect& anchor, const QRect& visible, QSize size)
{
    // Exclusive edges: a rectangle spans [left, right) and [top, bottom).
    const int visibleLeft = visible.x();
    const int visibleTop = visible.y();
    const int visibleRight = visible.x() + visible.width();
    const int visibleBottom = visible.y() + visible.height();
    const int anchorLeft = anchor.x();
    const int anchorTop = anchor.y();
    const int anchorRight = anchor.x() + anchor.width();
    const int anchorBottom = anchor.y() + anchor.height();

    const int width = std::min(visible.width(), size.width());

    // A tray in a side bar lies outside the usable area left or right of it:
    // the panel opens beside it, vertically centred on the icon.
    const bool sideBar = anchorRight <= visibleLeft || anchorLeft >= visibleRight;
    if (sideBar) {
        const int height = std::max(1, std::min(visible.height(), size.height()));
        const int x = anchorRight <= visibleLeft ? visibleLeft : visibleRight - width;
        const int y0 = anchorTop + anchor.height() / 2 - height / 2;
        const int y = std::min(visibleBottom - height, std::max(visibleTop, y0));
        return {x, y, width, height};
    }

    // Under the anchor, never above the usable area; upward when the room
    // below is too small and there is more above (a tray at the bottom).
    const int downTop = std::max(visibleTop, anchorBottom);
    const int roomBelow = visibleBottom - downTop;
    const int upBottom = std::min(visibleBottom, anchorTop);
    const int roomAbove = upBottom - visibleTop;
    int y = 0;
    int height = 0;
    if (roomBelow < size.height() && roomAbove > roomBelow) {
        height = std::min(std::max(roomAbove, 1), size.height());
        y = upBottom - height;
    } else {
        height = std::min(std::max(roomBelow, 1), size.height());
        y = downTop;
    }

    const int x0 = anchorLeft + anchor.width() / 2 - width / 2;
    const int x = std::min(visibleRight - width, std::max(visibleLeft, x0));
    return {x, y, width, height};
}

std::optional<ScreenArea> screenFor(const QRect& anchor, std::span<const ScreenArea> screens)
{
    if (screens.empty())
        return std::nullopt;
    const QPoint centre(anchor.x() + anchor.width() / 2, anchor.y() + anchor.height() / 2);
    for (const auto& screen : screens) {
        if (screen.geometry.contains(centre))
            return screen;
    }
    const ScreenArea* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const auto& screen : screens) {
        const QRect& g = screen.geometry;
        const int dx = std::max({g.left() - centre.x(), 0, centre.x() - g.right()});
        const int dy = std::max({g.top() - centre.y(), 0, centre.y() - g.bottom()});
        const double distance = std::hypot(double(dx), double(dy));
        if (distance < best) {
            best = distance;
            nearest = &screen;
        }
    }
    return *nearest;
}

} // namespace tirak
