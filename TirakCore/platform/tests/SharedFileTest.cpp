/*
 * Checks whole-file replacement, locked read-modify-write updates, file stamps, lock files and the
 * sweeping of leftover temporaries, all on real files in temporary folders. Steps that need a
 * process of their own run in child roles, which get their input as string arguments and answer
 * through the exit code that wait() returns. The write and update functions return an optional
 * error, so ASSERT_FALSE around such a call means it must succeed. Final contents are read back
 * with testing::readFile rather than with the reader under test.
 */
#include "TirakCore/platform/SharedFile.h"

#include "TirakCore/platform/Preferences.h"

#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <csignal>
#include <map>
#include <sstream>
#include <cstdio>
#include <unistd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tirak {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using testing::TempDir;

// The shared log: a header line, one line per appended id, a trailer line.
// Anything else seen by a reader is a torn or half-written file.
constexpr std::string_view logHeader = "BEGIN\n";
constexpr std::string_view logTrailer = "END\n";

// Gives the ids between header and trailer, or none for a text that is not whole.
// "BEGIN\na-0\nEND\n" has 14 bytes; the 6 of the header and 4 of the trailer go, leaving "a-0\n"
// and so one id. A bare header and trailer is a valid log with an empty list, which callers must
// keep apart from none.
std::optional<std::vector<std::string>> parseLog(const std::string& text)
{
    // The length check comes first so that the subtraction for the body length below cannot wrap
    // around.
    if (text.size() < logHeader.size() + logTrailer.size() || !text.starts_with(logHeader)
        || !text.ends_with(logTrailer))
        return std::nullopt;
    std::vector<std::string> ids;
    std::istringstream lines(text.substr(logHeader.size(), text.size() - logHeader.size() - logTrailer.size()));
    for (std::string line; std::getline(lines, line);) {
        // getline yields no extra empty line after the last newline, so an empty line here is
        // really in the body, where no id writes one.
        if (line.empty()) return std::nullopt;
        ids.push_back(line);
    }
    return ids;
}

// The inverse of parseLog for ids that are not empty and hold no newline. An empty list gives the
// 10 bytes "BEGIN\nEND\n", the shortest text parseLog accepts.
std::string formatLog(const std::vector<std::string>& ids)
{
    std::string text(logHeader);
    for (const auto& id : ids) text += id + "\n";
    text += logTrailer;
    return text;
}

