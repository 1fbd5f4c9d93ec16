#include "TirakCore/platform/SharedFile.h"

#include "TirakCore/platform/DeferredClose.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <iostream>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tirak {

namespace fs = std::filesystem;

FileError errorFromErrno(int code, const std::string& what, const fs::path& path)
{
    FileError::Kind kind = FileError::Kind::io;
    if (code == ENOENT || code == ENOTDIR) kind = FileError::Kind::notFound;
    else if (code == EACCES || code == EPERM || code == EROFS) kind = FileError::Kind::permissionDenied;
    return {kind, what + " " + path.string() + ": " + std::strerror(code)};
}

namespace {

std::int64_t nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the result, which for a written file may carry a late write error.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

constexpr std::string_view temporaryMark = ".tmp.";

struct TemporaryName {
    bool temporary = false;
    std::optional<pid_t> writer; // absent in names from builds before the process id
};

// ".<name>.tmp.<pid>.XXXXXX", or ".<name>.tmp.XXXXXX" from older builds; the
// six characters as mkostemp picks them.
TemporaryName parseTemporaryName(std::string_view name)
{
    constexpr std::size_t randomLength = 6;
    constexpr std::size_t shortestPrefix = 1 + 1 + temporaryMark.size(); // ".<one character>.tmp."
    if (name.size() < shortestPrefix + randomLength || name.front() != '.') return {};
    const std::string_view random = name.substr(name.size() - randomLength);
    const bool randomChars = std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (!randomChars) return {};
    std::string_view rest = name.substr(0, name.size() - randomLength);
    if (rest.ends_with(temporaryMark)) return {true, std::nullopt};
    if (!rest.ends_with('.')) return {};
    rest.remove_suffix(1);
    const std::size_t digitsStart = rest.find_last_not_of("0123456789") + 1;
    const std::string_view digits = rest.substr(digitsStart);
    const std::string_view prefix = rest.substr(0, digitsStart);
    if (digits.empty() || digits.size() > 10 || prefix.size() < shortestPrefix || !prefix.ends_with(temporaryMark))
        return {};
    long long pid = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return {};
    return {true, static_cast<pid_t>(pid)};
}

// A zombie or a process of another user counts as running.
bool processRuns(pid_t pid)
{
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Closes descriptors on a thread of its own, which sleeps until given one.
// The last close of a replaced version frees its blocks, which some file
// systems do synchronously (without a journal and mounted with "discard":
// 3-4 ms a file); the writer need not wait for that.
class DeferredClose {
public:
    static void close(int fd)
    {
        // A write during exit, once the closer itself has gone, closes here.
        if (ended.load()) {
            ::close(fd);
            return;
        }
        DeferredClose& closer = instance();
        {
            std::lock_guard lock(closer.mutex_);
            // Once the thread has ended (the quit, or the exit) the writer closes.
            if (closer.stopping_) {
                ::close(fd);
                return;
            }
            closer.pending_.push_back(fd);
        }
        closer.wake_.notify_one();
    }

    // What is pending is closed, and the thread joined.
    static void finish()
    {
        if (!ended.load()) instance().end();
    }

    ~DeferredClose() { end(); }

private:
    DeferredClose()
        : thread_([this] { run(); })
    {
    }

    static DeferredClose& instance()
    {
        static DeferredClose closer;
        return closer;
    }

    void end()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        std::lock_guard joining(joining_);
        if (thread_.joinable()) thread_.join();
        ended = true;
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            const std::vector<int> batch = std::exchange(pending_, {});
            if (batch.empty()) return; // stopping
            lock.unlock();
            for (const int fd : batch) ::close(fd);
            lock.lock();
        }
    }

    static inline std::atomic<bool> ended{false};
    std::mutex mutex_;
    std::mutex joining_;
    std::condition_variable wake_;
    std::vector<int> pending_;
    bool stopping_ = false;
    std::thread thread_; // last: started once the rest exists
};

} // namespace

void finishDeferredCloses() { DeferredClose::finish(); }

std::optional<FileStamp> fileStamp(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return fileStamp(info);
}

