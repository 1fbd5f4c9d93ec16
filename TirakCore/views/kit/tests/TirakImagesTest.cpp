/*
 * Checks how TirakImages finds, decodes, sizes and caches pictures, both in memory and in the
 * PictureDiskCache behind it. The tests that use a Bundle write small pictures of known colours
 * into its folder, call open(), and then ask for backdrops, thumbnails, badges or filled pictures.
 * The holds… queries show what memory kept, while pixel samples show which source a picture came
 * from. The disk tests build further TirakImages objects over one cache, so that their memory
 * starts empty and only the disk carries over. The last test uses the shared instance and the real
 * artwork instead.
 */
#include "KitFixture.h"

#include "TirakCore/views/kit/PictureDiskCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace tirak {
namespace {

using kittest::at;
using kittest::Bundle;
using kittest::writePicture;
namespace fs = std::filesystem;

// The photograph is deleted between the two requests, so the second can succeed only from memory.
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
    // QImage copies that share the same pixels have the same cacheKey, while a second decode would
    // give a new one. Equal keys therefore prove that the picture was kept, which equal sizes
    // would not.
    EXPECT_EQ(second->cacheKey(), first->cacheKey());
}

// The number asked for is the wanted width, and the height follows the picture's proportions. Each
// width is cached apart, and making thumbnails must not leave the full backdrop in memory.
TEST(TirakImages, ThumbnailsAreDecodedToTheirSizeUnderTheirOwnKeys)
{
    Bundle b;
    writePicture(b.folder / "iran-kashan.jpg", {1600, 1000}, Qt::blue, "JPG");
    writePicture(b.folder / "small.jpg", {200, 100}, Qt::blue, "JPG");
    b.open();
    const auto big = b.images->thumbnail("iran-kashan", 512);
    const auto card = b.images->thumbnail("iran-kashan", 384);
    ASSERT_TRUE(big && card);
    // 1600 x 1000 at width 512 is a scale of 0.32, so the height is 320; at 384 the scale is 0.24
    // and the height 240.
    EXPECT_EQ(big->size(), QSize(512, 320));
    EXPECT_EQ(card->size(), QSize(384, 240));
    EXPECT_TRUE(b.images->holdsThumbnail("iran-kashan", 512));
    EXPECT_TRUE(b.images->holdsThumbnail("iran-kashan", 384));
    EXPECT_FALSE(b.images->holdsBackdrop("iran-kashan"));
    // Never enlarged.
    EXPECT_EQ(b.images->thumbnail("small", 384)->size(), QSize(200, 100));
}

// A PNG and an SVG of the same name are separate badges, so the extension must be part of the key.
// The number of badges held is limited by badgeCountLimit.
TEST(TirakImages, BadgesAreKeptPerNameAndExtensionAndCounted)
{
    Bundle b;
    writePicture(b.folder / "coin-btc.png", {64, 64}, Qt::yellow, "PNG");
    kittest::writeSvg(b.folder / "coin-btc.svg", "#00ff00");
    // Four more than the limit, so that loading them all must push some badges out.
    const int flags = int(TirakImages::badgeCountLimit) + 4;
    for (int i = 0; i < flags; ++i)
        writePicture(b.folder / ("flag-" + std::to_string(i) + ".png"), {8, 8}, Qt::green, "PNG");
    b.open();
    const auto png = b.images->image("coin-btc", "png");
    const auto svg = b.images->image("coin-btc", "svg");
    ASSERT_TRUE(png && svg);
    EXPECT_FALSE(png->isVector());
    EXPECT_TRUE(svg->isVector());
    EXPECT_TRUE(b.images->holdsBadge("coin-btc", "png"));
    EXPECT_TRUE(b.images->holdsBadge("coin-btc", "svg"));
    // The same pointer, not just an equal picture: a repeated request returns the cached object.
    EXPECT_EQ(b.images->image("coin-btc", "png").get(), png.get());

    for (int i = 0; i < flags; ++i)
        ASSERT_TRUE(b.images->image("flag-" + std::to_string(i), "png"));
    int held = 0;
    for (int i = 0; i < flags; ++i)
        held += b.images->holdsBadge("flag-" + std::to_string(i), "png");
    // The upper bound is the rule under test. The lower one, two below the limit, catches a cache
    // that throws away far more than it has to.
    EXPECT_LE(held, TirakImages::badgeCountLimit);
    EXPECT_GE(held, TirakImages::badgeCountLimit - 2);
    // A badge pushed out of the cache stays valid for whoever holds it.
    EXPECT_EQ(svg->toImage({10, 10}).pixelColor(5, 5), QColor(0, 255, 0));
}

TEST(TirakImages, AMissingOrBrokenFileGivesNothingAndIsNotCached)
{
    Bundle b;
    // The quote and the stray "<" in the colour spoil the markup, so the file exists but cannot be
    // parsed.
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
    EXPECT_FALSE(b.images->holdsBadge("broken", "svg"));
}

