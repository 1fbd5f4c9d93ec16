#include "TirakCore/storage/SetAsideFiles.h"

#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tirak {
namespace {

namespace fs = std::filesystem;

TEST(SetAsideFiles, HandsOutOneFilesRecordsAndKeepsTheOthers)
{
    SetAsideFiles::take();
    const SetAsideFile holdings{"/data/portfolio-holdings.json", "/data/portfolio-holdings.json.unreadable-1", "bad"};
    const SetAsideFile tasks{"/data/tasks.sqlite", "/data/tasks.sqlite.unreadable-1", "bad"};
    const SetAsideFile holdingsAgain{"/data/portfolio-holdings.json", "/data/portfolio-holdings.json.unreadable-2", "x"};
    SetAsideFiles::report(holdings);
    SetAsideFiles::report(tasks);
    SetAsideFiles::report(holdingsAgain);

    EXPECT_EQ(SetAsideFiles::take("/data/portfolio-holdings.json"), (std::vector{holdings, holdingsAgain}));
    EXPECT_TRUE(SetAsideFiles::take("/data/portfolio-holdings.json").empty()) << "told once";
    EXPECT_EQ(SetAsideFiles::take(), std::vector{tasks}) << "the others stay for their own views";
}

std::vector<std::string> names(const std::vector<SetAsideFile>& copies)
{
    std::vector<std::string> result;
    for (const SetAsideFile& copy : copies) result.push_back(copy.keptAs.filename().string());
    return result;
}

// Copies the other program set aside, or an earlier start, are told once
// each, oldest first, whichever holder of the store looks, in this start or later.
TEST(SetAsideCopies, EveryCopyIsToldOnceAcrossStartsOldestFirst)
{
    testing::TempDir dir;
    const fs::path file = dir / "fiat-rates.json";
    for (const char* name : {"fiat-rates.json.unreadable-20261214T090000Z-10", "fiat-rates.json.unreadable-20261214T090000Z",
                             "fiat-rates.json.unreadable-20261214T090000Z-2", "fiat-rates.json.unreadable-20261201T235959Z",
                             // Not copies of this file.
                             "markets.json.unreadable-20261214T090000Z", "fiat-rates.json.last-request", "fiat-rates.json"})
        testing::writeFile(dir / name, "x");
    fs::create_directory(dir / "fiat-rates.json.unreadable-20261214T090000Z-9"); // a folder that stood in its place

    const auto told = SetAsideCopies(file).takeUntold();
    EXPECT_EQ(names(told), (std::vector<std::string>{
                               "fiat-rates.json.unreadable-20261201T235959Z",
                               "fiat-rates.json.unreadable-20261214T090000Z",
                               "fiat-rates.json.unreadable-20261214T090000Z-2",
                               "fiat-rates.json.unreadable-20261214T090000Z-9",
                               "fiat-rates.json.unreadable-20261214T090000Z-10",
                           }));
    for (const SetAsideFile& copy : told) {
        EXPECT_EQ(copy.original, file);
        EXPECT_EQ(copy.keptAs.parent_path(), dir.path());
    }
    EXPECT_TRUE(SetAsideCopies(file).takeUntold().empty()) << "a later start tells none again";

    // One set aside later, and one this program set aside and told itself.
    testing::writeFile(dir / "fiat-rates.json.unreadable-20261215T080000Z", "x");
    testing::writeFile(dir / "fiat-rates.json.unreadable-20261215T090000Z", "x");
    SetAsideCopies window(file);
    window.told(dir / "fiat-rates.json.unreadable-20261215T090000Z");
    EXPECT_EQ(names(window.takeUntold()), std::vector<std::string>{"fiat-rates.json.unreadable-20261215T080000Z"});
    EXPECT_EQ(SetAsideCopies(dir / "markets.json").takeUntold().size(), 1u) << "each store's copies apart";
}

// The record keeps only copies still there, and one that cannot be read is
// replaced: at worst a copy is told once more, never a store held up.
TEST(SetAsideCopies, TheRecordForgetsRemovedCopiesAndOutlivesDamage)
{
    testing::TempDir dir;
    const fs::path file = dir / "markets.json";
    const fs::path record = SetAsideCopies::recordFor(file);
    EXPECT_EQ(record, dir / "set-aside-told.json");
    testing::writeFile(dir / "markets.json.unreadable-20261214T090000Z", "x");
    testing::writeFile(dir / "markets.json.unreadable-20261214T100000Z", "x");
    EXPECT_EQ(SetAsideCopies(file).takeUntold().size(), 2u);

    fs::remove(dir / "markets.json.unreadable-20261214T090000Z");
    testing::writeFile(dir / "markets.json.unreadable-20261214T110000Z", "x");
    EXPECT_EQ(SetAsideCopies(file).takeUntold().size(), 1u);
    EXPECT_EQ(testing::readFile(record),
              R"(["markets.json.unreadable-20261214T100000Z","markets.json.unreadable-20261214T110000Z"])");

    testing::writeFile(record, "[\"markets.json.unre");
    EXPECT_EQ(SetAsideCopies(file).takeUntold().size(), 2u);
    EXPECT_TRUE(SetAsideCopies(file).takeUntold().empty());
    EXPECT_TRUE(SetAsideCopies(dir / "missing" / "markets.json").takeUntold().empty()) << "no folder, no copies";
}

} // namespace
} // namespace tirak
