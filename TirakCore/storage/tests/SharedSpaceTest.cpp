/*
 * Checks how a storage folder and a preference store are settled from a configuration: the direct
 * folder is preferred, then the group folder, then a private "TIRAK" folder under the support
 * directory. The settlement tests fill an environment by hand and hand the result of settleStorage
 * to chooseDefaults through a callback, so both steps work from the same answer. The process-wide
 * accessors are checked in child processes, each started with its own configuration variables, and
 * the parent tests look only at the exit status.
 */
#include "TirakCore/storage/SharedSpace.h"

#include "TirakCore/storage/ExclusiveFile.h"
#include "TirakCore/storage/MacStorageMigration.h"
#include "TirakCore/tasks/TaskStore.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <iostream>

namespace tirak {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> probesIn(const fs::path& folder)
{
    // The error_code overload turns a folder that cannot be opened into an end iterator, so the
    // list is then empty and nothing is thrown.
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().starts_with(".lomarin-access-")) found.push_back(entry.path().string());
    return found;
}

// CI runs as root, so an unwritable folder is made by a regular file standing where a folder must be.
class StorageResolution : public ::testing::Test {
protected:
    testing::TempDir dir;
    fs::path support = dir / "support";
    fs::path direct = dir / "home/.local/share/Lomarin";
    fs::path group = dir / "data/group.test";
    // The parent of this path is the regular file that SetUp writes, so creating the folder fails
    // whatever the permissions are.
    fs::path blocked = dir / "plain-file/folder";

    void SetUp() override { testing::writeFile(dir / "plain-file", "not a folder"); }
};

// All rows share one temporary folder, so directories made for an earlier row still exist in later
// ones. The expected result therefore has to follow from the candidates passed in, not from which
// folders are already there.
TEST_F(StorageResolution, FirstWritableCandidateWins)
{
    const struct {
        const char* name;
        std::optional<fs::path> group;
        std::optional<fs::path> direct;
        // The flag is true just in the rows where the group folder wins; the direct folder and the
        // fallback both carry false.
        MacStorage result;
    } cases[] = {
        {"both writable: direct", group, direct, {direct, false}},
        {"direct blocked: group", group, blocked, {group, true}},
        {"only group", group, std::nullopt, {group, true}},
        {"only direct", std::nullopt, direct, {direct, false}},
        {"both blocked: fallback", blocked, blocked, {support / "TIRAK", false}},
        {"neither: fallback", std::nullopt, std::nullopt, {support / "TIRAK", false}},
        {"a file as the candidate itself", std::nullopt, dir / "plain-file", {support / "TIRAK", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto storage = SharedSpace::resolveMacStorage(c.group, support, c.direct);
        EXPECT_EQ(storage, c.result);
        EXPECT_TRUE(fs::is_directory(storage.directory));
        EXPECT_TRUE(probesIn(storage.directory).empty()) << "a probe file was left behind";
    }
}

// The support folder is itself a regular file here, so not even the fallback can be created. The
// call must still return its path, which is why this test does not ask whether the directory
// exists.
TEST_F(StorageResolution, FallbackIsNamedEvenWhenItCannotBeMade)
{
    const auto storage = SharedSpace::resolveMacStorage(std::nullopt, dir / "plain-file", std::nullopt);
    EXPECT_EQ(storage, (MacStorage{dir / "plain-file/TIRAK", false}));
}

TEST(ExclusiveFile, NeverReplacesAnExistingFile)
{
    testing::TempDir dir;
    testing::writeFile(dir / "taken", "theirs");
    EXPECT_EQ(writeFileWithoutOverwriting(dir / "taken", "ours"), std::errc::file_exists);
    EXPECT_EQ(testing::readFile(dir / "taken"), "theirs");
    // The returned error code is false on success, so this expects the write to a free name to go
    // through.
    EXPECT_FALSE(writeFileWithoutOverwriting(dir / "free", "ours"));
    EXPECT_EQ(testing::readFile(dir / "free"), "ours");
    // The mask drops the set-id and sticky bits and leaves the nine permission bits, which must be
    // exactly 0600.
    EXPECT_EQ(fs::status(dir / "free").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"free", "taken"})) << "a temporary file was left behind";
}