// args: file, id prefix, threads, appends per thread. Threads of one process
// contend for the lock exactly as the other process does.
TIRAK_CHILD_ROLE("shared-file-appender")
{
    const fs::path file = args.at(0);
    const std::string prefix = args.at(1);
    const int threadCount = std::stoi(args.at(2));
    const int appends = std::stoi(args.at(3));
    // Counted by all threads of the role at once, hence atomic; the sum only matters as zero or
    // not zero for the exit code.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The index is captured by value because the loop changes it while the thread runs. The
        // rest can be captured by reference since the joins below come before those locals end.
        threads.emplace_back([&, t] {
            const std::string id = prefix + "-" + std::to_string(t);
            for (int i = 0; i < appends; ++i) {
                // The new text must be built from the contents handed to the callback. Ids parsed
                // before the call could be out of date by the time of the write, and another
                // updater's append would be lost.
                const auto error = coordinatedUpdate(file, [&](const FileContents& current) {
                    // A file that does not exist yet has no bytes and starts an empty log; bytes
                    // that do not parse give none and count as a failure.
                    auto ids = current.bytes ? parseLog(*current.bytes) : std::vector<std::string>{};
                    if (!ids) {
                        ++failures;
                        // Returning no text leaves the file alone and is not an error to
                        // coordinatedUpdate, so the failure had to be counted by hand just before.
                        return std::optional<std::string>{};
                    }
                    ids->push_back(id);
                    return std::optional<std::string>(formatLog(*ids));
                });
                if (error) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    return failures == 0 ? 0 : 1;
}

TEST(SharedFile, ConcurrentUpdatersLoseNothingAndReadersSeeWholeFiles)
{
    TempDir dir;
    const fs::path file = dir / "log.txt";
    // The log must exist and be valid before the reader starts, because the reader counts a
    // missing file as torn.
    ASSERT_FALSE(atomicWrite(file, formatLog({})));

    constexpr int threads = 2;
    constexpr int appends = 150;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};
    std::atomic<int> shrank{0};
    std::thread reader([&] {
        // Kept across rounds by the reader thread alone. After a torn read it holds the last good
        // count, so the next whole read is still compared.
        std::size_t lastCount = 0;
        while (!stop) {
            const auto text = readFile(file);
            const auto ids = text ? parseLog(*text) : std::nullopt;
            ++reads;
            if (!ids) {
                ++torn;
                continue;
            }
            // Updates only append, so a later read with fewer ids means that one update wrote over
            // the result of another.
            if (ids->size() < lastCount) ++shrank;
            lastCount = ids->size();
        }
    });

    auto first = ChildProcess::start("shared-file-appender",
                                     {file.string(), "a", std::to_string(threads), std::to_string(appends)});
    auto second = ChildProcess::start("shared-file-appender",
                                      {file.string(), "b", std::to_string(threads), std::to_string(appends)});
    // EXPECT and not ASSERT until the reader is joined: an early return would destroy a joinable
    // std::thread, which ends the whole test program.
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    stop = true;
    // The reader stops only after both children have ended, so it overlaps all their writes, and
    // its counters are final once it is joined.
    reader.join();

    const auto ids = parseLog(testing::readFile(file));
    ASSERT_TRUE(ids);
    std::map<std::string, int> counts;
    for (const auto& id : *ids) ++counts[id];
    // Two processes with two threads each append 150 times, 600 ids in all. Comparing whole maps
    // catches a lost id, a doubled one and one that nobody should have written.
    const std::map<std::string, int> expected{
        {"a-0", appends}, {"a-1", appends}, {"b-0", appends}, {"b-1", appends}};
    EXPECT_EQ(counts, expected);
    // Without a single read the zero counts below would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(shrank, 0);
}

TEST(SharedFile, AtomicWriteReplacesWithPrivateModeAndLeavesNoTemporary)
{
    // A transient write skips the syncs, nothing else.
    for (const Durability durability : {Durability::durable, Durability::transient}) {
        TempDir dir;
        const fs::path file = dir / "data.json";
        testing::writeFile(file, "old");
        ::chmod(file.c_str(), 0644);
        // A reader of the old version keeps reading it whole.
        std::ifstream reader(file);

        ASSERT_FALSE(atomicWrite(file, "new contents", durability));

        EXPECT_EQ(testing::readFile(file), "new contents");
        // The stream was opened before the write, so it still refers to the old inode. Had the
        // file been rewritten in place, it could show the new text.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old");
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // The old file had 0644, so the mode comes from the write and is not carried over. The
        // mask drops the file type bits from st_mode.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
        // The exact list also shows that a plain atomicWrite leaves no lock file behind.
        EXPECT_EQ(names, std::vector<std::string>{"data.json"});
    }
}

TEST(SharedFile, AtomicWriteIntoAMissingFolderReportsAnError)
{
    TempDir dir;
    testing::writeFile(dir / "plain", "a file, not a folder");

    // A plain file stands where a folder is needed, which the system reports differently from a
    // missing name; callers still get notFound. Unlike a permission check, this fails for root
    // too.
    const auto error = atomicWrite(dir / "plain" / "data.json", "x");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, FileError::Kind::notFound);
    EXPECT_NE(error->message.find("data.json"), std::string::npos);
    EXPECT_EQ(testing::readFile(dir / "plain"), "a file, not a folder");
}

// A file size limit makes the write itself fail part-way, even for root.
TIRAK_CHILD_ROLE("shared-file-limited-writer")
{
    // By default SIGXFSZ kills the process. Ignored, it lets the write return an error that
    // atomicWrite can handle and clean up after.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8, 8};
    // Exit code 2 marks a failed set-up, so it is not mistaken for 1, a write that wrongly
    // succeeded.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    // 4096 bytes against a limit of 8: the write can begin but not finish. An error is the wanted
    // outcome, hence 0 for it below.
    const auto error = atomicWrite(args.at(0), std::string(4096, 'n'));
    return error ? 0 : 1;
}

TEST(SharedFile, FailedAtomicWriteKeepsTheOldFileAndRemovesTheTemporary)
{
    TempDir dir;
    const fs::path file = dir / "data.json";
    testing::writeFile(file, "old contents");

    // The limit holds for a whole process, and a lowered hard limit cannot be raised again without
    // privilege, so a child takes it on instead of the test program.
    EXPECT_EQ(ChildProcess::start("shared-file-limited-writer", {file.string()}).wait(), 0);

    EXPECT_EQ(testing::readFile(file), "old contents");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"data.json"});
}

