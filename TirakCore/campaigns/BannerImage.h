#pragma once

// Banner artwork as downloaded, checked from its own bytes before anything
// decodes it: only PNG and GIF, complete, at most 8192 pixels a side, and a GIF
// of at most 1,000 frames. A still picture may have 32 megapixels, which the
// image reader's 128 MiB allocation limit still decodes at 4 bytes a pixel; an
// animated GIF's canvas at most 2 megapixels, since every frame is decoded at
// the full canvas while it shows (about 20 ms a frame, not a third of a second).
// The display time of every GIF frame is read here too; decoding the pictures
// is the view's business.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

enum class BannerImageFormat { png, gif };

struct BannerImageInfo {
    static constexpr std::int64_t maxSide = 8192;
    static constexpr std::int64_t maxPixels = 32'000'000;
    static constexpr std::int64_t maxAnimatedPixels = 2'000'000;
    static constexpr std::size_t maxFrames = 1000;

    BannerImageFormat format = BannerImageFormat::png;
    int width = 0;  // of the whole picture (a GIF's canvas, grown to hold every frame)
    int height = 0;
    std::size_t frameCount = 1;
    // Seconds per frame for a GIF; empty for a PNG, which is shown still
    // (an animated PNG counts as PNG).
    std::vector<double> durations;

    // None for any other format, a picture cut short, without frames, or
    // beyond the limits above.
    static std::optional<BannerImageInfo> inspect(std::string_view bytes);

    bool operator==(const BannerImageInfo&) const = default;
};

// A GIF frame's delay in hundredths of a second, or none when the frame has
// no delay: none, and anything under 0.02 s, shows for 0.1 s.
double bannerFrameDuration(std::optional<int> centiseconds);

// Checked artwork: its bytes (shared, never changed) and what inspection found.
struct BannerImage {
    std::shared_ptr<const std::string> bytes;
    BannerImageInfo info;
};

} // namespace tirak
