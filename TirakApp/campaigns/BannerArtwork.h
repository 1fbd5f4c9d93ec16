#pragma once

// Checked banner artwork decoded for drawing: the first frame at once, every
// further frame of a GIF only when the animation asks for it, each at most
// 1440 pixels on its longer side. Frames are read in order by one cursor, so a
// long animation never holds more than one decoded frame besides the first.

#include "TirakCore/campaigns/BannerImage.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QImageReader;
class QBuffer;

namespace tirak {

class BannerArtwork {
public:
    static constexpr int maxPixels = 1440;

    // Null when the first frame does not decode.
    static std::shared_ptr<const BannerArtwork> make(const BannerImage& image);
    // Raw PNG or GIF bytes, checked here; for the house banner and tests.
    static std::shared_ptr<const BannerArtwork> fromBytes(const QByteArray& bytes);
    // The house banner "lomarin-banner.png" of the resource bundle, decoded
    // once per process; null when missing or undecodable.
    static std::shared_ptr<const BannerArtwork> fallback();

    ~BannerArtwork();

    const QImage& firstFrame() const { return firstFrame_; }
    // One display time per frame for a GIF; empty for a still picture.
    const std::vector<double>& durations() const { return durations_; }
    std::size_t frameCount() const { return durations_.empty() ? 1 : durations_.size(); }

    // Frame `index`: 0 is the first frame; none past the last or when it does
    // not decode. Asking for the frame after the last one asked is cheap; any
    // other index reads from the start. Any thread; one call at a time runs.
    std::optional<QImage> frame(std::size_t index) const;

private:
    BannerArtwork() = default;
    static QImage scaled(QImage image);

    QByteArray bytes_;
    QImage firstFrame_;
    std::vector<double> durations_;

    mutable std::mutex mutex_;
    mutable std::unique_ptr<QBuffer> buffer_;
    mutable std::unique_ptr<QImageReader> reader_;
    mutable std::size_t nextIndex_ = 0; // the frame the reader gives next
};

} // namespace tirak
