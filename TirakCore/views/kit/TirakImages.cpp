#include "TirakCore/views/kit/TirakImages.h"

#include "TirakCore/views/kit/PictureDiskCache.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace tirak {

namespace {

QString path(const std::filesystem::path& file) { return QString::fromStdString(file.string()); }

qsizetype costOf(const QImage& image) { return image.sizeInBytes(); }

// A family (one picture, one use) is written to disk at most this often, so a
// window being resized does not write a picture per frame.
constexpr auto familyWriteInterval = std::chrono::seconds(1);
constexpr std::size_t unwrittenLimit = 256;
// Sizes of one family kept in memory: the window's and the panel's of one
// scene; a resize leaves every size it passed behind.
constexpr std::size_t familySizesKept = 2;

// The middle `pixels` of `image` scaled to cover them.
QImage cropToFill(const QImage& image, QSize pixels)
{
    const QImage scaled = image.size() == pixels
                              ? image
                              : image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy(QRect(QPoint((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2),
                             pixels));
}

// The memory and disk key of a picture filling `pixels`.
std::string filledKey(const std::string& name, QSize pixels)
{
    return "filled/" + name + "/" + std::to_string(pixels.width()) + "x" + std::to_string(pixels.height());
}

} // namespace

QImage decodeCovering(const std::filesystem::path& file, QSize pixels)
{
    QImageReader reader(path(file));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isEmpty())
        return {};
    const QSize cover = size.scaled(pixels, Qt::KeepAspectRatioByExpanding);
    if (!(reader.transformation() & QImageIOHandler::TransformationRotate90) && cover.width() <= size.width() &&
        cover.width() >= pixels.width() && cover.height() >= pixels.height()) {
        // Decoded straight to the covering size and cropped by the decoder.
        reader.setScaledSize(cover);
        reader.setScaledClipRect(QRect(
            QPoint((cover.width() - pixels.width()) / 2, (cover.height() - pixels.height()) / 2), pixels));
        QImage image = reader.read();
        if (image.size() == pixels)
            return image;
        if (!image.isNull())
            return cropToFill(image, pixels);
        return {};
    }
    QImageReader whole(path(file));
    whole.setAutoTransform(true);
    const QImage image = whole.read();
    return image.isNull() ? QImage() : cropToFill(image, pixels);
}

std::shared_ptr<const Badge> Badge::fromImage(QImage image)
{
    if (image.isNull())
        return nullptr;
    std::shared_ptr<Badge> badge(new Badge);
    badge->size_ = image.size();
    badge->image_ = std::move(image);
    return badge;
}

std::shared_ptr<const Badge> Badge::fromSvg(const QByteArray& data)
{
    auto renderer = std::make_unique<QSvgRenderer>(data);
    if (!renderer->isValid())
        return nullptr;
    std::shared_ptr<Badge> badge(new Badge);
    badge->svg_ = data;
    const QRectF box = renderer->viewBoxF();
    badge->size_ = box.isEmpty() ? QSizeF(renderer->defaultSize()) : box.size();
    badge->renderer_ = std::move(renderer);
    return badge;
}

Badge::~Badge() = default;

void Badge::paint(QPainter& painter, const QRectF& target) const
{
    if (target.isEmpty())
        return;
    if (!isVector()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
        painter.restore();
        return;
    }
    std::lock_guard lock(rendering_);
    renderer_->render(&painter, target);
}

QImage Badge::toImage(QSize pixels) const
{
    if (pixels.isEmpty())
        return {};
    if (!isVector())
        return image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(QPointF(), QSizeF(pixels)));
    return out;
}

QRectF placedRect(QSizeF source, const QRectF& frame, ContentMode mode, int horizontal)
{
    if (source.isEmpty() || frame.isEmpty())
        return frame;
    const double sx = frame.width() / source.width();
    const double sy = frame.height() / source.height();
    const double scale = mode == ContentMode::fill ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF size(source.width() * scale, source.height() * scale);
    double x = frame.left() + (frame.width() - size.width()) / 2;
    if (horizontal < 0)
        x = frame.left();
    else if (horizontal > 0)
        x = frame.right() - size.width();
    const double y = frame.top() + (frame.height() - size.height()) / 2;
    return {QPointF(x, y), size};
}

TirakImages::TirakImages(const ResourceBundle& bundle, PictureDiskCache* disk)
    : bundle_(bundle)
    , disk_(disk)
{
    backdrops_.setMaxCost(backdropCostLimit);
    thumbnails_.setMaxCost(thumbnailCostLimit);
    badges_.setMaxCost(badgeCountLimit);
    made_.setMaxCost(filledCostLimit);
}

TirakImages& TirakImages::shared()
{
    static TirakImages* images = new TirakImages(TirakResources::bundle(), &PictureDiskCache::shared());
    return *images;
}

std::optional<std::filesystem::path> TirakImages::file(const std::string& name, const std::string& extension) const
{
    return bundle_.url(name, extension);
}

