/*
 * Exercises a JSON-file preference store by writing with one instance and reading back with
 * another, with a thread or with a child process, so that the file is checked and not just one
 * instance's memory. The writing calls return an optional error, so ASSERT_FALSE around a write
 * means that it succeeded. Child roles take the file's path as their first argument and answer
 * through their exit status, which the parent test collects with wait(). Tests of change reports
 * gather the callbacks' key lists in a ChangeLog, which a watch thread may fill. The later tests
 * put something unreadable or unwritable at the file's or the lock's path and check what is kept,
 * what is read and what is reported.
 */
#include "TirakCore/platform/Preferences.h"

#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <functional>
#include <sys/stat.h>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <set>
#include <sys/resource.h>
#include <thread>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::TempDir;
using Dictionary = PreferenceValue::Dictionary;
using Bytes = PreferenceValue::Bytes;
using StringList = PreferenceValue::StringList;

// Covers the zero byte and bytes such as 0xFF that are not valid UTF-8, neither of which could go
// into a JSON string raw without an encoding.
Bytes everyByte()
{
    Bytes bytes;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
    return bytes;
}

// The name doubles as the preference key and the failure message, so the names must stay distinct:
// a repeated one would overwrite the earlier case's value.
struct RoundTrip {
    const char* name;
    PreferenceValue value;
};

TEST(Preferences, EveryTypeSurvivesTheFileExactly)
{
    // The values sit where a JSON round trip tends to lose something. The largest 64-bit integer
    // would round up to 2^63 if it passed through a double, 1.0 could come back as the integer 1,
    // infinity has no JSON number, and the Persian word holds an invisible U+200C that must not be
    // dropped.
    const RoundTrip cases[] = {
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"negative", -7},
        {"largest integer", std::numeric_limits<std::int64_t>::max()},
        {"smallest integer", std::numeric_limits<std::int64_t>::min()},
        {"whole double", 1.0},
        {"tenth", 0.1},
        {"huge double", -2.5e300},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"empty string", ""},
        {"persian", "سه\u200cشنبه"},
        {"empty list", StringList{}},
        {"list", StringList{"fa", "", "en"}},
        {"empty bytes", Bytes{}},
        {"every byte", everyByte()},
        {"empty dictionary", Dictionary{}},
        {"nested dictionary",
         Dictionary{{"count", 3}, {"ratio", 3.0}, {"raw", Bytes{0, 255}}, {"inner", Dictionary{{"on", true}}}}},
    };
    TempDir dir;
    const fs::path file = dir / "preferences.json";
    {
        // The writer is gone before the reader is made, so the reader has nothing but the file to
        // go by.
        Preferences writer(file);
        for (const auto& c : cases) ASSERT_FALSE(writer.set(c.name, c.value)) << c.name;
    }
    Preferences reader(file);
    for (const auto& c : cases) {
        const auto read = reader.value(c.name);
        ASSERT_TRUE(read) << c.name;
        // The variant's index is compared apart from the value, so a type that changed on the way
        // is told from a value that did: 1.0 read back as an integer fails here.
        EXPECT_EQ(read->data.index(), c.value.data.index()) << c.name;
        EXPECT_TRUE(*read == c.value) << c.name;
    }
    EXPECT_EQ(reader.keys().size(), std::size(cases));
}