// Filling scales the photograph until it covers the frame and cuts off what sticks out evenly on
// both sides. The bands make it visible which columns survive the cut.
TEST(TirakImages, AFilledPictureIsTheMiddleOfThePhotographAtTheFramesPixelSize)
{
    Bundle b;
    // Three vertical bands: red, green, blue.
    QImage bands(1200, 600, QImage::Format_RGB32);
    for (int x = 0; x < 1200; ++x)
        for (int y = 0; y < 600; ++y)
            bands.setPixelColor(x, y, x < 400 ? Qt::red : x < 800 ? Qt::green : Qt::blue);
    ASSERT_TRUE(bands.save(QString::fromStdString((b.folder / "iran-kashan.jpg").string()), "JPG", 95));
    b.open();
    // A square, a frame wider than the picture's 2:1 shape, and one larger than the 1200 x 600
    // source. The last must still come out at its full size, so filled pictures are enlarged where
    // thumbnails are not.
    for (const QSize frame : {QSize(300, 300), QSize(90, 30), QSize(1500, 750)}) {
        const auto filled = b.images->filled("iran-kashan", frame);
        ASSERT_TRUE(filled) << frame.width();
        EXPECT_EQ(filled->size(), frame);
        EXPECT_TRUE(b.images->holdsFilled("iran-kashan", frame));
    }
    // A square frame shows the middle half, scaled to 600 x 300: 50 pixels of
    // red, the 200 of green, 50 of blue.
    const QImage square = *b.images->filled("iran-kashan", {300, 300});
    // The band edges fall at x = 50 and x = 250, and the samples lie on both sides of them, at
    // least ten pixels away, so that blur from scaling does not reach them.
    const std::pair<int, QRgb> expected[] = {{5, qRgb(255, 0, 0)},   {40, qRgb(255, 0, 0)}, {60, qRgb(0, 255, 0)},
                                             {240, qRgb(0, 255, 0)}, {260, qRgb(0, 0, 255)}, {294, qRgb(0, 0, 255)}};
    for (const auto& [x, colour] : expected) {
        const QColor seen = at(square, x, 150);
        // The tolerance of 40 allows for JPEG compression and scaling, yet still tells the three
        // pure colours apart.
        EXPECT_NEAR(seen.red(), qRed(colour), 40) << x;
        EXPECT_NEAR(seen.green(), qGreen(colour), 40) << x;
        EXPECT_NEAR(seen.blue(), qBlue(colour), 40) << x;
    }
    // A wide frame shows all three bands.
    const QImage wide = *b.images->filled("iran-kashan", {90, 30});
    // The scale is 90 / 1200 = 0.075, which gives 90 x 45, and only rows are cut to reach a height
    // of 30. Each band is then 30 pixels wide, so x = 5 is red and x = 85 is blue.
    EXPECT_GT(at(wide, 5, 15).red(), 200);
    EXPECT_GT(at(wide, 85, 15).blue(), 200);
    EXPECT_FALSE(b.images->holdsBackdrop("iran-kashan")) << "the whole picture is never kept";
    EXPECT_FALSE(b.images->filled("absent", {10, 10}));
    // A frame without area gives nothing, even though the photograph exists.
    EXPECT_FALSE(b.images->filled("iran-kashan", {0, 10}));
}

TEST(TirakImages, ALaterStartReadsFilledPicturesFromDiskAndReplacesABadEntry)
{
    Bundle b;
    writePicture(b.folder / "iran-kashan.jpg", {800, 500}, Qt::red, "JPG");
    b.open();
    const auto source = b.folder / "iran-kashan.jpg";
    PictureDiskCache disk(b.folder / "cache");
    const QSize frame(160, 100);
    // This TirakImages lives only for the one statement. Its memory is gone afterwards, and what
    // remains is the entry in the disk cache.
    ASSERT_TRUE(TirakImages(*b.bundle, &disk).filled("iran-kashan", frame));
    const PictureKey key = TirakImages::filledKey("iran-kashan", frame);
    ASSERT_TRUE(disk.load(key, source)) << "stored at its first making";

    // What is on disk is what a new process shows: no decoding of the photograph.
    QImage marked(frame, QImage::Format_RGB32);
    // Green differs from the red photograph, so the colour returned below tells whether it came
    // from the disk or from a new decode.
    marked.fill(Qt::green);
    disk.store(key, source, marked);
    EXPECT_EQ(at(*TirakImages(*b.bundle, &disk).filled("iran-kashan", frame), 80, 50), QColor(Qt::green));

    // A damaged entry is never shown: the photograph is decoded and stored again.
    disk.settle();
    // Opening for both reading and writing keeps the existing bytes; opening for output alone
    // would empty the file. The entry must already be on disk, since this mode does not create
    // one.
    std::fstream entry(disk.entryFile(key), std::ios::in | std::ios::out | std::ios::binary);
    // One byte near the end is overwritten in place. The length stays the same, so a check of the
    // file size alone would not notice the damage.
    entry.seekp(-7, std::ios::end);
    entry.put('\x55');
    entry.close();
    const auto fresh = TirakImages(*b.bundle, &disk).filled("iran-kashan", frame);
    ASSERT_TRUE(fresh);
    EXPECT_GT(at(*fresh, 80, 50).red(), 220);
    EXPECT_LT(at(*fresh, 80, 50).green(), 40);
    ASSERT_TRUE(disk.load(key, source));
    // Red in the cache itself shows that the damaged entry was replaced, not merely passed over.
    EXPECT_GT(at(*disk.load(key, source), 80, 50).red(), 220);
}