// The settlement of one process, over temporary folders and a private standard store.
class Settlement : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the environment that holds a store whose file
    // lies inside this folder.
    testing::TempDir dir;
    SharedSpace::Environment environment;
    std::string groupID;

    void SetUp() override
    {
        // The counter outlives each fixture, so every test in this process gets its own group and
        // does not meet preferences that another test left in a suite.
        static int counter = 0;
        groupID = "group.settlement." + std::to_string(++counter); // suites live for the whole process
        testing::writeFile(dir / "plain-file", "not a folder");
        environment.group = groupID;
        environment.supportDirectory = dir / "data/lomarin";
        environment.bundleIdentifier = "lomarin";
        environment.isApplication = true;
        environment.standardDefaults = std::make_shared<Preferences>(dir / "config/lomarin/preferences.json");
    }

    // A direct folder is named in both cases. With false it lies below the regular file from
    // SetUp, so it is configured but cannot be created.
    void directDistribution(bool writable)
    {
        environment.directDistribution = true;
        environment.directDirectory = writable ? dir / "home/.local/share/Lomarin" : dir / "plain-file/Lomarin";
    }

    // Older private storage with one task.
    void olderStorage()
    {
        // The store is a temporary, destroyed at the end of this statement and so before any
        // settlement looks at its file.
        TaskStore(environment.supportDirectory / "TIRAK/tasks.sqlite").add("older task", TaskColumn::todo, {});
    }

    // One call stands for one start of the program. Storage comes first because the choice of
    // preferences may ask for it; the callback hands back the result already settled, so one start
    // does not settle twice.
    std::pair<MacStorage, std::shared_ptr<Preferences>> settle()
    {
        const auto storage = SharedSpace::settleStorage(environment);
        const auto defaults = SharedSpace::chooseDefaults(environment, [&] { return storage; });
        return {storage, defaults};
    }

    fs::path groupSuiteFile() const { return Preferences::configHome() / groupID / "preferences.json"; }
};

TEST_F(Settlement, LocalBuildUsesThePrivateFolderAndTheGroupSuite)
{
    environment.localBuild = true;
    bool asked = false;
    // The two steps are called separately here because the callback has to record whether it ran,
    // which settle() would hide.
    const auto defaults = SharedSpace::chooseDefaults(environment, [&] {
        asked = true;
        return MacStorage{};
    });
    EXPECT_FALSE(asked) << "a local build without a direct folder needs no storage to choose its preferences";
    EXPECT_EQ(defaults->file(), groupSuiteFile());
    EXPECT_EQ(SharedSpace::settleStorage(environment), (MacStorage{environment.supportDirectory / "TIRAK", false}));
}

// The group suite is a file under the configuration home, not inside the group folder, so the two
// paths are checked on their own.
TEST_F(Settlement, WritableGroupFolderUsesTheGroupSuite)
{
    environment.groupDirectory = dir / "data" / groupID;
    const auto [storage, defaults] = settle();
    EXPECT_EQ(storage, (MacStorage{*environment.groupDirectory, true}));
    EXPECT_EQ(defaults->file(), groupSuiteFile());
}

TEST_F(Settlement, UnwritableGroupFolderFallsBackToTheStandardStore)
{
    environment.groupDirectory = dir / "plain-file" / groupID;
    const auto [storage, defaults] = settle();
    EXPECT_EQ(storage, (MacStorage{environment.supportDirectory / "TIRAK", false}));
    // Comparing the shared pointers asks for the very same store object, not just another one on
    // the same file.
    EXPECT_EQ(defaults, environment.standardDefaults);
}