// The getters convert in one direction only: the integer 2 is also given as the double 2.0, but
// the double 2.0 is not given as an integer although it is whole. Otherwise a wrong type reads
// like a missing key, as nullopt.
TEST(Preferences, TypedGettersAnswerOnlyForTheirType)
{
    TempDir dir;
    Preferences prefs(dir / "p.json");
    ASSERT_FALSE(prefs.set("whole", 2));
    ASSERT_FALSE(prefs.set("real", 2.0));
    ASSERT_FALSE(prefs.set("text", "2"));
    ASSERT_FALSE(prefs.set("list", StringList{"a"}));

    EXPECT_EQ(prefs.integer("whole"), 2);
    EXPECT_EQ(prefs.doubleValue("whole"), 2.0);
    EXPECT_EQ(prefs.integer("real"), std::nullopt);
    EXPECT_EQ(prefs.doubleValue("real"), 2.0);
    EXPECT_EQ(prefs.boolValue("whole"), std::nullopt);
    EXPECT_EQ(prefs.string("text"), "2");
    EXPECT_EQ(prefs.stringList("text"), std::nullopt);
    EXPECT_EQ(prefs.stringList("list"), StringList{"a"});
    EXPECT_EQ(prefs.string("missing"), std::nullopt);
    EXPECT_EQ(prefs.bytes("list"), std::nullopt);
    EXPECT_EQ(prefs.dictionary("list"), std::nullopt);

    ASSERT_FALSE(prefs.remove("whole"));
    EXPECT_EQ(prefs.value("whole"), std::nullopt);
    // Keys come back sorted, not in the order they were set, which was whole, real, text, list.
    EXPECT_EQ(prefs.keys(), (std::vector<std::string>{"list", "real", "text"}));
}

// Depends on the test run's surroundings: XDG_CONFIG_HOME must be set, since a null from getenv
// cannot make a path, and the program name must be "lomarin" when the test begins.
TEST(Preferences, SuitesLiveWhereTheirNamesSayAndAreSharedPerFile)
{
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Preferences::configHome(), config);

    EXPECT_EQ(Preferences::programName(), "lomarin");
    EXPECT_EQ(Preferences::standard()->file(), config / "lomarin" / "preferences.json");
    // Compares the handles, not the contents: asking twice must give the same instance.
    EXPECT_EQ(Preferences::standard(), Preferences::standard());

    // The program name is shared by the whole process, and standard() follows it at the next call.
    // It is put back below so that later tests find the name they expect.
    Preferences::setProgramName("tirak-widget-host");
    EXPECT_EQ(Preferences::standard()->file(), config / "tirak-widget-host" / "preferences.json");
    Preferences::setProgramName("lomarin");

    const auto group = Preferences::suite("group.app.tirak.shared");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->file(), config / "group.app.tirak.shared" / "preferences.json");
    EXPECT_EQ(group, Preferences::suite("group.app.tirak.shared"));
    // Each of these would name something other than a folder directly inside the config home: the
    // home itself, its parent, or a folder deeper down.
    for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_FALSE(Preferences::suite(bad)) << bad;

    const auto byPath = Preferences::atPath("/srv/shared/Lomarin/preferences");
    ASSERT_TRUE(byPath);
    EXPECT_EQ(byPath->file(), "/srv/shared/Lomarin/preferences.json");
    // The path is normalised before the instance is looked up, so "/./" does not produce a second
    // instance for the same file.
    EXPECT_EQ(byPath, Preferences::atPath("/srv/shared/Lomarin/./preferences"));
    EXPECT_FALSE(Preferences::atPath("relative/preferences"));
}

// args: file, key prefix, count
TIRAK_CHILD_ROLE("preferences-setter")
{
    Preferences prefs(args.at(0));
    const int count = std::stoi(args.at(2));
    // Stops at the first refused write with status 1, so the parent learns of a failure even
    // before it looks for missing keys.
    for (int i = 0; i < count; ++i)
        if (prefs.set(args.at(1) + std::to_string(i), i)) return 1;
    return 0;
}

// Three writers make 180 changes to one file at the same time. Each change has to read the file
// and write it back under one lock; a writer working from an older copy would drop keys the others
// had just added.
TEST(Preferences, WritersInTwoProcessesAndTwoThreadsKeepEachOthersKeys)
{
    TempDir dir;
    const fs::path file = dir / "p.json";
    constexpr int count = 60;
    auto child = ChildProcess::start("preferences-setter", {file.string(), "child.", std::to_string(count)});
    // A second instance in this process writes through its own lock too.
    std::thread other([&] {
        Preferences prefs(file);
        for (int i = 0; i < count; ++i) ASSERT_FALSE(prefs.set("thread." + std::to_string(i), i));
    });
    Preferences prefs(file);
    for (int i = 0; i < count; ++i) ASSERT_FALSE(prefs.set("parent." + std::to_string(i), i));
    // Both other writers must have ended before the file is read, or the count below would depend
    // on timing.
    other.join();
    ASSERT_EQ(child.wait(), 0);

    const auto values = Preferences(file).allValues();
    // The prefixes keep the three writers' keys apart, so 3 * 60 = 180 entries are expected, and a
    // smaller number means that one writer overwrote another's key.
    EXPECT_EQ(values.size(), 3u * count);
    for (const char* prefix : {"child.", "thread.", "parent."})
        for (int i = 0; i < count; ++i) {
            const auto it = values.find(prefix + std::to_string(i));
            ASSERT_NE(it, values.end()) << prefix << i;
            EXPECT_TRUE(it->second == PreferenceValue(i)) << prefix << i;
        }
    // The instance that wrote sees the others' keys at its next read.
    EXPECT_EQ(prefs.allValues(), values);
}