FileStamp fileStamp(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

FileContents readFileContents(const fs::path& path, std::size_t maxBytes)
{
    FileContents result;
    // Non-blocking so that a FIFO in the file's place cannot stall the open; a
    // regular file reads the same either way.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno != ENOENT) result.error = errorFromErrno(errno, "cannot open", path);
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        result.error = errorFromErrno(errno, "cannot examine", path);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = FileError{FileError::Kind::notRegular, "not a regular file: " + path.string()};
        return result;
    }
    result.stamp = fileStamp(info);
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        result.error = FileError{FileError::Kind::tooLarge, "file too large: " + path.string()};
        return result;
    }

    // The size may change under us (an edit in place), so read to the end but never past the cap.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = errorFromErrno(errno, "cannot read", path);
            return result;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            result.error = FileError{FileError::Kind::tooLarge, "file too large: " + path.string()};
            return result;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.bytes = std::move(bytes);
    return result;
}

std::optional<std::string> readFile(const fs::path& path, std::size_t maxBytes)
{
    return readFileContents(path, maxBytes).bytes;
}

std::string temporaryFileTemplate(const fs::path& path)
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // A hidden name in the same folder: rename is atomic only within one file system.
    return (folder / ("." + path.filename().string() + std::string(temporaryMark) + std::to_string(::getpid())
                      + ".XXXXXX"))
        .string();
}

WriterTemporary::WriterTemporary(const fs::path& target)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = temporaryFileTemplate(target);
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        // A file system without flock leaves only the process id to protect the file.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A cleaner that saw the process id of another namespace may have
        // removed the file before it was locked: start again.
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        // A second descriptor of the same open file keeps the lock once the written one is closed.
        lock_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (lock_ < 0) {
            error_ = errno;
            ::close(fd);
            ::unlink(name.c_str());
            return;
        }
        fd_ = fd;
        path_ = std::move(name);
        return;
    }
    error_ = EAGAIN;
}

WriterTemporary::~WriterTemporary()
{
    if (fd_ >= 0) ::close(fd_);
    if (lock_ >= 0) ::close(lock_);
}

int WriterTemporary::closeWritten()
{
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
}

void WriterTemporary::remove()
{
    if (!path_.empty()) ::unlink(path_.c_str());
}

void removeAbandonedTemporaries(const fs::path& folder, std::chrono::seconds minimumAge)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t limit = std::chrono::duration_cast<std::chrono::nanoseconds>(now - minimumAge).count();
    while (const dirent* entry = ::readdir(dir)) {
        const TemporaryName name = parseTemporaryName(entry->d_name);
        if (!name.temporary) continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        const bool young = nanoseconds(info.st_mtim) > limit;
        if (!name.writer) {
            if (!young) ::unlinkat(dirFd, entry->d_name, 0);
            continue;
        }
        if (young && processRuns(*name.writer)) continue;
        // The process id may belong to another namespace or have been reused:
        // the writer's lock is what tells.
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        bool abandoned = ::fstat(fd, &opened) == 0 && opened.st_dev == info.st_dev && opened.st_ino == info.st_ino;
        if (abandoned && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) abandoned = false;
        // Removed while locked, so that a writer still taking its lock finds its file gone.
        if (abandoned) ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

std::optional<FileError> atomicWrite(const fs::path& path, std::string_view bytes, Durability durability)
{
    const bool durable = durability == Durability::durable;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    removeAbandonedTemporaries(folder);
    WriterTemporary temporary(path);
    if (!temporary.created()) return errorFromErrno(temporary.error(), "cannot create a temporary file for", path);

    const auto fail = [&](const std::string& what) {
        const int code = errno;
        if (temporary.fd() >= 0) temporary.closeWritten();
        temporary.remove();
        return errorFromErrno(code, what, path);
    };
    if (::fchmod(temporary.fd(), 0600) != 0) return fail("cannot set the mode of");
    if (!writeAll(temporary.fd(), bytes)) return fail("cannot write");
    if (durable && ::fsync(temporary.fd()) != 0) return fail("cannot sync");
    if (temporary.closeWritten() != 0) return fail("cannot close");
    // Held open across the rename, so the replaced version is freed when
    // DeferredClose closes it, not inside the rename.
    const int previous = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        const auto error = fail("cannot replace");
        if (previous >= 0) ::close(previous);
        return error;
    }
    if (durable) {
        // The rename itself is durable only once the folder is synced; some file
        // systems refuse to sync a folder, which leaves the new file in place anyway.
        Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.get() >= 0) ::fsync(dir.get());
    }
    if (previous >= 0) DeferredClose::close(previous);
    return std::nullopt;
}

