/*
 * Keeps painted layers as images in one shared cache, so that a layer's paint function need not
 * run for each draw. draw takes the ratio from the painter's device, and both layer overloads end
 * in the same cache lookup.
 */
#include "TirakCore/views/kit/PaintedLayers.h"

#include "TirakCore/views/kit/PictureCache.h"

#include <QPaintDevice>
#include <QPainter>

namespace tirak::PaintedLayers {

namespace {

PictureCache<QImage>& layers()
{
    // Never deleted, so the cached images outlive static destruction at exit.
    static auto* shared = new PictureCache<QImage>({.memoryLimit = costLimit});
    return *shared;
}

PictureKey keyOf(const QString& key, QSize size, qreal ratio)
{
    // The paint function is not part of the key: whatever changes its result must show in `key`,
    // or the earlier picture is returned.
    return {.kind = "layer", .subject = key.toStdString(), .size = size, .ratio = ratio};
}

} // namespace

QImage layer(const QString& key, QSize size, qreal ratio, const std::function<void(QPainter&)>& paint)
{
    return layer(keyOf(key, size, ratio), paint);
}

QImage layer(const PictureKey& key, const std::function<void(QPainter&)>& paint)
{
    if (key.size.isEmpty() || key.ratio <= 0)
        return {};
    return layers()
        .obtain(key,
                [&] {
                    // A 100x40 layer at ratio 2 gets 200x80 pixels, while `paint` still draws in
                    // 100x40 coordinates.
                    QImage image((QSizeF(key.size) * key.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(key.ratio);
                    image.fill(Qt::transparent);
                    {
                        // The inner scope ends the painter before the image is handed over.
                        QPainter painter(&image);
                        paint(painter);
                    }
                    return image;
                })
        .value_or(QImage());
}

qreal ratioOf(const QPainter& painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

void draw(QPainter& painter, QPointF at, const QString& key, QSize size, const std::function<void(QPainter&)>& paint)
{
    const QImage image = layer(key, size, ratioOf(painter), paint);
    if (!image.isNull())
        painter.drawImage(at, image);
}

bool holds(const QString& key, QSize size, qreal ratio)
{
    return layers().holds(keyOf(key, size, ratio));
}

} // namespace tirak::PaintedLayers