TEST(SharedFile, ReadDistinguishesMissingTooLargeAndNotAFile)
{
    TempDir dir;
    testing::writeFile(dir / "ten", "0123456789");
    fs::create_directory(dir / "folder");

    // A missing file is no error: neither bytes nor error is set. Callers tell it from an
    // unreadable file by the error alone.
    const auto missing = readFileContents(dir / "missing");
    EXPECT_FALSE(missing.bytes);
    EXPECT_FALSE(missing.error);

    // The cap is inclusive: ten bytes pass with a cap of 10 and are too large with 9.
    EXPECT_EQ(readFile(dir / "ten", 10), "0123456789");
    const auto large = readFileContents(dir / "ten", 9);
    EXPECT_FALSE(large.bytes);
    ASSERT_TRUE(large.error);
    EXPECT_EQ(large.error->kind, FileError::Kind::tooLarge);

    const auto folder = readFileContents(dir / "folder");
    EXPECT_FALSE(folder.bytes);
    EXPECT_TRUE(folder.error);

    // A FIFO with no writer would block a plain open forever.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const auto fifo = readFileContents(dir / "fifo");
    EXPECT_FALSE(fifo.bytes);
    EXPECT_TRUE(fifo.error);
}

TEST(SharedFile, StampChangesWithEveryReplacement)
{
    TempDir dir;
    const fs::path file = dir / "data";
    EXPECT_FALSE(fileStamp(file));
    ASSERT_FALSE(atomicWrite(file, "same"));
    const auto first = fileStamp(file);
    ASSERT_TRUE(first);
    // The stamp delivered with the contents equals the one asked for separately, so a reader can
    // keep it and later compare it with fileStamp.
    EXPECT_EQ(readFileContents(file).stamp, first);
    // The old inode is still open, so the replacement cannot reuse its number.
    std::FILE* keep = std::fopen(file.c_str(), "r");
    // The same text is written again on purpose: the stamp has to name the version of the file and
    // not its contents.
    ASSERT_FALSE(atomicWrite(file, "same"));
    EXPECT_NE(fileStamp(file), first);
    std::fclose(keep);
}

TEST(SharedFile, UpdateThatDecidesNothingLeavesTheFileAlone)
{
    TempDir dir;
    const fs::path file = dir / "data";
    testing::writeFile(file, "as it was");
    const auto before = fileStamp(file);

    std::optional<std::string> seen;
    ASSERT_FALSE(coordinatedUpdate(file, [&](const FileContents& current) {
        seen = current.bytes;
        return std::optional<std::string>{};
    }));
    EXPECT_EQ(seen, "as it was");
    // An unchanged stamp shows that the file was not replaced at all, not even by the same bytes.
    EXPECT_EQ(fileStamp(file), before);

    // For a missing file the callback still runs, without bytes, and the text it returns creates
    // the file. Since seen held the old text until here, finding it empty below also proves that
    // the callback ran.
    ASSERT_FALSE(coordinatedUpdate(dir / "new", [&](const FileContents& current) {
        seen = current.bytes;
        return std::optional<std::string>("created");
    }));
    EXPECT_FALSE(seen);
    EXPECT_EQ(testing::readFile(dir / "new"), "created");
}

TEST(SharedFile, UpdateStopsOnAnUnreadableCurrentFile)
{
    TempDir dir;
    const fs::path file = dir / "data";
    testing::writeFile(file, "far too long for the cap");
    bool decided = false;
    // The text has 24 bytes and the cap is 4. By default such a file ends the update before the
    // callback, so a decision is never based on contents that could not be read.
    const auto error = coordinatedUpdate(
        file,
        [&](const FileContents&) {
            decided = true;
            return std::optional<std::string>("x");
        },
        {.maxBytes = 4});
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, FileError::Kind::tooLarge);
    EXPECT_FALSE(decided);
    EXPECT_EQ(testing::readFile(file), "far too long for the cap");
}

