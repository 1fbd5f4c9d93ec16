#pragma once

// Stored files that could not be read and were moved aside so that the store
// works again. The file stays beside its old place, a time in its name, and
// the views tell the user once: each record is handed out by take() only once.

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

} // namespace tirak
