#pragma once

// Where price pictures go before another program opens them: a folder only
// the user can enter ("LomarinSharedPrices" under $XDG_RUNTIME_DIR, else under
// the cache folder), never the shared temporary folder, where any local user
// could read or replace them.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tirak::SharePictureFolder {

inline constexpr std::string_view folderName = "LomarinSharedPrices";

// The folder, made if needed with mode 0700. None when it cannot be made
// private: the place is not a real folder of this user, or cannot be created.
std::optional<std::filesystem::path> prepare();

// Entries of the folder last modified more than a day before `now` go, with
// all they hold; one that cannot be read or removed stays.
void removeOlderThanADay(const std::filesystem::path& folder, std::filesystem::file_time_type now);

// Writes `bytes` as "<stem>.png" in a fresh folder of its own (named by a new
// UUID, mode 0700) inside the folder, after removing what is older than a day,
// so that an earlier share still open in another program is never replaced.
// The file has mode 0600. `stem` keeps only ASCII letters, digits, "-" and
// "_". None on any failure.
std::optional<std::filesystem::path> write(std::string_view stem, std::string_view bytes);

} // namespace tirak::SharePictureFolder
