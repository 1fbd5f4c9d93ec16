#pragma once

// Files that both programs read and write: atomic replacement, an advisory
// lock beside the file for read-decide-write steps, and capped reads.

#include "TirakCore/platform/Clock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

namespace tirak {

struct FileError {
    enum class Kind {
        notFound,
        permissionDenied,
        tooLarge,   // larger than the caller's cap
        notRegular, // a folder, FIFO, device or socket stands where the file should be
        io,         // anything else the system reported
        damaged,    // read whole, but its bytes are no document of its store
    };
    Kind kind = Kind::io;
    std::string message;

    bool operator==(const FileError&) const = default;
};

// One version of a file as the file system reports it. An atomic replace gives
// a new inode, an edit in place a new size or time; equal stamps mean unchanged
// except for writes within the file system's timestamp granularity.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0; // since 1970
    std::int64_t changedNanoseconds = 0;  // inode change time, since 1970

    bool operator==(const FileStamp&) const = default;
};

// What a failed call on `path` reports, by its errno: "<what> <path>: <reason>".
FileError errorFromErrno(int code, const std::string& what, const std::filesystem::path& path);

// Absent when the file does not exist (or cannot be examined).
std::optional<FileStamp> fileStamp(const std::filesystem::path& path);
// The stamp of what stat or fstat reported.
FileStamp fileStamp(const struct stat& info);

// Outside data must not exhaust memory: every read has a cap.
inline constexpr std::size_t defaultFileReadCap = 16 * 1024 * 1024;

struct FileContents {
    std::optional<std::string> bytes; // absent when the file does not exist or on error
    std::optional<FileStamp> stamp;   // the stamp of the version read
    std::optional<FileError> error;   // set when the file exists but could not be read whole
};

// Reads a whole regular file of at most `maxBytes` bytes. A missing file is
// not an error: bytes and error are both absent.
FileContents readFileContents(const std::filesystem::path& path, std::size_t maxBytes = defaultFileReadCap);

// The bytes of the file, or nothing when it is missing, unreadable or too large.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes = defaultFileReadCap);

// Whether a written file must survive a crash of the machine.
enum class Durability {
    durable,   // synced before and after the rename
    transient, // replaced atomically but not synced: a marker whose loss in a crash does no harm
};

// Replaces the file with `bytes` so that readers see either the old or the new
// version, never a part: a temporary file in the same folder is written and
// synced, then renamed over the target (mode 0600), then the folder is synced
// (a transient write skips both syncs). On failure the old file is untouched
// and the temporary removed. The folder must exist. Temporaries that killed
// writers left in the folder are removed first (removeAbandonedTemporaries).
// Returns the error, or nothing on success.
std::optional<FileError> atomicWrite(const std::filesystem::path& path, std::string_view bytes,
                                     Durability durability = Durability::durable);

// The template of the temporary beside `path` that atomic writers create with
// mkostemp: ".<name>.tmp.<writer's process id>.XXXXXX". Builds before the
// process id was added wrote ".<name>.tmp.XXXXXX".
std::string temporaryFileTemplate(const std::filesystem::path& path);

// A temporary beside a target that its writer fills and then renames or links
// into place, named by temporaryFileTemplate. It is locked (flock) from its
// creation until the object is gone, so that removeAbandonedTemporaries in any
// process leaves it alone while its writer lives. The file itself is removed
// only by remove(): after a rename its name is gone already.
class WriterTemporary {
public:
    // Creates the temporary; on failure `created()` is false and `error()` holds errno.
    explicit WriterTemporary(const std::filesystem::path& target);
    ~WriterTemporary();
    WriterTemporary(const WriterTemporary&) = delete;
    WriterTemporary& operator=(const WriterTemporary&) = delete;

    bool created() const { return !path_.empty(); }
    int error() const { return error_; }
    // The descriptor to write, -1 once closeWritten() ran.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the written descriptor and returns what close returned, which for
    // a written file may carry a late write error; the lock is kept.
    int closeWritten();
    void remove();

private:
    int fd_ = -1;
    int lock_ = -1; // the same open file, holding the lock after closeWritten()
    int error_ = 0;
    std::string path_;
};

// Removes what writers killed between writing and renaming left in `folder`:
// our own regular temporaries named as temporaryFileTemplate makes them. One
// that names its writer's process goes once no process holds its lock, unless
// that process still runs and the file is younger than `minimumAge` (it may be
// about to take the lock). One without a process id, from an older build,
// goes once last modified more than `minimumAge` ago: a live writer touches
// its temporary within that time.
void removeAbandonedTemporaries(const std::filesystem::path& folder,
                                std::chrono::seconds minimumAge = std::chrono::minutes(1));

// Renames `path` to "<name>.unreadable-<UTC time as 20261214T090000Z>" in the
// same folder (with "-2", "-3" … when that name is taken), never over an
// earlier kept copy. The caller holds whatever lock guards the file. Returns
// the new path, or nothing with `error` set.
std::optional<std::filesystem::path> moveAsideUnreadable(const std::filesystem::path& path, Date now,
                                                         std::error_code& error);

// An advisory lock on "<file>.lock" beside a data file, held for the lifetime
// of the object. It excludes other processes and other threads of this one
// alike (each lock opens its own file description). The lock file is created
// when missing (the folder must exist) and never removed, since removing it
// would let two holders lock different files.
class FileLock {
public:
    enum class Mode { exclusive, shared };
    // What a missing lock file does: made, or the lock fails (notFound). A
    // reader that must not put a file back into a folder being removed fails.
    enum class Missing { create, fail };

    // Blocks until the lock is held or has failed; check with `held()`. A lock
    // path that is not a regular file (a FIFO, a device, a folder) fails at
    // once instead of blocking in the open.
    explicit FileLock(const std::filesystem::path& dataFile, Mode mode = Mode::exclusive,
                      Missing missing = Missing::create);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    explicit operator bool() const { return held(); }
    // Why the lock is not held; meaningful only when `held()` is false.
    const FileError& error() const { return error_; }

    static std::filesystem::path lockPathFor(const std::filesystem::path& dataFile);

private:
    void release();

    int fd_ = -1;
    FileError error_;
};

// The current file as an update finds it under the lock, and decides the new
// contents from it (no bytes when it does not exist); returning nothing
// leaves the file as it is.
using FileUpdate = std::function<std::optional<std::string>(const FileContents& current)>;

// What an update does with a current file that exists but cannot be read
// (too large, not a regular file, not readable by us, an I/O error).
enum class UnreadableFile {
    stop,    // report the read error; `decide` does not run
    replace, // `decide` runs with the error in `current.error` and no bytes, and what it gives replaces the file
};

struct UpdateOptions {
    std::size_t maxBytes = defaultFileReadCap;
    UnreadableFile unreadable = UnreadableFile::stop;
    Durability durability = Durability::durable;
    // The version the caller last read or wrote: a file still at that version
    // is not read again, and `decide` sees its stamp alone.
    std::optional<FileStamp> known{};
    // Given the stamp of the version written, while the lock is still held.
    std::function<void(const std::optional<FileStamp>& written)> written{};
};

// Re-read, decide, write under the exclusive lock of the file, so that
// concurrent updaters in any process never lose each other's changes. A
// folder standing where the file is to be written, which no rename can
// replace, is first moved aside as moveAsideUnreadable does.
std::optional<FileError> coordinatedUpdate(const std::filesystem::path& path, const FileUpdate& decide,
                                           const UpdateOptions& options = {});

} // namespace tirak