TEST(SharedFile, ReplacingUpdateWritesOverAnUnreadableCurrentFile)
{
    TempDir dir;
    const fs::path large = dir / "large";
    testing::writeFile(large, "far too long for the cap");
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Two ways to be unreadable: a regular file over the cap of 4 bytes, and something that is not
    // a regular file.
    for (const fs::path& file : {large, fifo}) {
        // Starts with a text so that a callback that never ran fails the check for no bytes below.
        std::optional<std::string> seen = "not called";
        std::optional<FileError> reason;
        const auto error = coordinatedUpdate(
            file,
            [&](const FileContents& current) {
                seen = current.bytes;
                // With replace the callback runs without bytes but with the error, which tells it
                // that a file was there and why it could not be read.
                reason = current.error;
                return std::optional<std::string>("fresh");
            },
            {.maxBytes = 4, .unreadable = UnreadableFile::replace});
        EXPECT_FALSE(error) << file;
        EXPECT_FALSE(seen) << file;
        EXPECT_TRUE(reason) << file;
        EXPECT_EQ(testing::readFile(file), "fresh") << file;
    }
}

// A rename cannot replace a folder; left there, it would stop every later update.
TEST(SharedFile, ReplacingUpdateSetsAFolderAside)
{
    TempDir dir;
    const fs::path file = dir / "cache.json";
    fs::create_directory(file);
    testing::writeFile(file / "inside", "kept");
    const auto error = coordinatedUpdate(
        file, [](const FileContents&) { return std::optional<std::string>("fresh"); },
        {.maxBytes = 1024, .unreadable = UnreadableFile::replace});
    ASSERT_FALSE(error) << error->message;
    EXPECT_EQ(testing::readFile(file), "fresh");
    const auto kept = testing::copiesSetAside(file);
    // Exactly one copy, with its contents intact: the folder is moved out of the way and not
    // deleted.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testing::readFile(kept.front() / "inside"), "kept");

    // Stopping on an unreadable file leaves a folder where it is.
    const fs::path other = dir / "other.json";
    fs::create_directory(other);
    // No options are passed, so the default applies: the update returns an error and does not
    // touch the folder.
    EXPECT_TRUE(coordinatedUpdate(other, [](const FileContents&) { return std::optional<std::string>("x"); }));
    EXPECT_TRUE(fs::is_directory(other));
}

// A holder that last wrote the file itself need not read it again: the
// update skips the read while the file is the version it names.
TEST(SharedFile, UpdateSkipsTheReadOfTheVersionItKnows)
{
    TempDir dir;
    const fs::path file = dir / "data";
    std::optional<FileStamp> written;
    UpdateOptions options;
    // The callback receives the stamp of the version the update has just put in place. The holder
    // keeps it to pass as known next time.
    options.written = [&](const std::optional<FileStamp>& stamp) { written = stamp; };
    ASSERT_FALSE(coordinatedUpdate(file, [](const FileContents&) { return std::optional<std::string>("mine"); }, options));
    ASSERT_TRUE(written);
    EXPECT_EQ(written, fileStamp(file));

    FileContents seen;
    // Records what the update hands over and decides nothing, so the file and its stamp stay as
    // they are between the steps.
    const auto look = [&](const FileContents& current) {
        seen = current;
        return std::optional<std::string>();
    };
    options.known = written;
    ASSERT_FALSE(coordinatedUpdate(file, look, options));
    // No bytes and no error would also fit a missing file. A callback used with known has to look
    // at the stamp to see that the file is there and unchanged.
    EXPECT_EQ(seen.bytes, std::nullopt) << "not read";
    EXPECT_EQ(seen.stamp, written);
    EXPECT_FALSE(seen.error);

    // Another writer replaces the file while known still names the earlier version, so the stamps
    // differ and the next update must read.
    ASSERT_FALSE(atomicWrite(file, "theirs"));
    ASSERT_FALSE(coordinatedUpdate(file, look, options));
    EXPECT_EQ(seen.bytes, "theirs") << "another version is read";
    EXPECT_EQ(seen.stamp, fileStamp(file));
}

