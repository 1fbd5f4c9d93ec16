#pragma once

// The picture of one price that the user shares: a dark card designed on a
// fixed canvas of 360 points wide (360 high square, 640 story) and scaled as
// a whole to the width it is given, so a preview and the PNG are identical.

#include "TirakCore/tools/MarketShareContent.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>

#include <filesystem>
#include <optional>

class QPainter;

namespace tirak {

class MarketShareCard {
public:
    // The card's base colour: sRGB (0.022, 0.056, 0.102).
    static QColor ink();

    // Paints the card into `target`, scaled by its width over 360 from its
    // top-left corner; the height follows the format's aspect ratio.
    static void paint(QPainter& painter, const QRectF& target, const MarketShareContent& content,
                      MarketShareFormat format);

    // The picture at three times the canvas: 1080 × 1080 or 1080 × 1920, opaque.
    static QImage render(const MarketShareContent& content, MarketShareFormat format);

    // The picture as PNG; none when encoding fails.
    static std::optional<QByteArray> pngData(const MarketShareContent& content, MarketShareFormat format);

    // The picture's file name without extension: "Lomarin-USD", or
    // "Lomarin-USD-Story" for a story. Saving and sharing both use it.
    static QString fileStem(const MarketShareContent& content, MarketShareFormat format);

    // The PNG written to the private share folder for another program to open;
    // none when it cannot be written there.
    static std::optional<std::filesystem::path> writeForSharing(const MarketShareContent& content,
                                                                MarketShareFormat format);
};

} // namespace tirak