TEST_F(Settlement, DirectFolderImportsOlderStorageAndCopiesHostPreferencesOnce)
{
    directDistribution(true);
    olderStorage();
    environment.standardDefaults->set("language", "fa");
    environment.standardDefaults->set("market.favoriteIDs", PreferenceValue::StringList{"USD", "BTC"});
    environment.standardDefaults->set("appearance.theme", "dawn");
    const auto suite = Preferences::atPath(*environment.directDirectory / "preferences");
    // The theme now differs between the host ("dawn") and the direct folder's store ("night"). The
    // copy may fill only keys that are missing there, so "night" has to survive while the language
    // and the favourites come over.
    suite->set("appearance.theme", "night"); // written by the widget host meanwhile

    const auto [storage, defaults] = settle();
    EXPECT_EQ(storage, (MacStorage{*environment.directDirectory, false}));
    EXPECT_EQ(defaults->file(), *environment.directDirectory / "preferences.json");
    EXPECT_TRUE(fs::exists(storage.directory / MacStorageMigration::markerName));
    ASSERT_EQ(TaskStore(storage.directory / "tasks.sqlite").tasks().size(), 1u);
    EXPECT_EQ(defaults->string("language"), "fa");
    EXPECT_EQ(defaults->stringList("market.favoriteIDs"), (PreferenceValue::StringList{"USD", "BTC"}));
    EXPECT_EQ(defaults->string("appearance.theme"), "night");
    EXPECT_EQ(defaults->boolValue(SharedSpace::migratedHostPreferencesKey), true);

    // A later start copies nothing more and imports nothing twice.
    environment.standardDefaults->set("language", "en");
    // This key was missing at the first start, so a second copy that merely filled gaps would
    // bring it in. Its absence below shows that the recorded flag stops the whole copy, not just
    // the overwriting of existing keys.
    environment.standardDefaults->set("selectedCalendars", PreferenceValue::StringList{});
    settle();
    EXPECT_EQ(defaults->string("language"), "fa");
    EXPECT_EQ(defaults->value("selectedCalendars"), std::nullopt);
    EXPECT_EQ(TaskStore(storage.directory / "tasks.sqlite").tasks().size(), 1u);
}

// The widget host settles on the same folder and preference file as the application, but must
// leave no marker, database or copy flag there. Any of these would make the import or the copy
// look done before the application has run.
TEST_F(Settlement, WidgetHostNeitherImportsNorCopies)
{
    directDistribution(true);
    environment.isApplication = false;
    olderStorage();
    environment.standardDefaults->set("language", "fa");
    const auto [storage, defaults] = settle();
    EXPECT_EQ(storage, (MacStorage{*environment.directDirectory, false}));
    EXPECT_EQ(defaults->file(), *environment.directDirectory / "preferences.json");
    EXPECT_FALSE(fs::exists(storage.directory / MacStorageMigration::markerName));
    EXPECT_FALSE(fs::exists(storage.directory / "tasks.sqlite"));
    EXPECT_EQ(defaults->value("language"), std::nullopt);
    EXPECT_EQ(defaults->value(SharedSpace::migratedHostPreferencesKey), std::nullopt);
}

// An empty host store must not set the flag, or preferences written later would be left out for
// good. The second start then finds a language, copies it and records the copy, and the first
// start's store must show both.
TEST_F(Settlement, HostPreferencesAreNotCopiedBeforeTheyExist)
{
    directDistribution(true);
    const auto [storage, defaults] = settle();
    EXPECT_EQ(defaults->value(SharedSpace::migratedHostPreferencesKey), std::nullopt)
        << "with no host preferences yet, the copy must be tried again at the next start";
    environment.standardDefaults->set("language", "fa");
    settle();
    EXPECT_EQ(defaults->string("language"), "fa");
    EXPECT_EQ(defaults->boolValue(SharedSpace::migratedHostPreferencesKey), true);
}

// The older task already lies in the folder used as the fallback, so there is nothing to import
// and no marker may appear.
TEST_F(Settlement, UnwritableDirectFolderFallsBackWithoutImport)
{
    directDistribution(false);
    olderStorage();
    const auto [storage, defaults] = settle();
    EXPECT_EQ(storage, (MacStorage{environment.supportDirectory / "TIRAK", false}));
    EXPECT_EQ(defaults, environment.standardDefaults);
    EXPECT_FALSE(fs::exists(storage.directory / MacStorageMigration::markerName));
}

TEST_F(Settlement, DirectDistributionWithoutAHomeFallsBack)
{
    environment.directDistribution = true; // the user database has no entry: no direct folder
    const auto [storage, defaults] = settle();
    EXPECT_EQ(storage, (MacStorage{environment.supportDirectory / "TIRAK", false}));
    EXPECT_EQ(defaults, environment.standardDefaults);
}

