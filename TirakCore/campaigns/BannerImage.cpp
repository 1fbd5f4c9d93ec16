/*
 * Checks PNG and GIF bytes by walking their block structure without decoding a pixel. The
 * signature picks the walker, which moves a bounds-checked Reader from block to block, gathers
 * size and frame times, and gives up at the first read past the end. A picture is accepted only
 * once its end marker is reached, it has image data or a frame, and its size is within the limits.
 */
#include "TirakCore/campaigns/BannerImage.h"

#include <algorithm>

namespace tirak {

namespace {

// A cursor over bytes it does not own. The offset never passes the end, and a read that does not
// fit returns none or false without moving.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // Compares with what is left instead of adding to the offset, so a huge count cannot overflow.
    bool has(std::size_t count) const { return count <= bytes_.size() - offset_; }
    bool atEnd() const { return offset_ == bytes_.size(); }
    bool skip(std::size_t count)
    {
        if (!has(count)) return false;
        offset_ += count;
        return true;
    }
    std::optional<std::uint8_t> byte()
    {
        if (!has(1)) return std::nullopt;
        return static_cast<std::uint8_t>(bytes_[offset_++]);
    }
    std::optional<std::uint32_t> big32()
    {
        if (!has(4)) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes_[offset_++]);
        return value;
    }
    std::optional<std::uint16_t> little16()
    {
        if (!has(2)) return std::nullopt;
        const auto low = static_cast<std::uint8_t>(bytes_[offset_]);
        const auto high = static_cast<std::uint8_t>(bytes_[offset_ + 1]);
        offset_ += 2;
        return static_cast<std::uint16_t>(low | (high << 8));
    }
    std::optional<std::string_view> take(std::size_t count)
    {
        if (!has(count)) return std::nullopt;
        const auto part = bytes_.substr(offset_, count);
        offset_ += count;
        return part;
    }

private:
    std::string_view bytes_;
    std::size_t offset_ = 0;
};

// Both sides are checked before the product, which is then at most 8192 × 8192 = 67,108,864 and
// cannot overflow.
bool withinLimits(std::int64_t width, std::int64_t height, std::int64_t maxPixels = BannerImageInfo::maxPixels)
{
    return width > 0 && height > 0 && width <= BannerImageInfo::maxSide && height <= BannerImageInfo::maxSide
        && width * height <= maxPixels;
}

constexpr std::string_view pngSignature("\x89PNG\r\n\x1a\n", 8);

// Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The CRC is skipped, not
// verified. IHDR must come first, and bytes after IEND are ignored.
std::optional<BannerImageInfo> inspectPng(Reader reader)
{
    reader.skip(pngSignature.size());
    BannerImageInfo info;
    info.format = BannerImageFormat::png;
    bool first = true;
    bool sawData = false;
    for (;;) {
        const auto length = reader.big32();
        const auto type = reader.take(4);
        if (!length || !type || *length > 0x7FFFFFFFu) return std::nullopt;
        if (first) {
            if (*type != "IHDR" || *length != 13) return std::nullopt;
            const auto width = reader.big32();
            const auto height = reader.big32();
            const auto depth = reader.byte();
            // 16 bits a channel decode at 8 bytes a pixel: half as many fit.
            const auto limit = depth == 16 ? BannerImageInfo::maxPixels / 2 : BannerImageInfo::maxPixels;
            if (!width || !height || !depth || !withinLimits(*width, *height, limit)) return std::nullopt;
            info.width = static_cast<int>(*width);
            info.height = static_cast<int>(*height);
            // Of the 13 header bytes, 9 are read by now: width, height and depth. That leaves 4,
            // plus 4 for the CRC.
            if (!reader.skip(4 + 4)) return std::nullopt; // the rest of the header and its CRC
            first = false;
            continue;
        }
        if (*type == "IDAT") sawData = true;
        if (!reader.skip(*length + std::size_t{4})) return std::nullopt; // cut short
        if (*type == "IEND") return sawData ? std::optional(info) : std::nullopt;
    }
}

// GIF data comes as runs of a size byte and that many bytes, closed by a size of 0. False means
// the bytes ended before that closing zero.
bool skipSubBlocks(Reader& reader)
{
    for (;;) {
        const auto size = reader.byte();
        if (!size) return false;
        if (*size == 0) return true;
        if (!reader.skip(*size)) return false;
    }
}