namespace {

std::string utcStamp(Date now)
{
    const std::time_t seconds = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

} // namespace

std::optional<fs::path> moveAsideUnreadable(const fs::path& path, Date now, std::error_code& error)
{
    const std::string base = path.filename().string() + ".unreadable-" + utcStamp(now);
    for (int attempt = 1; attempt <= 100; ++attempt) {
        fs::path target = path.parent_path() / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
        // Never over an earlier kept copy.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            error.clear();
            return target;
        }
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the no-replace flag: check, then rename.
            std::error_code ignored;
            if (fs::symlink_status(target, ignored).type() != fs::file_type::not_found) continue;
            if (::rename(path.c_str(), target.c_str()) == 0) {
                error.clear();
                return target;
            }
        }
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    error = std::make_error_code(std::errc::file_exists);
    return std::nullopt;
}

fs::path FileLock::lockPathFor(const fs::path& dataFile)
{
    fs::path lock = dataFile;
    lock += ".lock";
    return lock;
}

FileLock::FileLock(const fs::path& dataFile, Mode mode, Missing missing)
{
    const fs::path lockPath = lockPathFor(dataFile);
    // Non-blocking so that a FIFO in the lock's place cannot stall the open;
    // flock itself still waits for the holder.
    const int create = missing == Missing::create ? O_CREAT : 0;
    const int fd = ::open(lockPath.c_str(), O_RDONLY | create | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        error_ = errorFromErrno(errno, "cannot open the lock", lockPath);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error_ = FileError{FileError::Kind::notRegular, "not a regular file: " + lockPath.string()};
        ::close(fd);
        return;
    }
    const int operation = mode == Mode::exclusive ? LOCK_EX : LOCK_SH;
    while (::flock(fd, operation) != 0) {
        if (errno == EINTR) continue;
        error_ = errorFromErrno(errno, "cannot lock", lockPath);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), error_(std::move(other.error_))
{
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        error_ = std::move(other.error_);
        other.fd_ = -1;
    }
    return *this;
}

void FileLock::release()
{
    // Closing the only descriptor of the open file description drops the lock.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::optional<FileError> coordinatedUpdate(const fs::path& path, const FileUpdate& decide, const UpdateOptions& options)
{
    FileLock lock(path, FileLock::Mode::exclusive);
    if (!lock) return lock.error();
    FileContents current;
    if (options.known) current.stamp = fileStamp(path);
    if (!options.known || current.stamp != options.known) {
        current = readFileContents(path, options.maxBytes);
        if (current.error && options.unreadable == UnreadableFile::stop) return current.error;
    }
    const std::optional<std::string> next = decide(current);
    if (!next) return std::nullopt;
    // A rename cannot replace a folder: it goes aside, or the file would never be written again. Only a
    // read that failed can have met one.
    std::error_code ignored;
    if (current.error && fs::symlink_status(path, ignored).type() == fs::file_type::directory) {
        std::error_code error;
        const auto keptAs = moveAsideUnreadable(
            path, std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()), error);
        if (!keptAs) return errorFromErrno(error.value(), "cannot move aside", path);
        std::cerr << "tirak: " << path.string() << " could not be read; kept as " << keptAs->string() << '\n';
    }
    if (auto failure = atomicWrite(path, *next, options.durability)) return failure;
    if (options.written) options.written(fileStamp(path));
    return std::nullopt;
}

} // namespace tirak
