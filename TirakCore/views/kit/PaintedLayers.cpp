#include "TirakCore/views/kit/PaintedLayers.h"

#include <QCache>
#include <QPaintDevice>
#include <QPainter>

#include <mutex>

namespace tirak::PaintedLayers {

namespace {

struct Store {
    std::mutex mutex;
    QCache<QString, QImage> layers;
    Store() { layers.setMaxCost(costLimit); }
};

Store& store()
{
    static Store* shared = new Store;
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
    Store& s = store();
    {
        std::lock_guard lock(s.mutex);
        if (const QImage* hit = s.layers.object(name))
            return *hit;
    }
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paint(painter);
    }
    std::lock_guard lock(s.mutex);
    const qsizetype cost = image.sizeInBytes();
    if (cost <= s.layers.maxCost())
        s.layers.insert(name, new QImage(image), cost);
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
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.layers.contains(fullKey(key, size, ratio));
}

} // namespace tirak::PaintedLayers
