#pragma once

// Images read from the resource bundle, decoded once and kept in three
// byte- or count-limited caches that any thread may use. A missing or
// undecodable file gives no image and is looked up again next time.

#include "TirakCore/kit/TirakResources.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QRectF>
#include <QSize>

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
    explicit TirakImages(const ResourceBundle& bundle);

    // The process-wide loaders over TirakResources::bundle().
    static TirakImages& shared();

    static constexpr qsizetype backdropCostLimit = 25'165'824; // 24 MiB
    static constexpr qsizetype thumbnailCostLimit = 3'145'728; // 3 MiB
    static constexpr qsizetype badgeCountLimit = 16;

    // "<name>.jpg" at full size.
    std::optional<QImage> backdrop(const std::string& name);
    // "<name>.jpg" decoded straight to a longer side of at most `maxPixels`.
    std::optional<QImage> thumbnail(const std::string& name, int maxPixels);
    // "<name>.<extension>": png (raster) or svg (vector).
    std::shared_ptr<const Badge> image(const std::string& name, const std::string& extension);

    // For tests: whether a key is held ("iran-kashan", "iran-kashan-512", "coin-btc.png").
    bool holdsBackdrop(const std::string& name) const;
    bool holdsThumbnail(const std::string& key) const;
    bool holdsBadge(const std::string& key) const;

    const ResourceBundle& bundle() const { return bundle_; }

private:
    const ResourceBundle& bundle_;
    mutable std::mutex mutex_;
    QCache<QString, QImage> backdrops_;
    QCache<QString, QImage> thumbnails_;
    QCache<QString, std::shared_ptr<const Badge>> badges_;
};

// The artwork credits text, when the bundle has one.
std::optional<std::string> artworkCreditsPath();

} // namespace tirak
