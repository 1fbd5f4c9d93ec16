#include "TirakCore/storage/SetAsideFiles.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <utility>

namespace tirak {

namespace fs = std::filesystem;

namespace {

std::mutex& recordsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<SetAsideFile>& records()
{
    static std::vector<SetAsideFile> files;
    return files;
}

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

std::string SetAsideFile::message(bool persian) const
{
    const std::string name = original.filename().string();
    const std::string kept = keptAs.filename().string();
    if (persian)
        return "\u0641\u0627\u06cc\u0644 \u00ab" + name
               + "\u00bb \u062e\u0648\u0627\u0646\u062f\u0647 \u0646\u0634\u062f\u061b \u0628\u0627 \u0646\u0627\u0645 \u00ab"
               + kept
               + "\u00bb \u06a9\u0646\u0627\u0631 \u06af\u0630\u0627\u0634\u062a\u0647 \u0634\u062f \u0648 "
                 "\u0627\u0632 \u0646\u0648 \u0634\u0631\u0648\u0639 \u0634\u062f.";
    return "The file \"" + name + "\" could not be read; it was kept as \"" + kept + "\" and a new one was started.";
}

std::optional<fs::path> SetAsideFiles::moveAside(const fs::path& path, Date now, std::error_code& error)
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

void SetAsideFiles::report(SetAsideFile file)
{
    std::cerr << "tirak: " << file.original.string() << " could not be read (" << file.reason << "); kept as "
              << file.keptAs.string() << '\n';
    std::lock_guard lock(recordsMutex());
    records().push_back(std::move(file));
}

std::vector<SetAsideFile> SetAsideFiles::take()
{
    std::lock_guard lock(recordsMutex());
    return std::exchange(records(), {});
}

std::vector<SetAsideFile> SetAsideFiles::take(const fs::path& original)
{
    std::lock_guard lock(recordsMutex());
    std::vector<SetAsideFile> taken;
    std::vector<SetAsideFile> kept;
    for (auto& file : records()) (file.original == original ? taken : kept).push_back(std::move(file));
    records() = std::move(kept);
    return taken;
}

} // namespace tirak