// The top bit says whether a table follows, and the low three bits give its size at 3 bytes a
// colour. 0x80 means 2 colours or 6 bytes; 0x87 means 256 colours or 768 bytes.
bool skipColorTable(Reader& reader, std::uint8_t packed)
{
    if (!(packed & 0x80)) return true;
    return reader.skip(3 * (std::size_t{2} << (packed & 0x07)));
}

std::optional<BannerImageInfo> inspectGif(Reader reader)
{
    // The six signature bytes were already matched by inspect.
    reader.skip(6);
    const auto screenWidth = reader.little16();
    const auto screenHeight = reader.little16();
    const auto packed = reader.byte();
    if (!screenWidth || !screenHeight || !packed || !reader.skip(2) || !skipColorTable(reader, *packed))
        return std::nullopt;

    BannerImageInfo info;
    info.format = BannerImageFormat::gif;
    std::int64_t width = *screenWidth;
    std::int64_t height = *screenHeight;
    // A delay is stored in a block ahead of the frame it belongs to, so it is held here until that
    // frame is read.
    std::optional<int> pendingDelay;
    for (;;) {
        const auto introducer = reader.byte();
        if (!introducer) return std::nullopt; // no trailer: cut short
        if (*introducer == 0x3B) break;
        if (*introducer == 0x21) {
            const auto label = reader.byte();
            if (!label) return std::nullopt;
            if (*label == 0xF9) {
                const auto size = reader.byte();
                if (!size) return std::nullopt;
                if (*size >= 4) {
                    const auto flags = reader.byte();
                    const auto delay = reader.little16();
                    // Flags and delay have used 3 bytes of the block; with the usual size of 4,
                    // one byte is left to skip.
                    if (!flags || !delay || !reader.skip(*size - 3)) return std::nullopt;
                    pendingDelay = *delay;
                } else if (!reader.skip(*size)) {
                    return std::nullopt;
                }
            }
            if (!skipSubBlocks(reader)) return std::nullopt;
            continue;
        }
        if (*introducer != 0x2C) return std::nullopt;
        const auto left = reader.little16();
        const auto top = reader.little16();
        const auto frameWidth = reader.little16();
        const auto frameHeight = reader.little16();
        const auto framePacked = reader.byte();
        if (!left || !top || !frameWidth || !frameHeight || !framePacked || !skipColorTable(reader, *framePacked))
            return std::nullopt;
        if (!reader.skip(1) || !skipSubBlocks(reader)) return std::nullopt; // code size, then the pixels
        // Tested before adding, so exactly 1,000 frames pass and the next one refuses the whole
        // picture.
        if (info.durations.size() == BannerImageInfo::maxFrames) return std::nullopt;
        info.durations.push_back(bannerFrameDuration(pendingDelay));
        // Without this, a frame that has no delay of its own would inherit the previous frame's.
        pendingDelay.reset();
        // Decoders grow the canvas to hold a frame that reaches past it.
        width = std::max<std::int64_t>(width, std::int64_t{*left} + *frameWidth);
        height = std::max<std::int64_t>(height, std::int64_t{*top} + *frameHeight);
    }
    // The pixel limit depends on the frame count, so it can be chosen only after the whole file is
    // walked.
    const auto limit = info.durations.size() > 1 ? BannerImageInfo::maxAnimatedPixels : BannerImageInfo::maxPixels;
    if (info.durations.empty() || !withinLimits(width, height, limit)) return std::nullopt;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.frameCount = info.durations.size();
    return info;
}

} // namespace

// Delays of 0 and 1 give 0.1 s, while 2 gives exactly 0.02 s and is kept.
double bannerFrameDuration(std::optional<int> centiseconds)
{
    if (!centiseconds) return 0.1;
    const double seconds = *centiseconds / 100.0;
    return seconds < 0.02 ? 0.1 : seconds;
}

std::optional<BannerImageInfo> BannerImageInfo::inspect(std::string_view bytes)
{
    if (bytes.starts_with(pngSignature)) return inspectPng(Reader(bytes));
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return inspectGif(Reader(bytes));
    return std::nullopt;
}

} // namespace tirak