// A FIFO in the lock's place would block a plain open until a writer came.
TEST(SharedFile, LockWhereAFifoStandsFailsAtOnce)
{
    TempDir dir;
    const fs::path file = dir / "data";
    ASSERT_EQ(::mkfifo(FileLock::lockPathFor(file).c_str(), 0600), 0);

    // On a time-out a writer end is opened so that a blocked open returns and the test ends.
    const auto finishes = [&](auto& future) {
        // Waiting on a future lets a blocked call show up as a failure instead of hanging the test
        // at once.
        if (future.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return true;
        // Opening a FIFO for writing without blocking fails when nobody is opening or reading it,
        // hence the check of the descriptor before the close. The wait comes first so that the
        // writer end stays open until the blocked call has returned.
        const int writer = ::open(FileLock::lockPathFor(file).c_str(), O_WRONLY | O_NONBLOCK);
        future.wait();
        if (writer >= 0) ::close(writer);
        return false;
    };

    // The lock lives only inside the task, so its state is copied out before it is released.
    auto locking = std::async(std::launch::async, [&] {
        const FileLock lock(file);
        return std::make_pair(lock.held(), lock.error().kind);
    });
    ASSERT_TRUE(finishes(locking)) << "the lock blocked on a FIFO";
    const auto [held, kind] = locking.get();
    EXPECT_FALSE(held);
    EXPECT_EQ(kind, FileError::Kind::notRegular);

    auto updating = std::async(std::launch::async, [&] {
        return coordinatedUpdate(file, [](const FileContents&) { return std::optional<std::string>("x"); });
    });
    ASSERT_TRUE(finishes(updating)) << "the update blocked on a FIFO";
    EXPECT_TRUE(updating.get());
    // Without the lock the update must not write, so the data file was never created.
    EXPECT_FALSE(fs::exists(file));
}

TEST(SharedFile, NextWriterRemovesTemporariesAKilledWriterLeftOverAMinuteAgo)
{
    TempDir dir;
    const fs::path file = dir / "data.json";
    const auto age = [&](const fs::path& path, std::chrono::seconds seconds) {
        // Sets the modification time back by the given age; it has to follow the write of the
        // file, which would set the time to now.
        const auto when = fs::file_time_type::clock::now() - seconds;
        fs::last_write_time(path, when);
    };
    struct Case {
        std::string name;
        std::chrono::seconds age;
        bool removed;
    };
    // Only names with a leading dot, ".tmp." and a six-character ending count as temporaries, and
    // without a process id they go after a minute: 61 seconds is removed, 10 seconds stays. The
    // ending "short" has five characters and stays even after an hour.
    const Case cases[] = {
        {".data.json.tmp.Ab3xYz", std::chrono::seconds(61), true},
        {".prefs.json.tmp.q1W2e3", std::chrono::seconds(3600), true},
        {".data.json.tmp.Zz9Yy8", std::chrono::seconds(10), false}, // a live writer's
        {".data.json.tmp.short", std::chrono::seconds(3600), false},
        {"data.json.tmp.Ab3xYz", std::chrono::seconds(3600), false},
        {".notes.backup", std::chrono::seconds(3600), false},
    };
    for (const Case& c : cases) {
        testing::writeFile(dir / c.name, "half written");
        age(dir / c.name, c.age);
    }
    fs::create_directory(dir / ".folder.tmp.AAAAAA");
    age(dir / ".folder.tmp.AAAAAA", std::chrono::seconds(3600));

    // The write of data.json sweeps its folder, so the old temporary of prefs.json goes as well,
    // while a folder with a matching name stays.
    ASSERT_FALSE(atomicWrite(file, "whole"));

    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / ".folder.tmp.AAAAAA"));
    EXPECT_EQ(testing::readFile(file), "whole");
}

std::vector<std::string> temporariesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp.") != std::string::npos)
            names.push_back(entry.path().filename());
    // A directory is listed in no particular order; sorting lets two results be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

// The process id of a process that has ended.
pid_t endedProcess()
{
    ChildProcess child = ChildProcess::start("shared-file-ends");
    const pid_t pid = child.pid();
    // Waiting also reaps the child. Until then the ended process would still occupy its id.
    child.wait();
    return pid;
}

