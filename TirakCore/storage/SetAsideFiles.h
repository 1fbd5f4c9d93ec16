#pragma once

// Stored files that could not be read and were moved aside so that the store
// works again. The file stays beside its old place, a time in its name, and
// the window tells the user of it until its notice has been on screen
// (SetAsideCopies); whoever tells keeps the copy to tell itself.

#include "TirakCore/platform/Clock.h"

#include <filesystem>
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
};

namespace SetAsideFiles {

// Renames `path` to "<name>.unreadable-<UTC time as 20261214T090000Z>" in the
// same folder (with "-2", "-3" … when that name is taken). The caller holds
// whatever lock guards the file. Returns the new path, or nothing with `error` set.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, Date now, std::error_code& error);

// Notes a file moved aside on standard error. Nothing is kept: the holder of
// the store keeps what its views tell.
void report(const SetAsideFile& file);

} // namespace SetAsideFiles

// The copies of one store's file set aside beside it, by whichever program met
// it damaged, and which of them a notice has told. The names of the copies
// told are kept in "set-aside-told.json" in the file's folder, so that a copy
// is said at every start of the window until its notice has been on screen,
// whether this program set it aside or the other did. The other program
// records nothing, and so leaves every copy it sets aside for the window.
class SetAsideCopies {
public:
    explicit SetAsideCopies(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    static std::filesystem::path recordFor(const std::filesystem::path& file);

    // The copies beside the file that no notice has told, oldest first.
    // Looks through the file's folder: not for the GUI thread.
    std::vector<SetAsideFile> untold() const;

    // Counts the copy kept as `keptAs`, and every older copy of the file, as
    // told: its notice was on screen, and it names the newest. The record
    // keeps only names of copies still there, so it never outgrows the folder.
    // Writes beside the file: not for the GUI thread.
    void markTold(const std::filesystem::path& keptAs) const;

private:
    const std::filesystem::path file_;
};

} // namespace tirak
