/*
 * Turns banner bytes into images. make() accepts a picture once its first frame decodes,
 * fromBytes() inspects raw bytes before calling it, and fallback() feeds it a bundled file.
 * Further frames come from frame(), which moves a mutex-guarded reader forward and reopens it to
 * go back.
 */
#include "TirakApp/campaigns/BannerArtwork.h"

#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/platform/SharedFile.h"

#include <QBuffer>
#include <QImageReader>

namespace tirak {

// Defined here because the header only forward-declares QBuffer and QImageReader, and unique_ptr
// needs the complete types to delete them.
BannerArtwork::~BannerArtwork() = default;

QImage BannerArtwork::scaled(QImage image)
{
    if (image.isNull()) return image;
    // Only shrinks: 2880 by 1000 becomes 1440 by 500, smaller pictures stay as they are.
    if (image.width() > maxPixels || image.height() > maxPixels)
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::shared_ptr<const BannerArtwork> BannerArtwork::make(const BannerImage& image)
{
    if (!image.bytes) return nullptr;
    std::shared_ptr<BannerArtwork> artwork(new BannerArtwork);
    artwork->bytes_ = QByteArray(image.bytes->data(), static_cast<qsizetype>(image.bytes->size()));
    if (image.info.format == BannerImageFormat::gif) artwork->durations_ = image.info.durations;
    // firstFrame_ is still null, so this call really decodes; later requests for frame 0 return
    // the stored image.
    const auto first = artwork->frame(0);
    if (!first) return nullptr;
    artwork->firstFrame_ = *first;
    return artwork;
}

std::shared_ptr<const BannerArtwork> BannerArtwork::fromBytes(const QByteArray& bytes)
{
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    auto info = BannerImageInfo::inspect(view);
    if (!info) return nullptr;
    return make({std::make_shared<const std::string>(view), std::move(*info)});
}

std::shared_ptr<const BannerArtwork> BannerArtwork::fallback()
{
    static const std::shared_ptr<const BannerArtwork> house = []() -> std::shared_ptr<const BannerArtwork> {
        const auto path = TirakResources::bundle().url("lomarin-banner", "png");
        if (!path) return nullptr;
        const auto bytes = readFile(*path);
        if (!bytes) return nullptr;
        return fromBytes(QByteArray::fromStdString(*bytes));
    }();
    return house;
}

std::optional<QImage> BannerArtwork::frame(std::size_t index) const
{
    std::lock_guard lock(mutex_);
    if (index > 0 && !firstFrame_.isNull() && index >= frameCount()) return std::nullopt;
    if (index == 0 && !firstFrame_.isNull()) return firstFrame_;
    // With frame 3 just read, nextIndex_ is 4: asking for 5 skips one frame, asking for 2 reopens
    // the data.
    if (!reader_ || index < nextIndex_) {
        // The reader points into the old buffer, so it goes first.
        reader_.reset();
        buffer_ = std::make_unique<QBuffer>();
        buffer_->setData(bytes_);
        buffer_->open(QIODevice::ReadOnly);
        reader_ = std::make_unique<QImageReader>(buffer_.get(), durations_.empty() ? "png" : "gif");
        reader_->setAutoTransform(false);
        nextIndex_ = 0;
    }
    while (nextIndex_ < index) {
        if (reader_->read().isNull()) {
            reader_.reset();
            return std::nullopt;
        }
        ++nextIndex_;
    }
    QImage image = reader_->read();
    ++nextIndex_;
    if (image.isNull()) {
        reader_.reset();
        return std::nullopt;
    }
    return scaled(std::move(image));
}

} // namespace tirak
