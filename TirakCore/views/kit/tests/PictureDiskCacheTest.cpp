/*
 * Checks a disk cache that keeps pictures under a key and the file they were made from. Except for
 * the last one, the tests start from a Folder with its own source file and go through store,
 * settle and load. settle comes before anything that opens, harms, copies or dates an entry file,
 * because a stored picture may still be waiting to be written. The header test also counts memory,
 * through hooks that share two atomics with largestAllocationOf.
 */
#include "TirakCore/views/kit/PictureDiskCache.h"

#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

// The sanitizer's allocation hooks, when the tests run under it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*))
    __attribute__((weak));

namespace tirak {
namespace {

namespace fs = std::filesystem;

// The one black corner keeps the picture from being uniform, so a flipped or shifted copy does not
// compare equal.
QImage picture(QSize size, QColor color, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, format);
    image.fill(color);
    image.setPixelColor(0, 0, Qt::black);
    return image;
}

// A key of the tests' own kind.
PictureKey scene(const std::string& subject) { return {.kind = "scene", .subject = subject}; }

// Gates the hook, which stays installed once set, so that allocations outside the measured call
// are ignored.
std::atomic<bool> watching{false};
std::atomic<std::size_t> largestAllocation{0};

// Runs inside the allocator on whichever thread allocates, so it must not allocate itself and
// shares its result through atomics.
void noteAllocation(const volatile void*, std::size_t size)
{
    if (!watching.load(std::memory_order_relaxed)) return;
    // A failed exchange reloads `seen`. With 100 recorded and 300 coming in, another thread may
    // store 500 first; the exchange then fails, 300 > 500 is false, and 500 stays.
    std::size_t seen = largestAllocation.load();
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {}
}

// The installer takes a pair of hooks; frees do not change which single allocation was largest.
void noteFree(const volatile void*) {}

// The largest allocation `run` made, when allocations can be watched here.
std::optional<std::size_t> largestAllocationOf(const std::function<void()>& run)
{
    // The weak symbol is null without the sanitizer, hence the test before the call. Being static,
    // the hooks go in once per process, and before `watching` is set.
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks &&
                               __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
    largestAllocation = 0;
    watching = true;
    // Runs even when nothing can be measured, so the caller still gets the effects of `run`.
    run();
    watching = false;
    if (!hooked) return std::nullopt;
    return largestAllocation.load();
}

// `root` must stay declared before `source`, whose initialiser uses it. The source is plain text
// despite its name, as the tests hand over finished pictures themselves.
struct Folder {
    testing::TempDir root;
    fs::path source = root / "source.jpg";
    Folder() { testing::writeFile(source, "the artwork"); }
};

TEST(PictureDiskCache, APictureComesBackAsStoredUnderItsKeyAndSource)
{
    Folder f;
    PictureDiskCache cache(f.root / "pictures");
    EXPECT_FALSE(cache.load(scene("10x10"), f.source)) << "nothing stored yet";
    // Lines longer than the pixels fill, as in a picture over a wider buffer.
    constexpr int paddedLine = 37 * 4 + 20;
    // Each line takes 168 bytes, of which 37 x 4 = 148 are pixels and 20 are padding. The image
    // only borrows this buffer, so the vector must outlive it.
    std::vector<uchar> wide(std::size_t(paddedLine) * 21, 0xee);
    QImage padded(wide.data(), 37, 21, paddedLine, QImage::Format_ARGB32_Premultiplied);
    padded.fill(QColor(10, 200, 30));
    padded.setPixelColor(36, 20, Qt::black);
    // If drawing had moved the image to a tighter buffer, the padded case would no longer test
    // padding.
    ASSERT_EQ(padded.bytesPerLine(), paddedLine);
    const std::pair<const char*, QImage> pictures[] = {
        {"premultiplied", picture({37, 21}, QColor(10, 200, 30), QImage::Format_ARGB32_Premultiplied)},
        {"opaque", picture({37, 21}, QColor(10, 200, 30), QImage::Format_RGB32)},
        {"padded lines", padded},
    };
    for (const auto& [name, stored] : pictures) {
        // All three go under one key, so each store must also replace the picture before it.
        cache.store(scene("37x21"), f.source, stored);
        cache.settle(); // read back from the disk, not from the pictures waiting to be written
        const auto loaded = cache.load(scene("37x21"), f.source);
        ASSERT_TRUE(loaded) << name;
        EXPECT_EQ(loaded->format(), stored.format()) << name;
        EXPECT_EQ(*loaded, stored) << name;
    }
    // Another format is kept premultiplied.
    cache.store(scene("indexed"), f.source, picture({4, 4}, Qt::red, QImage::Format_RGB888));
    ASSERT_TRUE(cache.load(scene("indexed"), f.source));
    // Reads away from (0, 0), which picture() paints black.
    EXPECT_EQ(cache.load(scene("indexed"), f.source)->pixelColor(2, 2), QColor(Qt::red));
    EXPECT_FALSE(cache.load(scene("other"), f.source));
}

TEST(PictureDiskCache, DamagedStaleOrForeignEntriesReadAsAbsent)
{
    Folder f;
    PictureDiskCache cache(f.root / "pictures");
    const PictureKey key = scene("20x10");
    // Tells whether the entry still loads after the harm. Each call stores a fresh picture, so
    // harms do not add up, and loads it first to show that the harm is what makes it absent.
    // EXPECT is used because ASSERT cannot return from a lambda with a result.
    const auto spoil = [&](const std::function<void(const fs::path&)>& harm) {
        cache.store(key, f.source, picture({20, 10}, Qt::blue));
        EXPECT_TRUE(cache.load(key, f.source));
        cache.settle();
        harm(cache.entryFile(key));
        return cache.load(key, f.source).has_value();
    };
    const std::pair<const char*, std::function<void(const fs::path&)>> harms[] = {
        {"a changed pixel",
         [](const fs::path& entry) {
             // Opening for both reading and writing keeps the existing bytes; writing alone would
             // empty the file.
             std::fstream file(entry, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(-3, std::ios::end);
             file.put('\x7f');
         }},
        {"cut short", [](const fs::path& entry) { fs::resize_file(entry, fs::file_size(entry) - 40); }},
        {"longer", [](const fs::path& entry) { std::ofstream(entry, std::ios::app | std::ios::binary) << "more"; }},
        {"not an entry", [](const fs::path& entry) { testing::writeFile(entry, "garbage"); }},
        {"empty", [](const fs::path& entry) { testing::writeFile(entry, ""); }},
        {"a format outside QImage::Format",
         [](const fs::path& entry) {
             std::fstream file(entry, std::ios::in | std::ios::out | std::ios::binary);
             const std::uint32_t format = 0x54070004; // at offset 20 of the header
             file.seekp(20);
             file.write(reinterpret_cast<const char*>(&format), sizeof format);
         }},
        {"a changed source", [&](const fs::path&) { testing::writeFile(f.source, "the artwork, redrawn"); }},
    };
    for (const auto& [name, harm] : harms)
        EXPECT_FALSE(spoil(harm)) << name;
    // Another key that lands on the same file is not this key.
    cache.store(key, f.source, picture({20, 10}, Qt::blue));
    cache.settle();
    // The copy is undamaged and sits where the other key looks, so only what the entry records
    // about its key can give it away.
    fs::copy_file(cache.entryFile(key), cache.entryFile(scene("other")), fs::copy_options::overwrite_existing);
    EXPECT_FALSE(cache.load(scene("other"), f.source));
    // A source that is gone makes every entry of it absent.
    fs::remove(f.source);
    EXPECT_FALSE(cache.load(key, f.source));
}

// Pictures on disk outlive the code that drew them: one kept by another
// build reads as absent, even in the file this build's key names.
TEST(PictureDiskCache, AnEntryWrittenByAnotherBuildIsNotShown)
{
    Folder f;
    PictureDiskCache cache(f.root / "pictures");
    const PictureKey mine = scene("20x10");
    // Copied first, so that the build is the only difference between the two keys.
    PictureKey theirs = mine;
    theirs.build = "0.0.9-5e1f0c2a9b7d";
    ASSERT_EQ(mine.build, pictureBuild());
    ASSERT_NE(mine.text(), theirs.text());
    cache.store(theirs, f.source, picture({20, 10}, Qt::blue));
    cache.settle();
    EXPECT_TRUE(cache.load(theirs, f.source)) << "that build still reads its own";
    EXPECT_FALSE(cache.load(mine, f.source));
    fs::copy_file(cache.entryFile(theirs), cache.entryFile(mine), fs::copy_options::overwrite_existing);
    EXPECT_FALSE(cache.load(mine, f.source));
}

// A header promising more pixels than the entry holds is refused before any
// memory is taken for them: at worst a 16384 x 16384 picture, 1 GiB.
TEST(PictureDiskCache, ADamagedHeaderNeverAllocatesMoreThanTheFileHolds)
{
    Folder f;
    PictureDiskCache cache(f.root / "pictures");
    const PictureKey key = scene("20x10");
    // Offsets in the header: width 12, height 16, bytes per line 24.
    const std::pair<const char*, std::vector<std::pair<int, std::uint32_t>>> damages[] = {
        {"the largest picture", {{12, 16384}, {16, 16384}, {24, 16384 * 4}}},
        {"taller", {{16, 16384}}},
        {"wider, its lines alike", {{12, 16384}, {24, 16384 * 4}}},
        {"longer lines", {{24, 0xfffffff0u}}},
    };
    bool watched = true;
    for (const auto& [name, fields] : damages) {
        cache.store(key, f.source, picture({20, 10}, Qt::blue));
        cache.settle();
        ASSERT_TRUE(cache.load(key, f.source)) << name;
        const fs::path entry = cache.entryFile(key);
        {
            // The inner scope closes the stream, so the damage is in the file before it is
            // measured and loaded.
            std::fstream file(entry, std::ios::in | std::ios::out | std::ios::binary);
            for (const auto& [offset, value] : fields) {
                file.seekp(offset);
                file.write(reinterpret_cast<const char*>(&value), sizeof value);
            }
        }
        const auto entrySize = fs::file_size(entry);
        std::optional<QImage> loaded;
        const auto largest = largestAllocationOf([&] { loaded = cache.load(key, f.source); });
        EXPECT_FALSE(loaded) << name;
        watched = watched && largest.has_value();
        if (largest) {
            // The 64 KiB leave room for small allocations on the way, yet stay far below the
            // 655,360 bytes of the smallest false claim.
            EXPECT_LE(*largest, entrySize + 64 * 1024) << name;
        }
    }
    // Skipping comes last, so the refusals above are checked in every build.
    if (!watched) GTEST_SKIP() << "allocations are watched only under the sanitizer";
}

TEST(PictureDiskCache, PastItsBudgetTheOldestEntriesGo)
{
    Folder f;
    const QImage tile = picture({64, 64}, Qt::green); // 16 KiB of pixels
    // The budget is 52,224 bytes: three tiles take 49,152 for their pixels, which leaves a little
    // for headers, while four would need 65,536.
    PictureDiskCache cache(f.root / "pictures", 3 * 17 * 1024);
    for (int i = 0; i < 5; ++i) {
        cache.store(scene("tile/" + std::to_string(i)), f.source, tile);
        // The file must exist before its time can be set. Tile 0 is dated ten hours back and tile
        // 4 six; tile 5 keeps its real time and is the newest.
        cache.settle();
        // Distinct write times, oldest first.
        fs::last_write_time(cache.entryFile(scene("tile/" + std::to_string(i))),
                            fs::file_time_type::clock::now() - std::chrono::hours(10 - i));
    }
    cache.store(scene("tile/5"), f.source, tile);
    cache.settle();
    int kept = 0;
    for (int i = 0; i <= 5; ++i)
        kept += cache.load(scene("tile/" + std::to_string(i)), f.source).has_value();
    EXPECT_EQ(kept, 3);
    EXPECT_TRUE(cache.load(scene("tile/5"), f.source)) << "the newest stays";
    EXPECT_FALSE(cache.load(scene("tile/0"), f.source)) << "the oldest goes first";
    // No half-written file is left behind.
    for (const auto& item : fs::directory_iterator(f.root / "pictures"))
        EXPECT_EQ(item.path().extension(), ".pic") << item.path();
}

TEST(PictureDiskCache, TheSharedCacheLivesInTheUsersCacheFolder)
{
    const char* home = std::getenv("XDG_CACHE_HOME");
    // Stops here when the variable is unset, as a path cannot be built from a null pointer.
    ASSERT_TRUE(home);
    EXPECT_EQ(PictureDiskCache::shared().folder(), fs::path(home) / "lomarin" / "pictures");
}

} // namespace
} // namespace tirak