// args: file, key, value ("-" removes)
TIRAK_CHILD_ROLE("preferences-set-one")
{
    Preferences prefs(args.at(0));
    // The value is stored as a string whatever it looks like, and "-" itself cannot be stored
    // through this role.
    const auto error = args.at(2) == "-" ? prefs.remove(args.at(1)) : prefs.set(args.at(1), args.at(2));
    return error ? 1 : 0;
}

TEST(Preferences, AChangeByTheOtherProcessIsSeenAtTheNextRead)
{
    TempDir dir;
    const fs::path file = dir / "p.json";
    Preferences prefs(file);
    // This read comes before the file exists, so the instance has already answered "nothing there"
    // once and must notice the file when it appears.
    EXPECT_EQ(prefs.string("language"), std::nullopt);

    // Same size each time: only the file's identity or contents tell the versions apart.
    for (const char* language : {"fa", "en", "fa"}) {
        // The child has ended before the read that follows, so no waiting is needed: the very next
        // read must give the new value.
        ASSERT_EQ(ChildProcess::start("preferences-set-one", {file.string(), "language", language}).wait(), 0);
        EXPECT_EQ(prefs.string("language"), language);
    }
    ASSERT_EQ(ChildProcess::start("preferences-set-one", {file.string(), "language", "-"}).wait(), 0);
    EXPECT_EQ(prefs.string("language"), std::nullopt);
}

// Collects the keys reported to a subscriber, from any thread.
struct ChangeLog {
    // Guards calls, which a watch thread may append to while the test reads it.
    std::mutex mutex;
    std::condition_variable changed;
    // One entry for each callback, not one merged list, so a test can check how many reports came
    // as well as which keys they named.
    std::vector<std::vector<std::string>> calls;

    Preferences::ChangeCallback callback()
    {
        // The callback holds a pointer to this log, so the log must outlive the subscription. The
        // tests declare it before the Preferences, which is therefore destroyed first.
        return [this](const std::vector<std::string>& keys) {
            std::lock_guard lock(mutex);
            calls.push_back(keys);
            changed.notify_all();
        };
    }
    std::vector<std::vector<std::string>> take()
    {
        std::lock_guard lock(mutex);
        // Empties the log as it is read, so a later take or waitFor sees just the reports that
        // came afterwards.
        return std::exchange(calls, {});
    }
    // The bound only keeps a broken watch from hanging the run.
    bool waitFor(const std::string& key)
    {
        std::unique_lock lock(mutex);
        // The condition is tested before the first wait, so a key reported earlier counts at once.
        // Nothing is removed from the log, so waiting for the same key a second time needs a
        // take() in between.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const auto& call : calls)
                if (std::find(call.begin(), call.end(), key) != call.end()) return true;
            return false;
        });
    }
};

using Calls = std::vector<std::vector<std::string>>;

// Of the five changes, three are reported: the new key, the step from integer 1 to double 1.0,
// which counts as a change because the type differs, and the removal. Setting the same 1 again and
// removing a missing key are silent. The log is read without waiting, so local reports must have
// arrived by the time the write returns.
TEST(Preferences, SubscribersHearLocalChangesOnlyWhenAValueChanges)
{
    TempDir dir;
    ChangeLog log;
    Preferences prefs(dir / "p.json");
    ASSERT_FALSE(prefs.set("kept", 1));
    const auto token = prefs.subscribe(log.callback());

    ASSERT_FALSE(prefs.set("a", 1));
    ASSERT_FALSE(prefs.set("a", 1));
    ASSERT_FALSE(prefs.set("a", 1.0));
    ASSERT_FALSE(prefs.remove("missing"));
    ASSERT_FALSE(prefs.remove("a"));
    EXPECT_EQ(log.take(), (Calls{{"a"}, {"a"}, {"a"}}));

    prefs.unsubscribe(token);
    ASSERT_FALSE(prefs.set("a", 2));
    EXPECT_EQ(log.take(), Calls{});
}