// The process-wide statics, in a child whose configuration makes a local build
// (the direct folder would be the machine's real home).
TIRAK_CHILD_ROLE("shared-space-local-build")
{
    // Failures are counted instead of ending the role at the first one, so a single run prints
    // every check that did not hold.
    int failures = 0;
    const auto check = [&](bool ok, const std::string& what) {
        if (!ok) {
            std::cerr << "failed: " << what << '\n';
            ++failures;
        }
    };
    const fs::path data = std::getenv("XDG_DATA_HOME");
    // This has to match the TIRAK_APP_GROUP value that the parent test passes to the child.
    check(SharedSpace::group() == "group.test.local", "group");
    // A local build uses the private fallback folder, here below the child's own data folder and
    // named after the running program.
    check(SharedSpace::directory() == data / Preferences::programName() / "TIRAK", "directory");
    check(fs::is_directory(SharedSpace::directory()), "directory exists");
    check(SharedSpace::fiatURL() == SharedSpace::directory() / "fiat-rates.json", "fiatURL");
    check(SharedSpace::marketURL() == SharedSpace::directory() / "markets.json", "marketURL");
    check(TaskStore::shared().url() == SharedSpace::directory() / "tasks.sqlite", "task store");
    auto& defaults = SharedSpace::defaults();
    check(defaults.file() == Preferences::configHome() / "group.test.local/preferences.json", "defaults");

    // Only the exact text "fa" counts as Persian: "FA", a missing key and the number 1 do not. The
    // two arrays are matched by index, so a new case needs an entry in both.
    const std::optional<PreferenceValue> languages[] = {"fa", "en", "FA", "", std::nullopt, 1};
    const bool persian[] = {true, false, false, false, false, false};
    for (size_t i = 0; i < std::size(languages); ++i) {
        if (languages[i])
            defaults.set("language", *languages[i]);
        else
            defaults.remove("language");
        check(SharedSpace::isPersian() == persian[i], "isPersian case " + std::to_string(i));
    }

    // A missing key and a value that is not a list both give no selection, while a stored empty
    // list gives an empty set, so "never chosen" stays distinct from "none chosen". Duplicates
    // collapse: b, a, b becomes {a, b}.
    defaults.remove("selectedCalendars");
    check(SharedSpace::selectedCalendarIDs() == std::nullopt, "no selection");
    defaults.set("selectedCalendars", PreferenceValue::StringList{});
    check(SharedSpace::selectedCalendarIDs() == std::set<std::string>{}, "empty selection");
    defaults.set("selectedCalendars", PreferenceValue::StringList{"b", "a", "b"});
    check(SharedSpace::selectedCalendarIDs() == std::set<std::string>{"a", "b"}, "selection");
    defaults.set("selectedCalendars", "a");
    check(SharedSpace::selectedCalendarIDs() == std::nullopt, "not a list");
    return failures == 0 ? 0 : 1;
}

// The shipped configuration: the shared folder follows $XDG_DATA_HOME (the
// child's, a temporary folder), never the user database's home.
TIRAK_CHILD_ROLE("shared-space-direct")
{
    const fs::path data = std::getenv("XDG_DATA_HOME");
    // The direct folder is used as it is, without the "TIRAK" subfolder that the private fallback
    // adds.
    const bool folder = SharedSpace::directory() == data / "Lomarin";
    const bool preferences = SharedSpace::defaults().file() == data / "Lomarin" / "preferences.json";
    if (!folder) std::cerr << "directory: " << SharedSpace::directory() << '\n';
    if (!preferences) std::cerr << "defaults: " << SharedSpace::defaults().file() << '\n';
    return folder && preferences ? 0 : 1;
}

TEST(SharedSpaceProcess, DirectDistributionKeepsToTheSessionsDataFolder)
{
    // The accessors are process-wide, so this configuration gets a child of its own and cannot mix
    // with the local build tested below.
    auto child = testing::ChildProcess::start("shared-space-direct", {},
                                              {"TIRAK_LOCAL_BUILD=0", "TIRAK_DIRECT_DISTRIBUTION=1"});
    EXPECT_EQ(child.wait(), 0);
}

TEST(SharedSpaceProcess, LocalBuildSettlesOnceFromTheConfiguration)
{
    auto child = testing::ChildProcess::start(
        "shared-space-local-build", {},
        {"TIRAK_APP_GROUP=group.test.local", "TIRAK_LOCAL_BUILD=1", "TIRAK_DIRECT_DISTRIBUTION=0"});
    EXPECT_EQ(child.wait(), 0);
}

} // namespace
} // namespace tirak
