#include "TirakCore/storage/SharedDataFile.h"

#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>

namespace tirak {
namespace {

namespace fs = std::filesystem;

bool isNumber(const std::string& bytes) { return !bytes.empty() && bytes.find_first_not_of("0123456789") == std::string::npos; }

std::optional<int> number(const std::string& bytes)
{
    if (!isNumber(bytes)) return std::nullopt;
    return std::stoi(bytes);
}

// A holder whose memory is the newest writes without reading its own file
// again; a file someone else damaged meanwhile is kept, never written over.
TEST(SharedDataFileTest, AWriteKeepsADamagedFileThatChangedSinceTheLastRead)
{
    testing::TempDir dir;
    const fs::path file = dir / "numbers.json";
    const auto clock = std::make_shared<ManualClock>(dateFromSecondsSince1970(1'796'000'000));
    SharedDataFile::Options options;
    options.clock = clock;
    SharedDataFile cache(file, isNumber, options);

    EXPECT_EQ(cache.read(number), std::nullopt);
    EXPECT_FALSE(cache.write([] { return std::optional<std::string>("1"); }));
    EXPECT_EQ(cache.read(number), 1);
    EXPECT_FALSE(cache.write([] { return std::optional<std::string>("2"); }));
    EXPECT_EQ(testing::copiesSetAside(file).size(), 0u);
    EXPECT_EQ(cache.copyToTell(), std::nullopt);

    testing::writeFile(file, "damaged");
    EXPECT_FALSE(cache.write([] { return std::optional<std::string>("3"); }));
    EXPECT_EQ(testing::readFile(file), "3");
    const auto kept = testing::copiesSetAside(file);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename(), "numbers.json.unreadable-20261130T005320Z") << "named by the holder's clock";
    EXPECT_EQ(testing::readFile(kept[0]), "damaged");
    ASSERT_TRUE(cache.copyToTell());
    EXPECT_EQ(cache.copyToTell()->keptAs, kept[0]);

    // Another writer's document is no damage: the newest memory replaces it.
    testing::writeFile(file, "40");
    EXPECT_FALSE(cache.write([] { return std::optional<std::string>("4"); }));
    EXPECT_EQ(testing::readFile(file), "4");
    EXPECT_EQ(testing::copiesSetAside(file).size(), 1u);
}

// Whatever the store cannot read is kept beside the new file, never written
// over, and the holder keeps where, to tell.
TEST(SharedDataFileTest, AnUnreadableFileIsKeptAsideAndTheUpdateStartsAfresh)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"too large", [](const fs::path& file) {
             testing::writeFile(file, "1");
             fs::resize_file(file, defaultFileReadCap + 1); // sparse: nothing is written
         }, "file too large"},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "not a regular file"},
        {"no document of the store", [](const fs::path& file) { testing::writeFile(file, "garbage"); },
         "not a document of its store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path path = dir / "numbers.json";
        c.make(path);
        const auto type = fs::symlink_status(path).type();
        SharedDataFile file(path, isNumber, {});
        std::optional<int> seen = -1;
        const auto error = file.update(number, [&](std::optional<int> onFile) {
            seen = onFile;
            return std::optional<std::string>("7");
        });
        ASSERT_FALSE(error) << error->message;
        EXPECT_EQ(seen, std::nullopt);
        EXPECT_EQ(testing::readFile(path), "7");
        const auto kept = testing::copiesSetAside(path);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(fs::symlink_status(kept[0]).type(), type);
        const auto told = file.copyToTell();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->original, path);
        EXPECT_EQ(told->keptAs, kept[0]);
        EXPECT_NE(told->reason.find(c.reason), std::string::npos) << told->reason;

        // A document is updated in place, and nothing more is set aside.
        ASSERT_FALSE(file.update(number, [](std::optional<int> onFile) { return std::optional(std::to_string(*onFile + 1)); }));
        EXPECT_EQ(testing::readFile(path), "8");
        EXPECT_EQ(testing::copiesSetAside(path).size(), 1u);
    }
}

// A read that met damage outside the lock sets the file aside only when it
// still is damaged, and writes nothing.
TEST(SharedDataFileTest, SettingAsideAfterAReadOnlyMovesWhatIsStillDamaged)
{
    testing::TempDir dir;
    const fs::path path = dir / "numbers.json";
    SharedDataFile file(path, isNumber, {});

    file.setAsideDamaged();
    EXPECT_FALSE(fs::exists(path));
    testing::writeFile(path, "12");
    file.setAsideDamaged();
    EXPECT_EQ(testing::readFile(path), "12") << "repaired meanwhile by the other program";
    EXPECT_TRUE(testing::copiesSetAside(path).empty());
    EXPECT_EQ(file.copyToTell(), std::nullopt);

    testing::writeFile(path, "garbage");
    EXPECT_EQ(file.read(number), std::nullopt);
    EXPECT_FALSE(fs::exists(path));
    const auto kept = testing::copiesSetAside(path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testing::readFile(kept[0]), "garbage");
    ASSERT_TRUE(file.copyToTell());
    EXPECT_EQ(file.copyToTell()->keptAs, kept[0]);
}

} // namespace
} // namespace tirak