TEST(Preferences, SubscribersHearChangesMadeElsewhere)
{
    TempDir dir;
    const fs::path file = dir / "p.json";
    ChangeLog log;
    Preferences prefs(file);
    Preferences elsewhere(file);
    // Present before the subscription, so that its removal further down is a change to report.
    ASSERT_FALSE(elsewhere.set("before", true));
    prefs.subscribe(log.callback());

    // Another instance: the explicit check (or the watch thread, whichever
    // comes first) reports exactly what changed.
    ASSERT_FALSE(elsewhere.set("x", 1));
    ASSERT_FALSE(elsewhere.set("y", 2));
    ASSERT_FALSE(elsewhere.remove("before"));
    prefs.checkForExternalChanges();
    for (const char* key : {"before", "x", "y"}) EXPECT_TRUE(log.waitFor(key)) << key;
    // The three changes may arrive in one report or in several, depending on when the watch
    // looked, so the keys are merged before they are compared.
    std::set<std::string> reported;
    for (const auto& call : log.take()) reported.insert(call.begin(), call.end());
    EXPECT_EQ(reported, (std::set<std::string>{"before", "x", "y"}));

    // Another process: the watch thread notices without any call here.
    ASSERT_EQ(ChildProcess::start("preferences-set-one", {file.string(), "language", "fa"}).wait(), 0);
    EXPECT_TRUE(log.waitFor("language"));
}

// The folder "later" is missing at the time of subscribing and is made by the other instance's
// write, so a watch that gave up on a missing folder would hear nothing.
TEST(Preferences, TheWatchStartsOnAFolderCreatedLater)
{
    TempDir dir;
    const fs::path file = dir / "later" / "p.json";
    ChangeLog log;
    Preferences prefs(file);
    prefs.subscribe(log.callback());
    ASSERT_FALSE(Preferences(file).set("language", "fa"));
    EXPECT_TRUE(log.waitFor("language"));
}

TEST(Preferences, TheWatchFindsAFolderMadeSeveralLevelsDownLater)
{
    // The missing folder's nearest ancestor is watched; each level made below
    // it moves the watch down until the folder itself exists.
    TempDir dir;
    const fs::path file = dir / "a" / "b" / "c" / "p.json";
    ChangeLog log;
    Preferences prefs(file);
    prefs.subscribe(log.callback());
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "a" / "b");
    // Folder "c" is not made above, so the child's write has to create it: the last level and the
    // file appear almost together, and the watch must not miss the file in between.
    ASSERT_EQ(ChildProcess::start("preferences-set-one", {file.string(), "language", "fa"}).wait(), 0);
    ASSERT_TRUE(log.waitFor("language"));
    // Drops the reports of the first write, or the wait for the removal would be answered by them.
    log.take();

    // The folder goes and comes back: the watch follows it. The removal is
    // heard first, so that only the new file can answer the second wait.
    fs::remove_all(dir / "a");
    // Losing the file counts as a change to each key it held, so "language" is reported for the
    // removal too.
    ASSERT_TRUE(log.waitFor("language"));
    log.take();
    ASSERT_EQ(ChildProcess::start("preferences-set-one", {file.string(), "language", "en"}).wait(), 0);
    EXPECT_TRUE(log.waitFor("language"));
    EXPECT_EQ(prefs.string("language"), "en");
}

