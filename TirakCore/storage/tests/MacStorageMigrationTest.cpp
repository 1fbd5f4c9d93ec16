/*
 * Runs the storage import between two temporary folders and checks what reaches the target, in
 * which order, and when the marker appears. The tests start from files written into the source,
 * call migrate() once or more, and look at the target on disk. Together they hold the import to
 * these rules: board and holdings before the caches, no overwriting of what the target has, a
 * marker only after a complete run, and a retry that duplicates nothing.
 */
#include "TirakCore/storage/MacStorageMigration.h"

#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/portfolio/PortfolioDocument.h"
#include "TirakCore/tasks/TaskStore.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

namespace fs = std::filesystem;

constexpr const char* holdingsA =
    R"({"version":1,"positions":{"USD":{"amount":100,"time":700000000,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}}})";

// A new fixture, and so a new pair of folders, is made for each test. The paths are built from dir
// and from one another, so the order of the members matters.
class MacStorageMigrationTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path from = dir / "private/TIRAK";
    fs::path to = dir / "shared";
    fs::path marker = to / MacStorageMigration::markerName;

    void SetUp() override
    {
        fs::create_directories(from);
        fs::create_directories(to);
    }

    std::vector<std::string> targetNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(to)) names.push_back(entry.path().filename().string());
        // The directory iterator gives no fixed order, so the names are sorted to be compared with
        // a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    size_t sharedTaskCount() const { return TaskStore(to / "tasks.sqlite").tasks().size(); }
};

TEST_F(MacStorageMigrationTest, TakesEverythingOverThenMarksItself)
{
    // The store is a temporary, destroyed at the end of this statement, so the test no longer
    // holds it when the import opens the file.
    TaskStore(from / "tasks.sqlite").add("older task", TaskColumn::inProgress, {});
    testing::writeFile(from / "portfolio-holdings.json", holdingsA);
    for (const char* name : {"fiat-rates.json", "markets.json", "portfolio-market-history.json", "dollar-alert-state.json"})
        testing::writeFile(from / name, std::string("old ") + name);

    MacStorageMigration::migrate(from, to);
    EXPECT_EQ(sharedTaskCount(), 1u);
    // Compares the decoded documents, so a different layout of the same holdings in the target
    // would pass.
    EXPECT_EQ(PortfolioDocument::read(to / "portfolio-holdings.json"),
              PortfolioDocument::read(from / "portfolio-holdings.json"));
    for (const char* name : {"fiat-rates.json", "markets.json", "portfolio-market-history.json", "dollar-alert-state.json"})
        EXPECT_EQ(testing::readFile(to / name), std::string("old ") + name);
    EXPECT_TRUE(fs::is_regular_file(marker));
    EXPECT_EQ(testing::readFile(marker), "");

    // With the marker present nothing is read or written, whatever the source holds now.
    TaskStore(from / "tasks.sqlite").add("newer task", TaskColumn::todo, {});
    testing::writeFile(from / "markets.json", "newer");
    // Removed because a file present in the target would be kept in any case; only its absence can
    // show that the second run copied nothing.
    fs::remove(to / "markets.json");
    MacStorageMigration::migrate(from, to);
    EXPECT_EQ(sharedTaskCount(), 1u);
    EXPECT_FALSE(fs::exists(to / "markets.json"));
}

TEST_F(MacStorageMigrationTest, NothingHappensWithoutASeparateSource)
{
    testing::writeFile(from / "markets.json", "old");
    const struct {
        const char* name;
        fs::path source;
        fs::path target;
    } cases[] = {
        {"same folder", from, from},
        {"same folder by another spelling", from, dir / "private/./x/../TIRAK/"},
        {"missing source", dir / "nowhere", to},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MacStorageMigration::migrate(c.source, c.target);
        // In the first two cases the target is the source folder, so the marker is looked for
        // there and not in the shared folder.
        EXPECT_FALSE(fs::exists(c.target / MacStorageMigration::markerName));
    }
    EXPECT_TRUE(targetNames().empty());
}

TEST_F(MacStorageMigrationTest, OnlyWhatTheSourceHasAndTheTargetLacksIsCopied)
{
    testing::writeFile(from / "markets.json", "old markets");
    testing::writeFile(from / "fiat-rates.json", "old rates");
    // Stands for a widget host that wrote to the shared folder before the application first ran
    // its import: the newer file must win.
    testing::writeFile(to / "fiat-rates.json", "written by the widget host");
    MacStorageMigration::migrate(from, to);
    EXPECT_EQ(testing::readFile(to / "markets.json"), "old markets");
    EXPECT_EQ(testing::readFile(to / "fiat-rates.json"), "written by the widget host");
    // The full listing also shows that no temporary or other extra file stays behind in the
    // target.
    EXPECT_EQ(targetNames(), (std::vector<std::string>{MacStorageMigration::markerName, "fiat-rates.json",
                                                        "markets.json"}));
}

