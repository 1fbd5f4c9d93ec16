#include "TirakCore/views/kit/PictureDiskCache.h"

#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <QColor>

#include <fstream>
#include <functional>

namespace tirak {
namespace {

namespace fs = std::filesystem;

QImage picture(QSize size, QColor color, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, format);
    image.fill(color);
    image.setPixelColor(0, 0, Qt::black);
    return image;
}

struct Folder {
    testing::TempDir root;
    fs::path source = root / "source.jpg";
    Folder() { testing::writeFile(source, "the artwork"); }
};

TEST(PictureDiskCache, APictureComesBackAsStoredUnderItsKeyAndSource)
{
    Folder f;
    PictureDiskCache cache(f.root / "pictures");
    EXPECT_FALSE(cache.load("scene/10x10", f.source)) << "nothing stored yet";
    for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const QImage stored = picture({37, 21}, QColor(10, 200, 30), format);
        cache.store("scene/37x21", f.source, stored);
        const auto loaded = cache.load("scene/37x21", f.source);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->format(), format);
        EXPECT_EQ(*loaded, stored);
    }
    // Another format is kept premultiplied.
    cache.store("scene/indexed", f.source, picture({4, 4}, Qt::red, QImage::Format_RGB888));
    ASSERT_TRUE(cache.load("scene/indexed", f.source));
    EXPECT_EQ(cache.load("scene/indexed", f.source)->pixelColor(2, 2), QColor(Qt::red));
    EXPECT_FALSE(cache.load("scene/other", f.source));
}

TEST(PictureDiskCache, DamagedStaleOrForeignEntriesReadAsAbsent)
{
    Folder f;
    PictureDiskCache cache(f.root / "pictures");
    const std::string key = "scene/20x10";
    const auto spoil = [&](const std::function<void(const fs::path&)>& harm) {
        cache.store(key, f.source, picture({20, 10}, Qt::blue));
        EXPECT_TRUE(cache.load(key, f.source));
        harm(cache.entryFile(key));
        return cache.load(key, f.source).has_value();
    };
    const std::pair<const char*, std::function<void(const fs::path&)>> harms[] = {
        {"a changed pixel",
         [](const fs::path& entry) {
             std::fstream file(entry, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(-3, std::ios::end);
             file.put('\x7f');
         }},
        {"cut short", [](const fs::path& entry) { fs::resize_file(entry, fs::file_size(entry) - 40); }},
        {"longer", [](const fs::path& entry) { std::ofstream(entry, std::ios::app | std::ios::binary) << "more"; }},
        {"not an entry", [](const fs::path& entry) { testing::writeFile(entry, "garbage"); }},
        {"empty", [](const fs::path& entry) { testing::writeFile(entry, ""); }},
        {"a changed source", [&](const fs::path&) { testing::writeFile(f.source, "the artwork, redrawn"); }},
    };
    for (const auto& [name, harm] : harms)
        EXPECT_FALSE(spoil(harm)) << name;
    // Another key that lands on the same file is not this key.
    cache.store(key, f.source, picture({20, 10}, Qt::blue));
    fs::copy_file(cache.entryFile(key), cache.entryFile("scene/other"), fs::copy_options::overwrite_existing);
    EXPECT_FALSE(cache.load("scene/other", f.source));
    // A source that is gone makes every entry of it absent.
    fs::remove(f.source);
    EXPECT_FALSE(cache.load(key, f.source));
}

TEST(PictureDiskCache, PastItsBudgetTheOldestEntriesGo)
{
    Folder f;
    const QImage tile = picture({64, 64}, Qt::green); // 16 KiB of pixels
    PictureDiskCache cache(f.root / "pictures", 3 * 17 * 1024);
    for (int i = 0; i < 5; ++i) {
        cache.store("tile/" + std::to_string(i), f.source, tile);
        // Distinct write times, oldest first.
        fs::last_write_time(cache.entryFile("tile/" + std::to_string(i)),
                            fs::file_time_type::clock::now() - std::chrono::hours(10 - i));
    }
    cache.store("tile/5", f.source, tile);
    int kept = 0;
    for (int i = 0; i <= 5; ++i)
        kept += cache.load("tile/" + std::to_string(i), f.source).has_value();
    EXPECT_EQ(kept, 3);
    EXPECT_TRUE(cache.load("tile/5", f.source)) << "the newest stays";
    EXPECT_FALSE(cache.load("tile/0", f.source)) << "the oldest goes first";
    // No half-written file is left behind.
    for (const auto& item : fs::directory_iterator(f.root / "pictures"))
        EXPECT_EQ(item.path().extension(), ".pic") << item.path();
}

TEST(PictureDiskCache, TheSharedCacheLivesInTheUsersCacheFolder)
{
    const char* home = std::getenv("XDG_CACHE_HOME");
    ASSERT_TRUE(home);
    EXPECT_EQ(PictureDiskCache::shared().folder(), fs::path(home) / "lomarin" / "pictures");
}

} // namespace
} // namespace tirak
