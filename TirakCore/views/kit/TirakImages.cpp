/*
 * Finds pictures in the resource bundle, decodes them at the size they are needed and keeps the
 * results in four caches. Each loader builds a key and hands its cache a function that does the
 * decoding; that function gives a null image or null badge when the file is absent or cannot be
 * read. Pictures made at drawing size go through made(), whose cache is the one given the disk
 * cache. Raster files are decoded with their stored orientation applied. Badges are immutable once
 * built and shared by pointer, and placedRect holds the geometry for fitting or filling a frame.
 */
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

// A family (one picture, one use) is written to disk at most this often, so a
// window being resized does not write a picture per frame.
constexpr std::chrono::milliseconds familyWriteInterval = std::chrono::seconds(1);
// Sizes of one family kept in memory: the window's and the panel's of one
// scene; a resize leaves every size it passed behind.
constexpr std::size_t familySizesKept = 2;

// The middle `pixels` of `image` scaled to cover them.
QImage cropToFill(const QImage& image, QSize pixels)
{
    // Expanding keeps the proportions and leaves one side too long: 300x200 for a 100x100 target
    // becomes 150x100, and the copy below then starts at x = 25.
    const QImage scaled = image.size() == pixels
                              ? image
                              : image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy(QRect(QPoint((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2),
                             pixels));
}

} // namespace

// Takes one of two routes. When the covering size is no larger than the stored picture and no
// quarter turn is pending, the decoder scales and crops by itself; otherwise the whole picture is
// decoded, turned upright and then cropped by cropToFill.
QImage decodeCovering(const std::filesystem::path& file, QSize pixels)
{
    QImageReader reader(path(file));
    reader.setAutoTransform(true);
    // Asked of the reader before any pixels are decoded. An unreadable file, or a format that
    // cannot tell its size beforehand, ends here with a null image.
    const QSize size = reader.size();
    if (size.isEmpty())
        return {};
    const QSize cover = size.scaled(pixels, Qt::KeepAspectRatioByExpanding);
    // Scaling and clipping apply to the picture as stored, before its orientation is applied. With
    // a quarter turn, width and height would be swapped relative to `pixels`, so such pictures
    // take the slower route, as do those that need enlarging.
    if (!(reader.transformation() & QImageIOHandler::TransformationRotate90) && cover.width() <= size.width() &&
        cover.width() >= pixels.width() && cover.height() >= pixels.height()) {
        // Decoded straight to the covering size and cropped by the decoder.
        reader.setScaledSize(cover);
        reader.setScaledClipRect(QRect(
            QPoint((cover.width() - pixels.width()) / 2, (cover.height() - pixels.height()) / 2), pixels));
        QImage image = reader.read();
        // A format handler may return another size than requested; a usable image is still brought
        // to exactly `pixels`.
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
    // Read before the move on the next line, which leaves `image` without its pixels.
    badge->size_ = image.size();
    badge->image_ = std::move(image);
    return badge;
}

// The bytes are kept beside the renderer because isVector() tells the two kinds apart by svg_
// being non-empty. The size comes from the view box, and from the renderer's default size when
// that box is empty.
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
    // Only vector badges get here; a raster badge needs no lock because image_ is only read after
    // construction.
    std::lock_guard lock(rendering_);
    renderer_->render(&painter, target);
}

// Gives exactly `pixels` in both cases. A raster picture is stretched without regard to its
// proportions, so callers that care must pass a size of the same shape.
QImage Badge::toImage(QSize pixels) const
{
    if (pixels.isEmpty())
        return {};
    if (!isVector())
        return image_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before the artwork is drawn over
    // it.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(QPointF(), QSizeF(pixels)));
    return out;
}

// A 200x100 source in a 100x100 frame at the origin: fill takes scale 1 and gives 200x100 at x =
// -50, or x = 0 when placed left; fit takes scale 0.5 and gives 100x50 at y = 25. With fill the
// result can reach outside the frame, so the caller has to clip.
QRectF placedRect(QSizeF source, const QRectF& frame, ContentMode mode, int horizontal)
{
    // Also keeps the divisions below away from a zero width or height.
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

// The bundle is held by reference and must outlive this object. Only made_ gets the disk cache and
// the per-family limits; the other caches live in memory alone.
TirakImages::TirakImages(const ResourceBundle& bundle, PictureDiskCache* disk)
    : bundle_(bundle)
    , backdrops_({.memoryLimit = backdropCostLimit})
    , thumbnails_({.memoryLimit = thumbnailCostLimit})
    , badges_({.memoryLimit = badgeCountLimit})
    , made_({.memoryLimit = filledCostLimit,
             .sizesPerFamily = familySizesKept,
             .familyWriteInterval = familyWriteInterval},
            disk)
{
}

TirakImages& TirakImages::shared()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static TirakImages* images = new TirakImages(TirakResources::bundle(), &PictureDiskCache::shared());
    return *images;
}

PictureKey TirakImages::backdropKey(const std::string& name) { return {.kind = "photograph", .subject = name}; }

