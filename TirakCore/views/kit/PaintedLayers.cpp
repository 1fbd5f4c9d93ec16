#include "TirakCore/views/kit/PaintedLayers.h"

#include "TirakCore/views/common/LockedCache.h"

#include <QPaintDevice>
#include <QPainter>

namespace tirak::PaintedLayers {

namespace {

LockedCache<QString, QImage>& layers()
{
    static auto* shared = new LockedCache<QString, QImage>(costLimit);
    return *shared;
}

QString fullKey(const QString& key, QSize size, qreal ratio)
{
    return key + QStringLiteral("@%1x%2*%3").arg(size.width()).arg(size.height()).arg(ratio);
}

} // namespace

QImage layer(const QString& key, QSize size, qreal ratio, const std::function<void(QPainter&)>& paint)
{
    if (size.isEmpty() || ratio <= 0)
        return {};
    const QString name = fullKey(key, size, ratio);
    if (const auto kept = layers().find(name))
        return *kept;
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paint(painter);
    }
    layers().insert(name, image, image.sizeInBytes());
    return image;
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
    return layers().contains(fullKey(key, size, ratio));
}

} // namespace tirak::PaintedLayers
