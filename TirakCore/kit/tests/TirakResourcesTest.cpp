/*
 * Tests how the resource folder is found and how files are looked up inside it. locateBundle takes
 * a program path and tries Tirak_TirakCore.bundle in the same folder, then a source folder;
 * openBundle searches the same places but ends the process when neither exists. A ResourceBundle
 * then turns a name and an extension into a path. The first test needs the real bundle beside the
 * running test program, while the others use temporary or nonexistent paths.
 */
#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeFile;

TEST(TirakResources, BundleIsTheFolderBesideTheProgram)
{
    std::error_code error;
    // This link is how Linux names the running program, so the expected folder does not depend on
    // the working directory.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error);
    const ResourceBundle& bundle = TirakResources::bundle();
    EXPECT_EQ(bundle.folder(), executable.parent_path() / "Tirak_TirakCore.bundle");
    // Comparing addresses shows that both calls return the same object, not two equal ones.
    EXPECT_EQ(&bundle, &TirakResources::bundle());

    const auto occasions = bundle.url("occasions-1405", "json");
    ASSERT_TRUE(occasions);
    EXPECT_TRUE(fs::is_regular_file(*occasions));
    EXPECT_FALSE(bundle.url("occasions-1404", "json"));
}

TEST(TirakResources, FallsBackToTheSourceFolder)
{
    TempDir beside;
    const fs::path program = beside / "program";
    // The program file is never created: locating works from its parent path alone.
    EXPECT_EQ(TirakResources::locateBundle(program), fs::path(TIRAK_SOURCE_RESOURCES));

    // The same program path now gives another answer, so the bundle beside the program wins over
    // the source folder and an earlier result is not remembered.
    fs::create_directory(beside / "Tirak_TirakCore.bundle");
    EXPECT_EQ(TirakResources::locateBundle(program), beside / "Tirak_TirakCore.bundle");
}

// A missing bundle used to abort with a core dump and no hint where it was looked for.
TEST(TirakResourcesDeathTest, AMissingBundleNamesTheFoldersSearchedAndExitsWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Fixed paths: the death test runs again in a child, which must see the same ones.
    const fs::path program = "/nonexistent-tirak/bin/lomarin";
    const fs::path source = "/nonexistent-tirak/source-resources";
    EXPECT_FALSE(TirakResources::locateBundle(program, source));
    EXPECT_EXIT(TirakResources::openBundle(program, source), ::testing::ExitedWithCode(1),
                "unable to find bundle named Tirak_TirakCore; searched: "
                "/nonexistent-tirak/bin/Tirak_TirakCore.bundle /nonexistent-tirak/source-resources");
}

TEST(ResourceBundle, LooksUpByNameAndExtension)
{
    TempDir folder;
    writeFile(folder / "occasions-1405.json", "{}");
    writeFile(folder / "coin-btc.png", "png");
    fs::create_directories(folder / "fonts" / "deeper");
    writeFile(folder / "fonts" / "Inter-Variable.ttf", "font");
    // This copy lies one level below the root file of the same name, which must win.
    writeFile(folder / "fonts" / "coin-btc.png", "shadowed");
    writeFile(folder / "fonts" / "deeper" / "Inter-Variable.ttf", "shadowed");
    writeFile(folder / "README", "text");
    // At the same depth the first folder in path order wins.
    fs::create_directories(folder / "icons");
    // Made after "icons", so a search that followed creation order would return the wrong flag.
    fs::create_directories(folder / "artwork");
    writeFile(folder / "icons" / "flag-ir.png", "shadowed");
    writeFile(folder / "artwork" / "flag-ir.png", "flag");

    const ResourceBundle bundle(folder.path());
    EXPECT_EQ(bundle.url("occasions-1405", "json"), folder / "occasions-1405.json");
    EXPECT_EQ(bundle.url("coin-btc", "png"), folder / "coin-btc.png");
    EXPECT_EQ(bundle.url("Inter-Variable", "ttf"), folder.path() / "fonts" / "Inter-Variable.ttf");
    EXPECT_EQ(bundle.url("README", ""), folder / "README");
    EXPECT_EQ(bundle.url("flag-ir", "png"), folder.path() / "artwork" / "flag-ir.png");
    EXPECT_FALSE(bundle.url("coin-btc", "pdf"));
    EXPECT_FALSE(bundle.url("occasions-1405", "JSON"));
    // A folder named "fonts" exists, but only regular files such as README match an empty
    // extension.
    EXPECT_FALSE(bundle.url("fonts", ""));
    EXPECT_FALSE(ResourceBundle(folder / "missing").url("occasions-1405", "json"));
}

} // namespace
} // namespace tirak