TEST_F(MacStorageMigrationTest, AnUnreadableCacheStopsWithoutMarkerAndIsRetried)
{
    testing::writeFile(from / "fiat-rates.json", "old rates");
    // A folder under the cache's name makes the read fail with an error, which differs from a file
    // that is simply not there.
    fs::create_directories(from / "markets.json"); // cannot be read as a file
    testing::writeFile(from / "dollar-alert-state.json", "old alert");
    EXPECT_THROW(MacStorageMigration::migrate(from, to), StorageImportError);
    EXPECT_FALSE(fs::exists(marker));
    // These two checks fix the order of the caches: the rates come before the broken file and are
    // copied, the alert state comes after it and is not reached.
    EXPECT_EQ(testing::readFile(to / "fiat-rates.json"), "old rates");
    EXPECT_FALSE(fs::exists(to / "dollar-alert-state.json"));

    fs::remove(from / "markets.json");
    testing::writeFile(from / "markets.json", "old markets");
    // The source changes between the runs so that the checks below can tell a kept copy from a
    // second one: the target must still hold "old rates" from the first run.
    testing::writeFile(from / "fiat-rates.json", "changed since");
    MacStorageMigration::migrate(from, to);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_EQ(testing::readFile(to / "fiat-rates.json"), "old rates");
    EXPECT_EQ(testing::readFile(to / "markets.json"), "old markets");
    EXPECT_EQ(testing::readFile(to / "dollar-alert-state.json"), "old alert");
}

TEST_F(MacStorageMigrationTest, ACacheTooLargeToReadIsLeftBehindAndTheImportCompletes)
{
    testing::writeFile(from / "markets.json", "old markets");
    // One byte over the cap. Unlike the unreadable cache above, this one would fail the same way
    // at every start, so stopping for it would keep the import from ever completing.
    testing::writeFile(from / "portfolio-market-history.json", std::string(defaultFileReadCap + 1, ' '));
    MacStorageMigration::migrate(from, to);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_EQ(testing::readFile(to / "markets.json"), "old markets");
    EXPECT_FALSE(fs::exists(to / "portfolio-market-history.json"));
}

TEST_F(MacStorageMigrationTest, BoardAndHoldingsComeFirstAndAFailedRunIsRetriedWhole)
{
    const struct {
        const char* name;
        std::function<void()> breakSource;
        std::function<void()> mendSource;
    } cases[] = {
        {"broken board",
         [&] { testing::writeFile(from / "tasks.sqlite", std::string(4096, 'x')); },
         [&] {
             // The broken file has to go first, or the new store would open it instead of creating
             // a board.
             fs::remove(from / "tasks.sqlite");
             TaskStore(from / "tasks.sqlite").add("older task", TaskColumn::todo, {});
         }},
        {"broken holdings",
         [&] {
             // The board is sound here and only the holdings are broken, so the task may already
             // be in the target when the run fails. The count of 1 after the retry covers that.
             TaskStore(from / "tasks.sqlite").add("older task", TaskColumn::todo, {});
             testing::writeFile(from / "portfolio-holdings.json", "{not json");
         },
         [&] { testing::writeFile(from / "portfolio-holdings.json", holdingsA); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so both folders are emptied; a marker left by the first
        // case would turn the second into a run that does nothing.
        fs::remove_all(from);
        fs::remove_all(to);
        fs::create_directories(from);
        fs::create_directories(to);
        testing::writeFile(from / "markets.json", "old markets");
        c.breakSource();
        EXPECT_ANY_THROW(MacStorageMigration::migrate(from, to));
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_FALSE(fs::exists(to / "markets.json")) << "a cache was copied before the board and the holdings";

        c.mendSource();
        MacStorageMigration::migrate(from, to);
        // The extra run finds the marker of the one before and must leave the board at one task.
        MacStorageMigration::migrate(from, to);
        EXPECT_TRUE(fs::exists(marker));
        EXPECT_EQ(sharedTaskCount(), 1u) << "the board was imported twice";
        EXPECT_EQ(testing::readFile(to / "markets.json"), "old markets");
    }
}

TEST_F(MacStorageMigrationTest, TheBoardImportNeverDuplicatesEvenWithoutTheMarker)
{
    TaskStore(from / "tasks.sqlite").add("older task", TaskColumn::todo, {});
    MacStorageMigration::migrate(from, to);
    // Without the marker the whole import runs again, so the board's own import has to recognise
    // that its tasks are already in the target.
    fs::remove(marker); // as if the marker's write had failed
    MacStorageMigration::migrate(from, to);
    EXPECT_EQ(sharedTaskCount(), 1u);
    EXPECT_TRUE(fs::exists(marker));
}

} // namespace
} // namespace tirak
