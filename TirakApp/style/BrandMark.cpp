/*
 * Draws the application's square mark from one of three sources, tried in order: the bundled icon
 * image, the wordmark of the shared brand plates, and plain text in a fitted font. The widget and
 * other painters go through the same paint function, which saves and restores the painter around
 * its own settings. The icon is looked up once, so a missing one is not searched for again.
 */
#include "TirakApp/style/BrandMark.h"

#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/LaunchOverlay.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QPainter>
#include <QPainterPath>

namespace tirak {

std::optional<QImage> appIconImage()
{
    // The static keeps a failed load too: a missing or unreadable file gives none for the rest of
    // the run.
    static const std::optional<QImage> image = []() -> std::optional<QImage> {
        const auto file = TirakResources::bundle().url("AppIcon", "png");
        if (!file)
            return std::nullopt;
        QImage loaded(QString::fromStdString(file->string()));
        if (loaded.isNull())
            return std::nullopt;
        return loaded;
    }();
    return image;
}

namespace {

void paintLatinWordmark(QPainter& painter, const QRectF& rect)
{
    // The Latin plate, fitted at its 3:1 aspect.
    const qreal height = std::min(rect.height(), rect.width() / 3.0);
    // An 84 by 84 area gives a height of min(84, 28) = 28, so the plate is 84 by 28 about the same
    // centre.
    const QRectF plate(rect.center().x() - height * 1.5, rect.center().y() - height / 2, height * 3, height);
    QFont font = TirakFonts::font(plate.height() * 0.62, QFont::Bold, false);
    painter.setFont(font);
    const qreal width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Lomarin!"));
    if (width > plate.width()) {
        const qreal ratio = plate.width() / width;
        // A font sized in points reports a pixel size of -1, so the shrink goes to whichever unit
        // the font uses.
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * ratio)));
        else
            font.setPointSizeF(font.pointSizeF() * ratio);
        painter.setFont(font);
    }
    painter.setPen(Qt::white);
    painter.drawText(plate, Qt::AlignCenter | Qt::AlignAbsolute, QStringLiteral("Lomarin!"));
}

} // namespace

void paintBrandMark(QPainter& painter, const QRectF& square)
{
    painter.save();
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const auto icon = appIconImage()) {
        painter.drawImage(square, *icon);
    } else {
        const qreal side = square.width();
        QPainterPath tile;
        tile.addRoundedRect(square, side * 0.2, side * 0.2);
        painter.fillPath(tile, TirakColors::navy());
        const qreal inset = side * 0.08;
        const QRectF plate = square.adjusted(inset, inset, -inset, -inset);
        if (!paintWordmark(painter, plate, false, BrandPlates::shared()))
            paintLatinWordmark(painter, plate);
    }
    painter.restore();
}

BrandMark::BrandMark(int size, QWidget* parent) : QWidget(parent), size_(size)
{
    setFixedSize(size, size);
    setLayoutDirection(Qt::LeftToRight);
    setAccessibleName({});
}

void BrandMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBrandMark(painter, QRectF(0, 0, size_, size_));
}

} // namespace tirak