std::optional<QImage> TirakImages::made(const std::string& key, const std::string& family,
                                        const std::filesystem::path& source, const std::function<QImage()>& make)
{
    const QString memoryKey = QString::fromStdString(key);
    const auto now = std::chrono::steady_clock::now();
    // Whether the family may be written now; marks it written when so.
    const auto mayWrite = [&] {
        const auto last = familyWritten_.find(family);
        if (last != familyWritten_.end() && now - last->second < familyWriteInterval)
            return false;
        familyWritten_[family] = now;
        return true;
    };
    std::optional<QImage> image;
    bool write = false;
    {
        std::lock_guard lock(mutex_);
        if (const QImage* hit = made_.object(memoryKey)) {
            image = *hit;
            keepInFamily(family, memoryKey);
            // Kept back while its family was written a moment ago; written now.
            if (disk_ && unwritten_.count(key) && mayWrite()) {
                unwritten_.erase(key);
                write = true;
            }
        }
    }
    if (image) {
        if (write)
            disk_->store(key, source, *image);
        return image;
    }
    bool fromDisk = false;
    if (disk_) {
        image = disk_->load(key, source);
        fromDisk = image.has_value();
    }
    if (!image) {
        QImage fresh = make();
        if (fresh.isNull())
            return std::nullopt;
        image = std::move(fresh);
    }
    {
        std::lock_guard lock(mutex_);
        const qsizetype cost = costOf(*image);
        if (cost <= made_.maxCost()) {
            made_.insert(memoryKey, new QImage(*image), cost);
            keepInFamily(family, memoryKey);
        }
        if (disk_ && !fromDisk) {
            write = mayWrite();
            if (!write) {
                if (unwritten_.size() >= unwrittenLimit)
                    unwritten_.clear();
                unwritten_.insert(key);
            }
        }
    }
    if (write)
        disk_->store(key, source, *image);
    return image;
}

void TirakImages::keepInFamily(const std::string& family, const QString& memoryKey)
{
    auto& keys = familyKeys_[family];
    keys.erase(std::remove(keys.begin(), keys.end(), memoryKey), keys.end());
    keys.push_front(memoryKey);
    while (keys.size() > familySizesKept) {
        made_.remove(keys.back());
        unwritten_.erase(keys.back().toStdString());
        keys.pop_back();
    }
}

std::optional<QImage> TirakImages::filled(const std::string& name, QSize pixels)
{
    if (pixels.isEmpty())
        return std::nullopt;
    const auto source = bundle_.url(name, "jpg");
    if (!source)
        return std::nullopt;
    return made(filledKey(name, pixels), "filled/" + name, *source, [&] { return decodeCovering(*source, pixels); });
}

std::optional<QImage> TirakImages::backdrop(const std::string& name)
{
    const QString key = QString::fromStdString(name);
    {
        std::lock_guard lock(mutex_);
        if (const QImage* hit = backdrops_.object(key))
            return *hit;
    }
    const auto file = bundle_.url(name, "jpg");
    if (!file)
        return std::nullopt;
    QImageReader reader(path(*file));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const qsizetype cost = costOf(image);
    // Too large for the cache: handed out, not kept.
    if (cost <= backdrops_.maxCost())
        backdrops_.insert(key, new QImage(image), cost);
    return image;
}

std::optional<QImage> TirakImages::thumbnail(const std::string& name, int maxPixels)
{
    if (maxPixels <= 0)
        return std::nullopt;
    const QString key = QString::fromStdString(name + "-" + std::to_string(maxPixels));
    {
        std::lock_guard lock(mutex_);
        if (const QImage* hit = thumbnails_.object(key))
            return *hit;
    }
    const auto file = bundle_.url(name, "jpg");
    if (!file)
        return std::nullopt;
    QImageReader reader(path(*file));
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isEmpty())
        return std::nullopt;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    // Decoded straight to the reduced size; the full picture is never held.
    const int longer = std::max(size.width(), size.height());
    if (longer > maxPixels) {
        const double scale = double(maxPixels) / longer;
        QSize scaled(std::max(1, int(std::lround(size.width() * scale))),
                     std::max(1, int(std::lround(size.height() * scale))));
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const qsizetype cost = costOf(image);
    if (cost <= thumbnails_.maxCost())
        thumbnails_.insert(key, new QImage(image), cost);
    return image;
}

std::shared_ptr<const Badge> TirakImages::image(const std::string& name, const std::string& extension)
{
    const QString key = QString::fromStdString(name + "." + extension);
    {
        std::lock_guard lock(mutex_);
        if (const auto* hit = badges_.object(key))
            return *hit;
    }
    const auto file = bundle_.url(name, extension);
    if (!file)
        return nullptr;
    std::shared_ptr<const Badge> badge;
    if (extension == "svg") {
        QFile in(path(*file));
        if (!in.open(QIODevice::ReadOnly))
            return nullptr;
        // At most 4 MiB, asked for by the file's size: a read of the cap
        // itself kept a 4 MiB buffer behind every small icon.
        badge = Badge::fromSvg(in.read(std::min<qint64>(in.size(), 4 * 1024 * 1024)));
    } else {
        QImageReader reader(path(*file));
        reader.setAutoTransform(true);
        badge = Badge::fromImage(reader.read());
    }
    if (!badge)
        return nullptr;
    std::lock_guard lock(mutex_);
    badges_.insert(key, new std::shared_ptr<const Badge>(badge), 1);
    return badge;
}

bool TirakImages::holdsBackdrop(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    return backdrops_.contains(QString::fromStdString(name));
}

bool TirakImages::holdsThumbnail(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    return thumbnails_.contains(QString::fromStdString(key));
}

bool TirakImages::holdsBadge(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    return badges_.contains(QString::fromStdString(key));
}

bool TirakImages::holdsFilled(const std::string& name, QSize pixels) const
{
    std::lock_guard lock(mutex_);
    return made_.contains(QString::fromStdString(filledKey(name, pixels)));
}

std::optional<std::string> artworkCreditsPath()
{
    static const std::optional<std::string> credits = []() -> std::optional<std::string> {
        if (auto file = TirakResources::bundle().url("MarketBackdrop-Credits", "txt"))
            return file->string();
        return std::nullopt;
    }();
    return credits;
}

} // namespace tirak
