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
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    ASSERT_FALSE(error);
    const ResourceBundle& bundle = TirakResources::bundle();
    EXPECT_EQ(bundle.folder(), executable.parent_path() / "Tirak_TirakCore.bundle");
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
    EXPECT_EQ(TirakResources::locateBundle(program), fs::path(TIRAK_SOURCE_RESOURCES));

    fs::create_directory(beside / "Tirak_TirakCore.bundle");
    EXPECT_EQ(TirakResources::locateBundle(program), beside / "Tirak_TirakCore.bundle");
}

TEST(ResourceBundle, LooksUpByNameAndExtension)
{
    TempDir folder;
    writeFile(folder / "occasions-1405.json", "{}");
    writeFile(folder / "coin-btc.png", "png");
    fs::create_directories(folder / "fonts" / "deeper");
    writeFile(folder / "fonts" / "Inter-Variable.ttf", "font");
    writeFile(folder / "fonts" / "coin-btc.png", "shadowed");
    writeFile(folder / "fonts" / "deeper" / "Inter-Variable.ttf", "shadowed");
    writeFile(folder / "README", "text");

    const ResourceBundle bundle(folder.path());
    EXPECT_EQ(bundle.url("occasions-1405", "json"), folder / "occasions-1405.json");
    EXPECT_EQ(bundle.url("coin-btc", "png"), folder / "coin-btc.png");
    EXPECT_EQ(bundle.url("Inter-Variable", "ttf"), folder.path() / "fonts" / "Inter-Variable.ttf");
    EXPECT_EQ(bundle.url("README", ""), folder / "README");
    EXPECT_FALSE(bundle.url("coin-btc", "pdf"));
    EXPECT_FALSE(bundle.url("occasions-1405", "JSON"));
    EXPECT_FALSE(bundle.url("fonts", ""));
    EXPECT_FALSE(ResourceBundle(folder / "missing").url("occasions-1405", "json"));
}

} // namespace
} // namespace tirak