// After an upgrade the pictures the older build kept are drawn anew, even
// though the artwork they were made from is the same file.
TEST(TirakImages, AFilledPictureKeptByAnotherBuildIsNotShown)
{
    Bundle b;
    writePicture(b.folder / "iran-kashan.jpg", {800, 500}, Qt::red, "JPG");
    b.open();
    PictureDiskCache disk(b.folder / "cache");
    PictureKey earlier = TirakImages::filledKey("iran-kashan", {160, 100});
    // Everything else in the key matches what the request below will use, so only the build can
    // make the green entry miss.
    earlier.build = "0.0.9-5e1f0c2a9b7d";
    QImage green(160, 100, QImage::Format_RGB32);
    green.fill(Qt::green);
    disk.store(earlier, b.folder / "iran-kashan.jpg", green);
    disk.settle();
    const QColor shown = at(*TirakImages(*b.bundle, &disk).filled("iran-kashan", {160, 100}), 80, 50);
    EXPECT_GT(shown.red(), 220) << "decoded from the photograph";
    EXPECT_LT(shown.green(), 40);
}

// Ten widths are asked for in quick succession from one TirakImages. All are delivered, but only
// one may reach the disk, or a resize would write a file for every frame.
TEST(TirakImages, PicturesOfOneFamilyAreWrittenToDiskOncePerMomentWhileTheSizeChanges)
{
    Bundle b;
    // Small, so the frames below take far less than the writing interval.
    writePicture(b.folder / "iran-kashan.jpg", {64, 40}, Qt::red, "JPG");
    b.open();
    PictureDiskCache disk(b.folder / "cache");
    TirakImages images(*b.bundle, &disk);
    const auto source = b.folder / "iran-kashan.jpg";
    // A window being resized: a new size each frame.
    for (int width = 30; width < 40; ++width)
        ASSERT_TRUE(images.filled("iran-kashan", {width, 20}));
    int stored = 0;
    // Counts the widths found on disk; which of them was stored is left open.
    for (int width = 30; width < 40; ++width)
        stored += disk.load(TirakImages::filledKey("iran-kashan", {width, 20}), source).has_value();
    EXPECT_EQ(stored, 1);
}

// A resized window asks for its scenery at every size it passes; memory
// keeps the last two sizes used of that picture (the window's, the panel's) and
// lets the rest go, where the byte limit alone kept some 30 MB of them.
TEST(TirakImages, MemoryKeepsTheLastTwoSizesOfAPicture)
{
    Bundle b;
    writePicture(b.folder / "iran-kashan.jpg", {64, 40}, Qt::red, "JPG");
    writePicture(b.folder / "iran-damavand.jpg", {64, 40}, Qt::blue, "JPG");
    b.open();
    TirakImages images(*b.bundle);
    // Asked for before all the others, this would be the first to go if the limit of two counted
    // across pictures. That it survives shows that the limit holds for each picture apart.
    ASSERT_TRUE(images.filled("iran-damavand", {20, 20}));
    ASSERT_TRUE(images.filled("iran-kashan", {10, 20}));
    // Widths 30 and 31 already push out 10, and the loop ends with 34 and 35 held. Asking for 10
    // again leaves 35 and 10, and then 36 leaves 10 and 36.
    for (int width = 30; width < 36; ++width)
        ASSERT_TRUE(images.filled("iran-kashan", {width, 20}));
    // Used again, the panel's size counts as recent.
    ASSERT_TRUE(images.filled("iran-kashan", {10, 20}));
    ASSERT_TRUE(images.filled("iran-kashan", {36, 20}));
    for (const int width : {10, 36})
        EXPECT_TRUE(images.holdsFilled("iran-kashan", {width, 20})) << width;
    for (int width = 30; width < 36; ++width)
        EXPECT_FALSE(images.holdsFilled("iran-kashan", {width, 20})) << width;
    EXPECT_TRUE(images.holdsFilled("iran-damavand", {20, 20})) << "another picture is not touched";
    // A size let go is made again when asked for.
    EXPECT_EQ(images.filled("iran-kashan", {30, 20})->size(), QSize(30, 20));
}

// Six threads ask for the same few pictures at once, so that first decodes and cache hits overlap.
// Failures are counted in an atomic and judged after the join, on the main thread.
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
        // t is captured by value because the loop changes it while the threads run. The references
        // stay valid because all threads are joined before the test returns.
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
    // Width 256 belongs to odd rounds, so photo-0 gets it from the odd threads, for example t = 1
    // in round 3: (1 + 3) % 4 = 0.
    EXPECT_TRUE(b.images->holdsThumbnail("photo-0", 256));
}

// Asks for a sample of real names through each way of loading, thumbnail, PNG and SVG, so that
// artwork left out of the bundle shows up here and not as a gap on screen.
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