// Only writers make the lock file: a reader, the watch among them, must not
// put one back into a folder as it is being removed.
TEST(Preferences, ReadingMakesNoLockFile)
{
    TempDir dir;
    const fs::path file = dir / "p.json";
    Preferences prefs(file);
    ASSERT_FALSE(prefs.set("language", "fa"));
    // The lock file is deleted after each write, so one found at the end can only have come from a
    // read.
    ASSERT_TRUE(fs::remove(FileLock::lockPathFor(file)));
    // The change is made by another process so that the instance has to go back to the file
    // instead of answering from what it wrote itself.
    ASSERT_EQ(ChildProcess::start("preferences-set-one", {file.string(), "language", "en"}).wait(), 0);
    ASSERT_TRUE(fs::remove(FileLock::lockPathFor(file)));

    EXPECT_EQ(prefs.string("language"), "en");
    EXPECT_EQ(Preferences(file).string("language"), "en");
    // A missing file is a separate path through the reader, and it must not make a lock file
    // either.
    fs::remove(file);
    EXPECT_EQ(prefs.string("language"), std::nullopt);
    EXPECT_FALSE(fs::exists(FileLock::lockPathFor(file)));
}

TEST(Preferences, UnsubscribingInsideTheCallbackIsSafe)
{
    TempDir dir;
    Preferences prefs(dir / "p.json");
    int calls = 0;
    // Declared before the subscription because the callback captures it by reference. It is read
    // when the first change arrives, by which time subscribe() has returned and filled it in.
    Preferences::SubscriptionToken token = 0;
    token = prefs.subscribe([&](const std::vector<std::string>&) {
        ++calls;
        prefs.unsubscribe(token);
        // Reading from inside a callback takes no lock the caller holds.
        EXPECT_EQ(prefs.integer("a"), 1);
    });
    ASSERT_FALSE(prefs.set("a", 1));
    // Not heard, as the callback unsubscribed during the first change, so the count stays at 1.
    ASSERT_FALSE(prefs.set("a", 2));
    EXPECT_EQ(calls, 1);
}

TEST(Preferences, ACorruptFileReadsAsEmptyAndTheNextWriteReplacesIt)
{
    TempDir dir;
    const fs::path file = dir / "p.json";
    // The last closing brace is missing, so the text starts like good preferences but does not
    // parse.
    testing::writeFile(file, "{\"language\": {\"string\": \"fa\"");
    Preferences prefs(file);
    EXPECT_TRUE(prefs.allValues().empty());

    ASSERT_FALSE(prefs.set("language", "en"));
    const auto document = nlohmann::json::parse(testing::readFile(file));
    // Shows the stored form: each value is an object whose one member names the type. The
    // half-readable "fa" is not carried over.
    EXPECT_EQ(document, nlohmann::json::parse(R"({"language": {"string": "en"}})"));
    EXPECT_EQ(Preferences(file).string("language"), "en");
}

TEST(Preferences, AFileNestedTooDeepReadsAsEmptyAndTheNextWriteReplacesIt)
{
    // Once copied recursively at every start, overflowing the stack.
    TempDir dir;
    const fs::path file = dir / "p.json";
    std::string deep = R"({"language": {"string": "fa"}, "deep": )";
    // Opens 50,000 nested dictionaries, and the next line closes as many, plus the outer object.
    // The text is therefore valid JSON, and it is the depth alone that must make it unreadable.
    for (int i = 0; i < 50'000; ++i) deep += R"({"dictionary": )";
    deep += "{}" + std::string(50'000, '}') + "}";
    testing::writeFile(file, deep);
    Preferences prefs(file);
    EXPECT_TRUE(prefs.allValues().empty());

    ASSERT_FALSE(prefs.set("language", "en"));
    EXPECT_EQ(nlohmann::json::parse(testing::readFile(file)), nlohmann::json::parse(R"({"language": {"string": "en"}})"));
}

// Four entries are unreadable, each in its own way: 1.5 is no integer, 5 has no type tag, the
// bytes are not base64, and one list element is a number. One bad entry must not hide the good
// one.
TEST(Preferences, EntriesThatCannotBeReadAreSkippedButKept)
{
    TempDir dir;
    const fs::path file = dir / "p.json";
    testing::writeFile(file, R"({"good": {"integer": 1}, "fraction": {"integer": 1.5}, "untagged": 5,
                                 "bytes": {"bytes": "not base64!"}, "mixed": {"strings": ["a", 1]}})");
    Preferences prefs(file);
    EXPECT_EQ(prefs.keys(), std::vector<std::string>{"good"});

    ASSERT_FALSE(prefs.set("other", true));
    // A write that rebuilt the file from the readable values alone would lose this entry.
    EXPECT_TRUE(nlohmann::json::parse(testing::readFile(file)).contains("untagged"));
}

