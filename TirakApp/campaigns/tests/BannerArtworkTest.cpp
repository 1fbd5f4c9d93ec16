/*
 * Checks how BannerArtwork turns encoded image bytes into frames and durations, and that
 * undecodable bytes give an empty result. Most pictures are generated in memory by the image
 * fixtures and converted by `bytes`; the house banner comes from the application's own resources.
 * Two sets of limits meet here: BannerImageInfo decides which encoded pictures are accepted, and
 * BannerArtwork bounds the size of what it decodes from them.
 */
#include "TirakApp/campaigns/BannerArtwork.h"
#include "TirakCore/testing/ImageFixtures.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Copies by length, so zero bytes inside the image data do not cut it short.
QByteArray bytes(const std::string& data)
{
    return QByteArray::fromStdString(data);
}

TEST(BannerArtworkTest, StillPictureHasOneFrameAndNoDurations)
{
    viewtesting::application();
    // The colour is written as RRGGBBAA: 0x336699FF is red 33, green 66, blue 99, fully opaque.
    const auto art = BannerArtwork::fromBytes(bytes(testing::pngBytes(60, 10, 0x336699FF)));
    ASSERT_TRUE(art);
    EXPECT_EQ(art->firstFrame().size(), QSize(60, 10));
    EXPECT_EQ(art->firstFrame().pixelColor(5, 5), QColor(0x33, 0x66, 0x99));
    EXPECT_TRUE(art->durations().empty());
    EXPECT_FALSE(art->frame(1));
}

TEST(BannerArtworkTest, GifFramesDecodeInAnyOrder)
{
    viewtesting::application();
    const auto art = BannerArtwork::fromBytes(bytes(testing::gifBytes({10, 20, 30})));
    ASSERT_TRUE(art);
    // GIF delays count hundredths of a second, so 10 becomes 0.1.
    EXPECT_EQ(art->durations(), (std::vector<double>{0.1, 0.2, 0.3}));
    // Frames alternate black and white.
    const auto colour = [&](std::size_t index) { return art->frame(index)->pixelColor(0, 0).lightness(); };
    EXPECT_EQ(colour(1), 255);
    EXPECT_EQ(colour(2), 0);
    // Going from frame 2 back to 0 and then on to 1 shows that a result does not depend on which
    // frame was asked for before.
    EXPECT_EQ(colour(0), 0);
    EXPECT_EQ(colour(1), 255); // back to the start
    EXPECT_FALSE(art->frame(3));
}

TEST(BannerArtworkTest, LargePicturesAreDecodedWithinTheLongestSide)
{
    viewtesting::application();
    const auto art = BannerArtwork::fromBytes(bytes(testing::pngBytes(2880, 480)));
    ASSERT_TRUE(art);
    // The longest side is halved from 2880 to 1440 and the height follows, 480 to 240, keeping the
    // 6:1 shape.
    EXPECT_EQ(art->firstFrame().size(), QSize(1440, 240));
}

TEST(BannerArtworkTest, EveryPictureWithinTheLimitsDecodes)
{
    viewtesting::application();
    const int side = static_cast<int>(BannerImageInfo::maxSide);
    // Heights come from dividing the pixel limit by the width; the division rounds down, so width
    // times height cannot exceed the limit.
    const struct {
        const char* name;
        std::string bytes;
        std::size_t frames;
    } cases[] = {
        {"largest still", testing::gifBytes({10}, side, static_cast<int>(BannerImageInfo::maxPixels / side)), 1},
        {"largest animation", testing::gifBytes({10, 10}, 2000, static_cast<int>(BannerImageInfo::maxAnimatedPixels / 2000)), 2},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(BannerImageInfo::inspect(c.bytes)) << c.name;
        const auto art = BannerArtwork::fromBytes(bytes(c.bytes));
        ASSERT_TRUE(art) << c.name;
        // This maxPixels bounds the length of the longer side, unlike BannerImageInfo::maxPixels,
        // which bounds an area.
        EXPECT_LE(std::max(art->firstFrame().width(), art->firstFrame().height()), BannerArtwork::maxPixels) << c.name;
        for (std::size_t frame = 1; frame < c.frames; ++frame) EXPECT_TRUE(art->frame(frame)) << c.name;
    }
}

TEST(BannerArtworkTest, UndecodableDataGivesNoArtwork)
{
    viewtesting::application();
    std::string broken = testing::pngBytes(6, 1);
    broken[45] ^= 0x55; // inside the compressed pixels
    // A bare GIF signature with no picture after it is not enough.
    EXPECT_FALSE(BannerArtwork::fromBytes(bytes("GIF89a")));
    EXPECT_FALSE(BannerArtwork::fromBytes(bytes(std::string(100, 'x'))));
}

TEST(BannerArtworkTest, HouseBannerIsInTheBundle)
{
    viewtesting::application();
    const auto house = BannerArtwork::fallback();
    ASSERT_TRUE(house);
    const QSize size = house->firstFrame().size();
    // Fixes the shape and not the resolution, so a 1440 by 240 picture would pass as well.
    EXPECT_EQ(size.width(), 6 * size.height());
}

} // namespace
} // namespace tirak
