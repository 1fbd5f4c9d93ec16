#include "KitFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tirak {
namespace {

using kittest::Bundle;
using kittest::writePicture;
namespace fs = std::filesystem;

TEST(TirakImages, ABackdropIsDecodedOnceAndThenServedFromTheCache)
{
    Bundle b;
    writePicture(b.folder / "iran-kashan.jpg", {800, 400}, Qt::red, "JPG");
    b.open();
    const auto first = b.images->backdrop("iran-kashan");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(800, 400));
    EXPECT_TRUE(b.images->holdsBackdrop("iran-kashan"));
    fs::remove(b.folder / "iran-kashan.jpg");
    const auto second = b.images->backdrop("iran-kashan");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cacheKey(), first->cacheKey());
}

TEST(TirakImages, ThumbnailsAreDecodedToTheirSizeUnderTheirOwnKeys)
{
    Bundle b;
    writePicture(b.folder / "iran-kashan.jpg", {1600, 1000}, Qt::blue, "JPG");
    writePicture(b.folder / "small.jpg", {200, 100}, Qt::blue, "JPG");
    b.open();
    const auto big = b.images->thumbnail("iran-kashan", 512);
    const auto card = b.images->thumbnail("iran-kashan", 384);
    ASSERT_TRUE(big && card);
    EXPECT_EQ(big->size(), QSize(512, 320));
    EXPECT_EQ(card->size(), QSize(384, 240));
    EXPECT_TRUE(b.images->holdsThumbnail("iran-kashan-512"));
    EXPECT_TRUE(b.images->holdsThumbnail("iran-kashan-384"));
    EXPECT_FALSE(b.images->holdsBackdrop("iran-kashan"));
    // Never enlarged.
    EXPECT_EQ(b.images->thumbnail("small", 384)->size(), QSize(200, 100));
}

TEST(TirakImages, BadgesAreKeptPerNameAndExtensionAndCounted)
{
    Bundle b;
    writePicture(b.folder / "coin-btc.png", {64, 64}, Qt::yellow, "PNG");
    kittest::writeSvg(b.folder / "coin-btc.svg", "#00ff00");
    for (int i = 0; i < 20; ++i)
        writePicture(b.folder / ("flag-" + std::to_string(i) + ".png"), {8, 8}, Qt::green, "PNG");
    b.open();
    const auto png = b.images->image("coin-btc", "png");
    const auto svg = b.images->image("coin-btc", "svg");
    ASSERT_TRUE(png && svg);
    EXPECT_FALSE(png->isVector());
    EXPECT_TRUE(svg->isVector());
    EXPECT_TRUE(b.images->holdsBadge("coin-btc.png"));
    EXPECT_TRUE(b.images->holdsBadge("coin-btc.svg"));
    EXPECT_EQ(b.images->image("coin-btc", "png").get(), png.get());

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(b.images->image("flag-" + std::to_string(i), "png"));
    int held = 0;
    for (int i = 0; i < 20; ++i)
        held += b.images->holdsBadge("flag-" + std::to_string(i) + ".png");
    EXPECT_LE(held, 16);
    EXPECT_GE(held, 14);
    // A badge pushed out of the cache stays valid for whoever holds it.
    EXPECT_EQ(svg->toImage({10, 10}).pixelColor(5, 5), QColor(0, 255, 0));
}

TEST(TirakImages, AMissingOrBrokenFileGivesNothingAndIsNotCached)
{
    Bundle b;
    kittest::writeSvg(b.folder / "broken.svg", "#00ff00\" <");
    testing::writeFile(b.folder / "broken.jpg", "not a jpeg");
    b.open();
    EXPECT_FALSE(b.images->backdrop("absent"));
    EXPECT_FALSE(b.images->thumbnail("absent", 512));
    EXPECT_FALSE(b.images->image("absent", "png"));
    EXPECT_FALSE(b.images->image("broken", "svg"));
    EXPECT_FALSE(b.images->backdrop("broken"));
    EXPECT_FALSE(b.images->thumbnail("broken", 384));
    EXPECT_FALSE(b.images->holdsBackdrop("absent"));
    EXPECT_FALSE(b.images->holdsBadge("broken.svg"));
}

TEST(TirakImages, ManyThreadsShareTheCaches)
{
    Bundle b;
    for (int i = 0; i < 4; ++i) {
        writePicture(b.folder / ("photo-" + std::to_string(i) + ".jpg"), {640, 400}, Qt::darkCyan, "JPG");
        writePicture(b.folder / ("logo-" + std::to_string(i) + ".png"), {32, 32}, Qt::darkCyan, "PNG");
    }
    b.open();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const std::string n = std::to_string((t + round) % 4);
                failures += !b.images->backdrop("photo-" + n);
                failures += !b.images->thumbnail("photo-" + n, 128 + 128 * (round % 2));
                failures += !b.images->image("logo-" + n, "png");
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(b.images->holdsThumbnail("photo-0-256"));
}

TEST(TirakImages, TheBundleCarriesTheArtworkItNames)
{
    viewtesting::application();
    TirakImages& images = TirakImages::shared();
    for (const char* name : {"iran-damavand", "scene-space-settings", "market-usd", "listed-ir-tedpix"})
        EXPECT_TRUE(images.thumbnail(name, 64)) << name;
    for (const char* name : {"flag-us", "flag-ir", "coin-btc", "lomarin-en"})
        EXPECT_TRUE(images.image(name, "png")) << name;
    for (const char* name : {"metal-18k", "nav-calendar", "nav-calendar-selected", "nav-converter-selected"})
        EXPECT_TRUE(images.image(name, "svg")) << name;
    EXPECT_TRUE(artworkCreditsPath());
}

} // namespace
} // namespace tirak