TEST(Preferences, ATransactionSeesTheFileAndWritesOnlyWhatItChanged)
{
    TempDir dir;
    const fs::path file = dir / "p.json";
    Preferences mine(file);
    ASSERT_FALSE(mine.set("kept", 1));
    // Replaces the file behind the instance's back, so its own copy lacks "theirs" and the
    // untagged entry.
    testing::writeFile(file, R"({"kept": {"integer": 1}, "theirs": {"string": "new"}, "untagged": 5})");

    std::optional<PreferenceValue> seen;
    ASSERT_FALSE(mine.transact([&](Preferences::Dictionary& values) {
        // A missing key leaves nullopt, so a transaction run on the old copy fails the comparison
        // below instead of throwing from at().
        seen = values.count("theirs") ? std::optional(values.at("theirs")) : std::nullopt;
        values["added"] = true;
        values.erase("kept");
    }));
    // The change ran on what the file held, not on this instance's older copy.
    EXPECT_EQ(seen, PreferenceValue("new"));
    const auto document = nlohmann::json::parse(testing::readFile(file));
    EXPECT_TRUE(document.contains("untagged"));
    EXPECT_TRUE(document.contains("theirs"));
    EXPECT_FALSE(document.contains("kept"));
    EXPECT_EQ(mine.boolValue("added"), true);

    // A transaction that changes nothing leaves the file as it is.
    const std::string before = testing::readFile(file);
    // Compared as text, so even rewriting the same values in another layout would show.
    ASSERT_FALSE(mine.transact([](Preferences::Dictionary&) {}));
    EXPECT_EQ(testing::readFile(file), before);
}

