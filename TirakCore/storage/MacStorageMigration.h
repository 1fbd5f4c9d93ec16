#pragma once

// The one-time import of the application's older private storage ("TIRAK" in
// its private folder) into the shared direct folder: the task board, the
// holdings and four cache files. A marker file in the shared folder records
// completion; until it exists every start of the application tries again, and
// every step is safe to repeat.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tirak {

// A file of the older storage that could not be read or copied.
class StorageImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MacStorageMigration {
public:
    MacStorageMigration() = delete;

    static constexpr const char* markerName = ".private-storage-imported";

    // Throws the first failure (TaskStoreError, PortfolioStorageError or
    // StorageImportError); the marker is written only after every step succeeded.
    static void migrate(const std::filesystem::path& from, const std::filesystem::path& to);
};

} // namespace tirak
