#pragma once

// Images read from the resource bundle, decoded once and kept in byte- or
// count-limited caches that any thread may use. A missing or undecodable file
// gives no image and is looked up again next time. Pictures made at the size
// they are drawn are also kept on disk when a disk cache is given, so a later
// start reads them instead of decoding and scaling the artwork again.

#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/views/kit/PictureCache.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QPainter;
class QSvgRenderer;

namespace tirak {

// A small picture drawn at any size: a decoded raster image, or vector
// artwork (SVG) rendered at the size asked for.
class Badge {
public:
    static std::shared_ptr<const Badge> fromImage(QImage image);
    static std::shared_ptr<const Badge> fromSvg(const QByteArray& data); // null when it does not parse
    ~Badge();

    bool isVector() const { return !svg_.isEmpty(); }
    QSizeF size() const { return size_; }
    // Draws the picture into `target` (its own colours, smooth scaling).
    void paint(QPainter& painter, const QRectF& target) const;
    // The picture rendered at a pixel size (for vector artwork, at that size).
    QImage toImage(QSize pixels) const;

private:
    Badge() = default;
    QImage image_;
    QByteArray svg_;
    QSizeF size_;
    mutable std::mutex rendering_; // one QSvgRenderer is not safe from two threads
    mutable std::unique_ptr<QSvgRenderer> renderer_;
};

enum class ContentMode { fill, fit };

// The rectangle a picture of `source` size takes in `frame`, scaled to fill or
// fit, placed by `horizontal` (-1 left, 0 centre, +1 right) and centred vertically.
QRectF placedRect(QSizeF source, const QRectF& frame, ContentMode mode, int horizontal = 0);

class TirakImages {
public:
    explicit TirakImages(const ResourceBundle& bundle, PictureDiskCache* disk = nullptr);

    // The process-wide loaders over TirakResources::bundle() and the user's disk cache.
    static TirakImages& shared();

    static constexpr qsizetype backdropCostLimit = 25'165'824; // 24 MiB
    static constexpr qsizetype thumbnailCostLimit = 3'145'728; // 3 MiB
    // Two windows' scenery at twice the pixels, and the emblems and cards in view.
    static constexpr qsizetype filledCostLimit = 33'554'432; // 32 MiB
    // Every flag, coin and glyph a page shows at once.
    static constexpr qsizetype badgeCountLimit = 160;

    // "<name>.jpg" at full size.
    std::optional<QImage> backdrop(const std::string& name);
    // "<name>.jpg" decoded straight to a longer side of at most `maxPixels`.
    std::optional<QImage> thumbnail(const std::string& name, int maxPixels);
    // "<name>.jpg" as a frame of `pixels` filled with it shows it: scaled to
    // cover the frame and cropped around the centre, decoded straight to that
    // size. Kept on disk; the whole picture is never held.
    std::optional<QImage> filled(const std::string& name, QSize pixels);
    // "<name>.<extension>": png (raster) or svg (vector).
    std::shared_ptr<const Badge> image(const std::string& name, const std::string& extension);

    // The bundle's file of a picture, and the disk cache (none in tests that
    // give none), for processed pictures made elsewhere.
    std::optional<std::filesystem::path> file(const std::string& name, const std::string& extension) const;
    PictureDiskCache* disk() const { return made_.disk(); }
    // A picture made from `source` under `key`: from memory, else from disk,
    // else `make` (stored on disk unless the same family was stored at another
    // size a moment ago, as while a window is resized). None when `make` gives none.
    // Memory keeps the last two sizes used of a family; the sizes a resize passed stay on disk only.
    std::optional<QImage> made(const PictureKey& key, const std::filesystem::path& source,
                               const std::function<QImage()>& make);

    // The keys of what the loaders keep.
    static PictureKey backdropKey(const std::string& name);
    static PictureKey thumbnailKey(const std::string& name, int maxPixels);
    static PictureKey badgeKey(const std::string& name, const std::string& extension);
    static PictureKey filledKey(const std::string& name, QSize pixels);

    // For tests: whether a picture is held in memory.
    bool holdsBackdrop(const std::string& name) const;
    bool holdsThumbnail(const std::string& name, int maxPixels) const;
    bool holdsBadge(const std::string& name, const std::string& extension) const;
    bool holdsFilled(const std::string& name, QSize pixels) const;

    const ResourceBundle& bundle() const { return bundle_; }

private:
    const ResourceBundle& bundle_;
    PictureCache<QImage> backdrops_;
    PictureCache<QImage> thumbnails_;
    PictureCache<std::shared_ptr<const Badge>> badges_;
    PictureCache<QImage> made_;
};

// The picture in `file` scaled to cover `pixels` and cropped to them around
// its centre, decoded straight to that size where the format allows; null
// when the file cannot be read.
QImage decodeCovering(const std::filesystem::path& file, QSize pixels);

// The artwork credits text, when the bundle has one.
std::optional<std::string> artworkCreditsPath();

} // namespace tirak