// The write starts a new file and keeps the old one beside it, as the other stores do.
TEST(Preferences, UnreadablePreferencesKeptAsideByTheNextWrite)
{
    // make puts the obstacle at the preferences path, with elsewhere as a second path for what a
    // link points to. check is then given the path of the copy that was set aside.
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& elsewhere)> make;
        std::function<void(const fs::path& kept, const fs::path& elsewhere)> check;
        Dictionary written; // what the new file holds
    };
    // The text is captured as a pointer, so it must be a string literal or something else that
    // outlives the case.
    const auto stillHolds = [](const char* text) {
        return [text](const fs::path& kept, const fs::path&) { EXPECT_EQ(testing::readFile(kept), text); };
    };
    const Case cases[] = {
        {"too large",
         [](const fs::path& file, const fs::path&) {
             testing::writeFile(file, R"({"theme": {"string": "dunes"}} )");
             // Stretches the file to 8,388,609 bytes, one more than 8 MiB, without having to build
             // that much text.
             fs::resize_file(file, 8 * 1024 * 1024 + 1);
         },
         [](const fs::path& kept, const fs::path&) { EXPECT_EQ(fs::file_size(kept), 8u * 1024 * 1024 + 1); },
         {{"language", "en"}}},
        {"damaged", [](const fs::path& file, const fs::path&) { testing::writeFile(file, R"({"theme": {"str)"); },
         stillHolds(R"({"theme": {"str)"), {{"language", "en"}}},
        {"not an object", [](const fs::path& file, const fs::path&) { testing::writeFile(file, "[1, 2]"); },
         stillHolds("[1, 2]"), {{"language", "en"}}},
        {"a FIFO", [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         [](const fs::path& kept, const fs::path&) { EXPECT_EQ(fs::status(kept).type(), fs::file_type::fifo); },
         {{"language", "en"}}},
        {"a folder",
         [](const fs::path& file, const fs::path&) {
             // The folder is not empty, so the check shows that it was moved with its contents and
             // not deleted or made anew.
             fs::create_directory(file);
             testing::writeFile(file / "inside", "kept");
         },
         [](const fs::path& kept, const fs::path&) { EXPECT_EQ(testing::readFile(kept / "inside"), "kept"); },
         {{"language", "en"}}},
        // The link goes aside pointing where it did; what it let us read is written on.
        {"a link to another file",
         [](const fs::path& file, const fs::path& elsewhere) {
             // Writing through the link would destroy this file, which does not belong to the
             // preferences.
             testing::writeFile(elsewhere, "someone else's notes");
             fs::create_symlink(elsewhere, file);
         },
         [](const fs::path& kept, const fs::path& elsewhere) {
             EXPECT_EQ(fs::read_symlink(kept), elsewhere);
             EXPECT_EQ(testing::readFile(elsewhere), "someone else's notes");
         },
         {{"language", "en"}}},
        {"a link to preferences",
         [](const fs::path& file, const fs::path& elsewhere) {
             // The target can be read as preferences, so "theme" is expected in the new file as
             // well, while the target must not gain "language".
             testing::writeFile(elsewhere, R"({"theme": {"string": "dunes"}})");
             fs::create_symlink(elsewhere, file);
         },
         [](const fs::path& kept, const fs::path& elsewhere) {
             EXPECT_EQ(fs::read_symlink(kept), elsewhere);
             EXPECT_EQ(testing::readFile(elsewhere), R"({"theme": {"string": "dunes"}})");
         },
         {{"language", "en"}, {"theme", "dunes"}}},
        {"a dangling link",
         [](const fs::path& file, const fs::path& elsewhere) { fs::create_symlink(elsewhere, file); },
         [](const fs::path& kept, const fs::path& elsewhere) {
             EXPECT_EQ(fs::read_symlink(kept), elsewhere);
             // A write that followed the link would have created the target.
             EXPECT_FALSE(fs::exists(elsewhere));
         },
         {{"language", "en"}}},
    };
    for (const Case& c : cases) {
        // set and transact must both set the old file aside, so each case runs once through
        // either, in a fresh folder.
        for (const bool transaction : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (transaction ? ", transaction" : ", set"));
            TempDir dir;
            const fs::path file = dir / "p.json";
            const fs::path elsewhere = dir / "elsewhere.txt";
            c.make(file, elsewhere);
            Preferences prefs(file);

            const auto error = transaction
                ? prefs.transact([](Dictionary& values) { values["language"] = "en"; })
                : prefs.set("language", "en");
            ASSERT_FALSE(error) << error->message;

            // symlink_status does not follow links, so a link still in place fails here even when
            // it leads to a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
            EXPECT_EQ(Preferences(file).allValues(), c.written);
            EXPECT_EQ(prefs.allValues(), c.written);
            const auto kept = testing::copiesSetAside(file);
            // Exactly one copy: none would mean lost contents, and two would mean that the old
            // file was set aside again.
            ASSERT_EQ(kept.size(), 1u);
            c.check(kept[0], elsewhere);
        }
    }
}

// Nothing of these holds preferences that could be lost: no copy is kept.
TEST(Preferences, ReadablePreferencesAreWrittenOnWithoutACopy)
{
    // Empty and blank files hold nothing to lose. In the third, the entry "odd" is unreadable, but
    // the document around it is fine, so it is no reason to set the file aside.
    for (const char* contents : {"", " \n", R"({"theme": {"string": "dunes"}, "odd": 5})"}) {
        TempDir dir;
        const fs::path file = dir / "p.json";
        testing::writeFile(file, contents);
        ASSERT_FALSE(Preferences(file).set("language", "en"));
        EXPECT_EQ(testing::copiesSetAside(file), std::vector<fs::path>{}) << contents;
        EXPECT_EQ(Preferences(file).string("language"), "en") << contents;
    }
}

// Whatever refused the write, nobody reads the value afterwards: not this
// instance, not another, not a later start.
TEST(Preferences, RefusedWriteNotReadAndTold)
{
    // block puts something at the lock's path that cannot serve as a lock file, so a write is
    // refused before it can reach the preferences.
    struct Case {
        const char* name;
        std::function<void(const fs::path& lock)> block;
    };
    const Case cases[] = {
        {"lock path a FIFO", [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
        {"lock path a folder", [](const fs::path& lock) { fs::create_directory(lock); }},
    };
    using Write = std::function<std::optional<FileError>(Preferences&)>;
    // Changes an existing key, adds one, removes one and does two things at once, since a refused
    // write could leave a different trace in memory in each case.
    const std::pair<const char*, Write> writes[] = {
        {"set", [](Preferences& prefs) { return prefs.set("language", "en"); }},
        {"set new", [](Preferences& prefs) { return prefs.set("added", true); }},
        {"remove", [](Preferences& prefs) { return prefs.remove("theme"); }},
        {"transact", [](Preferences& prefs) {
             return prefs.transact([](Dictionary& values) {
                 values["language"] = "en";
                 values.erase("theme");
             });
         }},
    };
    const Dictionary stored{{"language", "fa"}, {"theme", "dunes"}};
    for (const Case& c : cases) {
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(std::string(c.name) + ", " + name);
            TempDir dir;
            const fs::path file = dir / "p.json";
            int notified = 0;
            Preferences prefs(file);
            ASSERT_FALSE(prefs.set("language", "fa"));
            ASSERT_FALSE(prefs.set("theme", "dunes"));
            const std::string before = testing::readFile(file);
            // Subscribed after the two successful writes, so the count covers the refused one
            // alone.
            prefs.subscribe([&](const std::vector<std::string>&) { ++notified; });
            // The successful writes left a real lock file, and neither mkfifo nor create_directory
            // would replace it.
            fs::remove(FileLock::lockPathFor(file));
            c.block(FileLock::lockPathFor(file));

            const auto error = write(prefs);
            ASSERT_TRUE(error);
            // The message must name the lock file, as the preferences file itself is in order and
            // naming it would mislead the user.
            EXPECT_NE(error->message.find("p.json.lock"), std::string::npos) << error->message;

            EXPECT_EQ(prefs.allValues(), stored);
            EXPECT_EQ(Preferences(file).allValues(), stored);
            EXPECT_EQ(testing::readFile(file), before);
            EXPECT_EQ(notified, 0);
        }
    }
}

// The parent "plain" is a regular file, so the folder can neither be used nor created. Here an
// error is expected from set, and the value must not linger in memory.
TEST(Preferences, AWriteThatCannotReachTheFolderChangesNothing)
{
    TempDir dir;
    testing::writeFile(dir / "plain", "a file, not a folder");
    Preferences prefs(dir / "plain" / "p.json");
    EXPECT_TRUE(prefs.set("a", 1));
    EXPECT_EQ(prefs.value("a"), std::nullopt);
    EXPECT_EQ(testing::readFile(dir / "plain"), "a file, not a folder");
}

// A file size limit just above the current file makes the write fail part-way.
TIRAK_CHILD_ROLE("preferences-limited-writer")
{
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the store can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    const fs::path file = args.at(0);
    const auto size = static_cast<rlim_t>(fs::file_size(file));
    // The new contents need more than 4096 bytes, far beyond the old size plus 8, so the write
    // breaks off part-way. The limit holds for the whole process, which is why this runs in a
    // child.
    const rlimit limit{size + 8, size + 8};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    Preferences prefs(file);
    // The status tells what went wrong: 3 when the failed write was reported as a success, 4 when
    // its value can still be read, 5 when the old value is gone.
    if (!prefs.set("big", std::string(4096, 'x'))) return 3;
    if (prefs.value("big")) return 4;
    return prefs.string("language") == "fa" ? 0 : 5;
}

TEST(Preferences, AFailedWriteLeavesTheOldFile)
{
    TempDir dir;
    const fs::path file = dir / "p.json";
    ASSERT_FALSE(Preferences(file).set("language", "fa"));
    const std::string before = testing::readFile(file);

    EXPECT_EQ(ChildProcess::start("preferences-limited-writer", {file.string()}).wait(), 0);

    EXPECT_EQ(testing::readFile(file), before);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename());
    // The lock file stays from the first write. Any other name would be a half-written file that
    // the failed write left behind.
    EXPECT_EQ(names, (std::set<std::string>{"p.json", "p.json.lock"}));
}

} // namespace
} // namespace tirak