// The key carries the requested limit, not the decoded size, so it can be built without opening
// the file.
PictureKey TirakImages::thumbnailKey(const std::string& name, int maxPixels)
{
    return {.kind = "thumbnail", .subject = name, .size = QSize(maxPixels, maxPixels)};
}

// The extension is part of the key, which keeps a png and an svg of one name apart.
PictureKey TirakImages::badgeKey(const std::string& name, const std::string& extension)
{
    return {.kind = "badge", .subject = name, .look = extension};
}

PictureKey TirakImages::filledKey(const std::string& name, QSize pixels)
{
    return {.kind = "filled", .subject = name, .size = pixels};
}

std::optional<std::filesystem::path> TirakImages::file(const std::string& name, const std::string& extension) const
{
    return bundle_.url(name, extension);
}

std::optional<QImage> TirakImages::made(const PictureKey& key, const std::filesystem::path& source,
                                        const std::function<QImage()>& make)
{
    return made_.obtain(key, source, make);
}

// The source path is resolved before the cache is asked, so a name without a jpg in the bundle
// gives nothing even if a picture was made earlier.
std::optional<QImage> TirakImages::filled(const std::string& name, QSize pixels)
{
    if (pixels.isEmpty())
        return std::nullopt;
    const auto source = bundle_.url(name, "jpg");
    if (!source)
        return std::nullopt;
    return made(filledKey(name, pixels), *source, [&] { return decodeCovering(*source, pixels); });
}

std::optional<QImage> TirakImages::backdrop(const std::string& name)
{
    // Too large for the cache: handed out, not kept.
    return backdrops_.obtain(backdropKey(name), [&] {
        const auto file = bundle_.url(name, "jpg");
        if (!file)
            return QImage();
        QImageReader reader(path(*file));
        reader.setAutoTransform(true);
        return reader.read();
    });
}

std::optional<QImage> TirakImages::thumbnail(const std::string& name, int maxPixels)
{
    if (maxPixels <= 0)
        return std::nullopt;
    return thumbnails_.obtain(thumbnailKey(name, maxPixels), [&] {
        const auto file = bundle_.url(name, "jpg");
        if (!file)
            return QImage();
        QImageReader reader(path(*file));
        reader.setAutoTransform(true);
        QSize size = reader.size();
        if (size.isEmpty())
            return QImage();
        // The reader reports the stored size. It is turned upright here to measure, and the scaled
        // size is turned back below because scaling happens before the rotation.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            size.transpose();
        // Decoded straight to the reduced size; the full picture is never held.
        const int longer = std::max(size.width(), size.height());
        if (longer > maxPixels) {
            const double scale = double(maxPixels) / longer;
            // 4000x3000 with a limit of 512 gives scale 0.128 and 512x384. The floor of 1 matters
            // for very thin pictures: 10000x4 would otherwise round to a height of 0.
            QSize scaled(std::max(1, int(std::lround(size.width() * scale))),
                         std::max(1, int(std::lround(size.height() * scale))));
            if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                scaled.transpose();
            reader.setScaledSize(scaled);
        }
        return reader.read();
    });
}

// An "svg" extension keeps the artwork as vector data; anything else is decoded as a raster image.
// A missing file, a failed read and a failed decode all reach the caller as a null pointer.
std::shared_ptr<const Badge> TirakImages::image(const std::string& name, const std::string& extension)
{
    const auto badge = badges_.obtain(badgeKey(name, extension), [&]() -> std::shared_ptr<const Badge> {
        const auto file = bundle_.url(name, extension);
        if (!file)
            return nullptr;
        if (extension == "svg") {
            QFile in(path(*file));
            if (!in.open(QIODevice::ReadOnly))
                return nullptr;
            // At most 4 MiB, asked for by the file's size: a read of the cap
            // itself kept a 4 MiB buffer behind every small icon.
            return Badge::fromSvg(in.read(std::min<qint64>(in.size(), 4 * 1024 * 1024)));
        }
        QImageReader reader(path(*file));
        reader.setAutoTransform(true);
        return Badge::fromImage(reader.read());
    });
    return badge.value_or(nullptr);
}

bool TirakImages::holdsBackdrop(const std::string& name) const { return backdrops_.holds(backdropKey(name)); }

bool TirakImages::holdsThumbnail(const std::string& name, int maxPixels) const
{
    return thumbnails_.holds(thumbnailKey(name, maxPixels));
}

bool TirakImages::holdsBadge(const std::string& name, const std::string& extension) const
{
    return badges_.holds(badgeKey(name, extension));
}

bool TirakImages::holdsFilled(const std::string& name, QSize pixels) const
{
    return made_.holds(filledKey(name, pixels));
}

std::optional<std::string> artworkCreditsPath()
{
    // Looked up once per process; an absent file is remembered as well.
    static const std::optional<std::string> credits = []() -> std::optional<std::string> {
        if (auto file = TirakResources::bundle().url("MarketBackdrop-Credits", "txt"))
            return file->string();
        return std::nullopt;
    }();
    return credits;
}

} // namespace tirak
