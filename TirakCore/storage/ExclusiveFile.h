#pragma once

// Writing a file only when none of that name exists, so that a copy the other
// program has just written is never replaced.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace tirak {

// Writes `bytes` to `path` (mode 0600) unless something of that name exists.
// The content appears whole or not at all: a temporary file in the same folder
// is written, synced and then linked to the name, which fails with
// std::errc::file_exists when the name is taken. Returns the error, or an
// empty error code on success.
std::error_code writeFileWithoutOverwriting(const std::filesystem::path& path, std::string_view bytes);

} // namespace tirak
