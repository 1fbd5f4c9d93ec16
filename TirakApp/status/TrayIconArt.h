#pragma once

// The tray icon: a small calendar page with today's day number. While an
// hourly move rotates, the page's band takes the move's colour. Drawn for
// any tray background: a light page with dark figures.

#include <QColor>
#include <QIcon>
#include <QImage>

#include <cstdint>
#include <optional>

namespace tirak {

struct TrayIconArt {
    static QImage draw(std::int64_t day, bool persian, const std::optional<QColor>& moveColor, int size);
    // The icon at the sizes trays ask for.
    static QIcon icon(std::int64_t day, bool persian, const std::optional<QColor>& moveColor);
    // The band's colour without a move.
    static QColor plainBand();
};

} // namespace tirak
