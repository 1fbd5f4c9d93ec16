#include "TirakCore/storage/SetAsideFiles.h"

#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tirak {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names(const std::vector<SetAsideFile>& copies)
{
    std::vector<std::string> result;
    for (const SetAsideFile& copy : copies) result.push_back(copy.keptAs.filename().string());
    return result;
}

// Copies the other program set aside, or an earlier start, are found oldest
// first, whichever holder of the store looks, each store's apart.
TEST(SetAsideCopiesTest, CopiesAreFoundOldestFirst)
{
    testing::TempDir dir;
    const fs::path file = dir / "fiat-rates.json";
    for (const char* name : {"fiat-rates.json.unreadable-20261214T090000Z-10", "fiat-rates.json.unreadable-20261214T090000Z",
                             "fiat-rates.json.unreadable-20261214T090000Z-2", "fiat-rates.json.unreadable-20261201T235959Z",
                             // Not copies of this file.
                             "markets.json.unreadable-20261214T090000Z", "fiat-rates.json.last-request", "fiat-rates.json"})
        testing::writeFile(dir / name, "x");
    fs::create_directory(dir / "fiat-rates.json.unreadable-20261214T090000Z-9"); // a folder that stood in its place

    const auto untold = SetAsideCopies(file).untold();
    EXPECT_EQ(names(untold), (std::vector<std::string>{
                                 "fiat-rates.json.unreadable-20261201T235959Z",
                                 "fiat-rates.json.unreadable-20261214T090000Z",
                                 "fiat-rates.json.unreadable-20261214T090000Z-2",
                                 "fiat-rates.json.unreadable-20261214T090000Z-9",
                                 "fiat-rates.json.unreadable-20261214T090000Z-10",
                             }));
    for (const SetAsideFile& copy : untold) {
        EXPECT_EQ(copy.original, file);
        EXPECT_EQ(copy.keptAs.parent_path(), dir.path());
    }
    EXPECT_EQ(SetAsideCopies(dir / "markets.json").untold().size(), 1u) << "each store's copies apart";
    EXPECT_TRUE(SetAsideCopies(dir / "missing" / "markets.json").untold().empty()) << "no folder, no copies";
}

// Before, a copy counted as told as soon as the store was first read, and a
// start that never showed its notice left the user never knowing.
TEST(SetAsideCopiesTest, ACopyIsToldOnlyOnceShown)
{
    testing::TempDir dir;
    const fs::path file = dir / "portfolio-holdings.json";
    testing::writeFile(dir / "portfolio-holdings.json.unreadable-20261214T090000Z", "x");
    testing::writeFile(dir / "portfolio-holdings.json.unreadable-20261214T100000Z", "x");

    // Looks of starts that showed nothing.
    for (int start = 0; start < 3; ++start)
        EXPECT_EQ(SetAsideCopies(file).untold().size(), 2u) << "said again at start " << start;
    EXPECT_FALSE(fs::exists(SetAsideCopies::recordFor(file))) << "a look writes nothing";

    // The notice names the newest: the older copy is told with it.
    SetAsideCopies(file).markTold(dir / "portfolio-holdings.json.unreadable-20261214T100000Z");
    EXPECT_TRUE(SetAsideCopies(file).untold().empty());

    // One set aside after the notice was shown is said until its own is.
    testing::writeFile(dir / "portfolio-holdings.json.unreadable-20261215T080000Z", "x");
    EXPECT_EQ(names(SetAsideCopies(file).untold()),
              std::vector<std::string>{"portfolio-holdings.json.unreadable-20261215T080000Z"});
    SetAsideCopies(file).markTold(dir / "portfolio-holdings.json.unreadable-20261215T080000Z");
    EXPECT_TRUE(SetAsideCopies(file).untold().empty());

    // Showing an older copy tells none newer than it.
    testing::writeFile(dir / "portfolio-holdings.json.unreadable-20261216T080000Z", "x");
    SetAsideCopies(file).markTold(dir / "portfolio-holdings.json.unreadable-20261215T080000Z");
    EXPECT_EQ(SetAsideCopies(file).untold().size(), 1u);
}

// The record keeps only copies still there; one that cannot be read, or that
// grew past its cap, is replaced at the next notice shown: at worst a copy is
// said at one more start, never at every start from then on.
TEST(SetAsideCopiesTest, TheRecordStaysAsSmallAsTheFolderAndOutlivesDamage)
{
    testing::TempDir dir;
    const fs::path file = dir / "markets.json";
    const fs::path record = SetAsideCopies::recordFor(file);
    EXPECT_EQ(record, dir / "set-aside-told.json");
    testing::writeFile(dir / "markets.json.unreadable-20261214T090000Z", "x");
    testing::writeFile(dir / "markets.json.unreadable-20261214T100000Z", "x");
    SetAsideCopies(file).markTold(dir / "markets.json.unreadable-20261214T100000Z");
    EXPECT_EQ(testing::readFile(record),
              R"(["markets.json.unreadable-20261214T090000Z","markets.json.unreadable-20261214T100000Z"])");

    fs::remove(dir / "markets.json.unreadable-20261214T090000Z");
    testing::writeFile(dir / "markets.json.unreadable-20261214T110000Z", "x");
    SetAsideCopies(file).markTold(dir / "markets.json.unreadable-20261214T110000Z");
    EXPECT_EQ(testing::readFile(record),
              R"(["markets.json.unreadable-20261214T100000Z","markets.json.unreadable-20261214T110000Z"])");

    struct Case {
        const char* name;
        std::string record;
    };
    std::string pastTheCap = "[";
    for (int i = 0; pastTheCap.size() <= 256 * 1024; ++i)
        pastTheCap += "\"markets.json.unreadable-20200101T000000Z-" + std::to_string(i) + "\",";
    pastTheCap += "\"markets.json.unreadable-20261214T100000Z\"]";
    const Case cases[] = {
        {"damaged", "[\"markets.json.unre"},
        {"past its cap with the names of copies long gone", pastTheCap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(record, c.record);
        EXPECT_EQ(SetAsideCopies(file).untold().size(), 2u);
        SetAsideCopies(file).markTold(dir / "markets.json.unreadable-20261214T110000Z");
        EXPECT_TRUE(SetAsideCopies(file).untold().empty());
        EXPECT_EQ(testing::readFile(record),
                  R"(["markets.json.unreadable-20261214T100000Z","markets.json.unreadable-20261214T110000Z"])");
    }

    // A copy removed before its notice was closed leaves nothing to record.
    SetAsideCopies(dir / "other.json").markTold(dir / "other.json.unreadable-20261214T100000Z");
    EXPECT_EQ(testing::readFile(record),
              R"(["markets.json.unreadable-20261214T100000Z","markets.json.unreadable-20261214T110000Z"])");
}

} // namespace
} // namespace tirak
