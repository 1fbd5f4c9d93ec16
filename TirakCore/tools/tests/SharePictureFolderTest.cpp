/*
 * Exercises SharePictureFolder on a real temporary directory tree. The fixture points
 * XDG_RUNTIME_DIR and XDG_CACHE_HOME into that tree, so that prepare and write choose their folder
 * there. The tests then look at the disk itself: paths, permission bits, file contents, and which
 * entries outlive a cleanup.
 */
#include "TirakCore/tools/SharePictureFolder.h"

#include "TirakCore/storage/Uuid.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace tirak {
namespace {

namespace fs = std::filesystem;

// Uses lstat, which describes a link itself and not its target. The mask drops the file type and
// keeps the permission, setuid, setgid and sticky bits.
unsigned mode(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        // Copied at once, because the setenv below may invalidate the pointer getenv returned.
        // saved_ stays empty when the variable was unset, so the destructor can tell that from an
        // empty value.
        if (const char* old = std::getenv(name)) saved_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the literals used here do.
    const char* name_;
    std::optional<std::string> saved_;
};

class SharePictureFolderTest : public ::testing::Test {
protected:
    // Declared first because the two variables take their paths from it. Destruction runs in
    // reverse, so the environment is restored before the directory object is destroyed.
    testing::TempDir root;
    ScopedVariable runtime{"XDG_RUNTIME_DIR", (root / "runtime").string()};
    ScopedVariable cache{"XDG_CACHE_HOME", (root / "cache").string()};

    void SetUp() override { fs::create_directory(root / "runtime"); }
};

TEST_F(SharePictureFolderTest, EachShareGetsAFreshPrivateFolderOfTheRuntimeDirectory)
{
    const auto written = SharePictureFolder::write("Lomarin-USD-Story", "\x89PNG fake");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->filename(), "Lomarin-USD-Story.png");
    EXPECT_EQ(written->parent_path().parent_path(), root / "runtime" / "LomarinSharedPrices");
    EXPECT_TRUE(Uuid::fromString(written->parent_path().filename().string()));
    EXPECT_EQ(mode(written->parent_path()), 0700u);
    EXPECT_EQ(mode(written->parent_path().parent_path()), 0700u);
    EXPECT_EQ(mode(*written), 0600u);
    EXPECT_EQ(testing::readFile(*written), "\x89PNG fake");

    // A second share never replaces the first, which another program may still hold.
    const auto second = SharePictureFolder::write("Lomarin-USD-Story", "second");
    ASSERT_TRUE(second);
    EXPECT_NE(second->parent_path(), written->parent_path());
    EXPECT_EQ(testing::readFile(*written), "\x89PNG fake");
    EXPECT_EQ(testing::readFile(*second), "second");
}

TEST_F(SharePictureFolderTest, EntriesOlderThanADayAreRemoved)
{
    const fs::path folder = *SharePictureFolder::prepare();
    const auto now = fs::file_time_type::clock::now();
    const auto made = [&](const char* name, std::chrono::seconds age) {
        fs::create_directory(folder / name);
        std::ofstream(folder / name / "Lomarin-BTC.png") << "png";
        // Set last, since creating the file inside updates the folder's own modification time.
        fs::last_write_time(folder / name, now - age);
    };
    // A day is 24 × 3,600 = 86,400 seconds, so this entry is one second past the limit and the
    // next sits exactly on it.
    made("old", std::chrono::seconds(86'401));
    made("day", std::chrono::seconds(86'400));
    made("new", std::chrono::seconds(60));
    SharePictureFolder::removeOlderThanADay(folder, now);
    EXPECT_FALSE(fs::exists(folder / "old"));
    EXPECT_TRUE(fs::exists(folder / "day")) << "exactly a day old stays";
    EXPECT_TRUE(fs::exists(folder / "new"));
    // A share cleans up before it writes.
    fs::last_write_time(folder / "day", now - std::chrono::hours(48));
    ASSERT_TRUE(SharePictureFolder::write("Lomarin-BTC", "png"));
    EXPECT_FALSE(fs::exists(folder / "day"));
    EXPECT_TRUE(fs::exists(folder / "new"));
}

TEST_F(SharePictureFolderTest, AnOpenFolderIsClosedAgain)
{
    const fs::path folder = root / "runtime" / "LomarinSharedPrices";
    // The umask limits the mode given here, so the chmod that follows is what makes it 0777.
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(SharePictureFolder::prepare(), folder);
    EXPECT_EQ(mode(folder), 0700u);
}

TEST_F(SharePictureFolderTest, ALinkInItsPlaceIsNotFollowed)
{
    fs::create_directory(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", root / "runtime" / "LomarinSharedPrices");
    const auto written = SharePictureFolder::write("../../escape", "png");
    ASSERT_TRUE(written);
    // The cache folder takes over, and the name cannot climb out of it.
    EXPECT_EQ(written->parent_path().parent_path(), root / "cache" / "LomarinSharedPrices");
    EXPECT_EQ(written->filename(), "escape.png");
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

TEST_F(SharePictureFolderTest, WithoutARuntimeDirectoryTheCacheIsUsed)
{
    // Hides the fixture's value during this test body and puts it back before the fixture's own
    // variables are undone. An empty value counts as no runtime directory.
    ScopedVariable none{"XDG_RUNTIME_DIR", ""};
    const auto folder = SharePictureFolder::prepare();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, root / "cache" / "LomarinSharedPrices");
    EXPECT_EQ(mode(*folder), 0700u);
}

} // namespace
} // namespace tirak