TIRAK_CHILD_ROLE("shared-file-ends") { return 0; }

// The signal handler is a lambda without captures and may not allocate, so the path waits in a
// fixed buffer that is filled before the handler is installed.
char stalledReadyPath[4096];

// A file size limit stops the writer inside its write; the signal then holds
// it there, alive, until it is killed.
TIRAK_CHILD_ROLE("shared-file-stalled-writer")
{
    // Arguments: the kind of writer, the file to write, and the path of the ready file that the
    // handler creates.
    const std::string& writer = args.at(0);
    const fs::path file = args.at(1);
    std::snprintf(stalledReadyPath, sizeof stalledReadyPath, "%s", args.at(2).c_str());
    // The handler uses only open, close and pause, which are allowed in a signal handler. The
    // ready file stays empty, so creating it does not run into the size limit itself.
    std::signal(SIGXFSZ, [](int) {
        ::close(::open(stalledReadyPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        for (;;) ::pause();
    });
    const rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    const rlimit limit{8, 8};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const std::string bytes(4096, 'n');
    // One kind matches per run. A write that returns, like an unknown kind, falls through to exit
    // code 3.
    if (writer == "atomic") atomicWrite(file, bytes);
    if (writer == "transient") atomicWrite(file, bytes, Durability::transient);
    if (writer == "coordinated")
        coordinatedUpdate(file, [&](const FileContents&) { return std::optional<std::string>(bytes); });
    if (writer == "preferences") Preferences(file).set("big", bytes);
    return 3; // the write ended without stalling
}

bool waitFor(const fs::path& path)
{
    // At most 2000 rounds of 5 ms, about 10 seconds. The check after the loop decides, so a file
    // that appears during the last sleep still counts.
    for (int i = 0; i < 2000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists(path);
}

// Each writer of the stores (caches, markers, preferences) goes through these.
TEST(SharedFile, KilledWriterTemporariesGoAtTheNextWriteWhileALiveWritersStay)
{
    for (const char* writer : {"atomic", "transient", "coordinated", "preferences"}) {
        TempDir dir;
        const fs::path file = dir / "data.json";
        ChildProcess child = ChildProcess::start("shared-file-stalled-writer",
                                                 {writer, file.string(), (dir / "ready").string()});
        // The ready file appears only once the write has hit its limit, so from here on the
        // temporary exists and its writer is held.
        ASSERT_TRUE(waitFor(dir / "ready")) << writer;
        const auto stalled = temporariesIn(dir.path());
        ASSERT_EQ(stalled.size(), 1u) << writer;
        // The process id stands between dots in the name, as in ".data.json.tmp.1234.Ab3xYz" for
        // process 1234.
        EXPECT_NE(stalled[0].find("." + std::to_string(child.pid()) + "."), std::string::npos) << stalled[0];

        // Alive, the writer keeps its temporary through other writes.
        ASSERT_FALSE(atomicWrite(file, "first")) << writer;
        ASSERT_FALSE(atomicWrite(dir / "other.json", "other")) << writer;
        EXPECT_EQ(temporariesIn(dir.path()), stalled) << writer;

        ::kill(child.pid(), SIGKILL);
        // wait() reports death by a signal as 128 plus its number, here 137. It also makes sure
        // the process is gone before the next write looks for leftovers.
        EXPECT_EQ(child.wait(), 128 + SIGKILL) << writer;
        // Not a minute later: at the very next write.
        ASSERT_FALSE(atomicWrite(dir / "other.json", "second")) << writer;
        EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{}) << writer;
        // The killed writer's partial bytes never reached the real name; the text from the write
        // made while it was stalled is still there.
        EXPECT_EQ(testing::readFile(file), "first") << writer;
    }
}

// A process id may belong to another namespace or have been reused: the
// writer's lock decides, and the process id alone only within the minute.
TEST(SharedFile, KilledWriterTemporariesAreToldFromLiveOnesByTheirLock)
{
    TempDir dir;
    const auto age = [&](const std::string& name, std::chrono::seconds seconds) {
        fs::last_write_time(dir / name, fs::file_time_type::clock::now() - seconds);
    };
    // One id belongs to no live process and the other to this test, so both answers to the
    // question whether the writer still runs are covered.
    const std::string ended = std::to_string(endedProcess());
    const std::string running = std::to_string(::getpid());
    struct Case {
        std::string name;
        std::chrono::seconds age;
        bool locked;
        bool removed;
    };
    // With an ended id an unlocked file goes at age 0, while a locked one stays even after an
    // hour. With a running id the unlocked file stays at 10 seconds and goes at 61. "0" and "12x"
    // are not taken for ended writers, and a name with nothing before ".tmp." is left alone.
    const Case cases[] = {
        {".data.json.tmp." + ended + ".Ab3xYz", std::chrono::seconds(0), false, true},
        {".data.json.tmp." + ended + ".Cd4xYz", std::chrono::seconds(0), true, false},
        {".data.json.tmp." + ended + ".Ef5xYz", std::chrono::seconds(3600), true, false},
        // Not locked yet by a writer still starting, or left by an earlier process of that id.
        {".data.json.tmp." + running + ".Gh6xYz", std::chrono::seconds(10), false, false},
        {".data.json.tmp." + running + ".Ij7xYz", std::chrono::seconds(61), false, true},
        // Older builds' names carry no process id.
        {".data.json.tmp.Kl8xYz", std::chrono::seconds(10), false, false},
        {".data.json.tmp.Mn9xYz", std::chrono::seconds(61), false, true},
        {".data.json.tmp.0.Op1xYz", std::chrono::seconds(0), false, false},
        {".data.json.tmp.12x.Qr2xYz", std::chrono::seconds(0), false, false},
        {".tmp." + ended + ".St3xYz", std::chrono::seconds(0), false, false},
    };
    std::vector<int> locks;
    for (const Case& c : cases) {
        testing::writeFile(dir / c.name, "half written");
        age(c.name, c.age);
        if (!c.locked) continue;
        // flock belongs to the open file and not to the process, so this lock conflicts with the
        // sweep's own attempt although both run in one process. The descriptor must stay open
        // until the checks are done, as closing it releases the lock.
        const int fd = ::open((dir / c.name).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        locks.push_back(fd);
    }

    // Called directly, so the result depends on the sweep alone and no write adds a temporary of
    // its own.
    removeAbandonedTemporaries(dir.path());

    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    for (const int fd : locks) ::close(fd);
}

// Exclusion between threads and processes is shown by the appender test above.
TEST(SharedFile, SharedLocksCoexistAndAMissingFolderIsAnError)
{
    TempDir dir;
    const fs::path file = dir / "data";
    // The lock is taken on data.lock beside the file, so the data file itself need not exist.
    const FileLock reader1(file, FileLock::Mode::shared);
    const FileLock reader2(file, FileLock::Mode::shared);
    EXPECT_TRUE(reader1.held() && reader2.held());
    EXPECT_TRUE(fs::exists(dir / "data.lock"));

    // A lock that cannot be taken does not throw. Callers have to ask held() and find the reason
    // in error().
    const FileLock nowhere(dir / "missing-folder" / "data");
    EXPECT_FALSE(nowhere.held());
    EXPECT_EQ(nowhere.error().kind, FileError::Kind::notFound);
}

TEST(SharedFile, ALockThatMayNotMakeItsFileTakesOnlyOneThatExists)
{
    TempDir dir;
    const fs::path file = dir / "data";
    {
        // With Missing::fail the lock file is only opened: its absence is reported as notFound,
        // and nothing is left in the folder.
        const FileLock absent(file, FileLock::Mode::shared, FileLock::Missing::fail);
        EXPECT_FALSE(absent.held());
        EXPECT_EQ(absent.error().kind, FileError::Kind::notFound);
        EXPECT_FALSE(fs::exists(dir / "data.lock"));
    }
    // By default even a shared lock creates its file. It stays held here, so the lock below finds
    // the file and shares it.
    const FileLock writer(file, FileLock::Mode::shared);
    ASSERT_TRUE(writer.held());
    const FileLock reader(file, FileLock::Mode::shared, FileLock::Missing::fail);
    EXPECT_TRUE(reader.held());
}

} // namespace
} // namespace tirak
