#pragma once

// Stored files that could not be read and were moved aside so that the store
// works again. The file stays beside its old place, a time in its name, and
// the views tell the user once: each record is handed out by take() only once.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/SharedFile.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tirak {

struct SetAsideFile {
    std::filesystem::path original; // where the file was
    std::filesystem::path keptAs;   // where it is now
    std::string reason;             // why it could not be read (English, for the log)

    bool operator==(const SetAsideFile&) const = default;

    // One sentence for the user naming the kept copy.
    std::string message(bool persian) const;
};

namespace SetAsideFiles {

// Renames `path` to "<name>.unreadable-<UTC time as 20261214T090000Z>" in the
// same folder (with "-2", "-3" … when that name is taken). The caller holds
// whatever lock guards the file. Returns the new path, or nothing with `error` set.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, Date now, std::error_code& error);

// Records a file moved aside (and notes it on standard error).
void report(SetAsideFile file);

// The records not yet handed out, oldest first; each is handed out once.
std::vector<SetAsideFile> take();
// Only the records of one file, which the view that owns that file shows;
// the others stay for whoever shows theirs.
std::vector<SetAsideFile> take(const std::filesystem::path& original);

} // namespace SetAsideFiles

// The copies of one store's file set aside beside it, by whichever program met
// it damaged, and which of them the window has told. The names of the copies
// told are kept in "set-aside-told.json" in the file's folder, so that each
// copy is told once across starts, whether this program set it aside or the
// other did. The window's holders of a store use this; the other program
// tells nothing, and so leaves every copy it sets aside for the window.
class SetAsideCopies {
public:
    explicit SetAsideCopies(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    static std::filesystem::path recordFor(const std::filesystem::path& file);

    // The copies beside the file not told yet, oldest first; from now on they
    // count as told. Looks through the file's folder: not for the GUI thread.
    std::vector<SetAsideFile> takeUntold();
    // Counts a copy this program set aside, and tells itself, as told.
    void told(const std::filesystem::path& keptAs);

private:
    const std::filesystem::path file_;
};

// A store's file that a read made outside its lock may find damaged (it
// exists but cannot be read, or `readable` refuses its bytes). setAside()
// reads it again under the lock, since the other program may have replaced it
// meanwhile, and when it is still damaged moves it aside and reports it. A
// file that could not be moved (a read-only folder) is not tried again while
// it stays as it is, so that later reads do not each take the lock.
class DamagedFileKeeper {
public:
    DamagedFileKeeper(std::filesystem::path file, FileCheck readable);

    const std::filesystem::path& file() const { return file_; }
    const FileCheck& readable() const { return readable_; }

    // The record of the file moved aside; none when it stayed.
    std::optional<SetAsideFile> setAside();

private:
    const std::filesystem::path file_;
    const FileCheck readable_;
    std::mutex mutex_;
    std::optional<FileStamp> unmovable_;
};

} // namespace tirak
