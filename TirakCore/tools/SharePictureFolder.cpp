/*
 * Picks or makes a private folder and writes picture bytes into it so that the final name appears
 * only once the content is complete. write() filters the stem, obtains the root from prepare(),
 * lets removeOlderThanADay() clear old entries, then fills a dot-named temporary file in a fresh
 * subfolder and renames it into place.
 */
#include "TirakCore/tools/SharePictureFolder.h"

#include "TirakCore/platform/UserFolders.h"
#include "TirakCore/storage/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tirak::SharePictureFolder {

namespace {

namespace fs = std::filesystem;

// An unset, empty or relative value counts as absent, so the callers move on to their next choice.
std::optional<fs::path> absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    fs::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// A folder of ours that nobody else may enter: made 0700, or an existing real
// folder (no link) owned by this user, tightened to 0700.
bool makePrivate(const fs::path& folder)
{
    // EEXIST passes because the folder may remain from an earlier share; the checks below decide
    // whether it is usable.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a directory fails the S_ISDIR test.
    if (::lstat(folder.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

fs::path cacheHome()
{
    if (auto cache = absoluteVariable("XDG_CACHE_HOME")) return *cache;
    if (auto home = absoluteVariable("HOME")) return *home / ".cache";
    return userDatabaseHome().value_or(fs::path("/nonexistent")) / ".cache";
}

} // namespace

std::optional<fs::path> prepare()
{
    if (const auto runtime = absoluteVariable("XDG_RUNTIME_DIR")) {
        const fs::path folder = *runtime / folderName;
        if (makePrivate(folder)) return folder;
    }
    const fs::path cache = cacheHome();
    std::error_code error;
    // The error is not examined: if the cache path is missing, the mkdir in makePrivate fails and
    // the result is none.
    fs::create_directories(cache, error);
    const fs::path folder = cache / folderName;
    if (makePrivate(folder)) return folder;
    return std::nullopt;
}

void removeOlderThanADay(const fs::path& folder, fs::file_time_type now)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::error_code entryError;
        // Links are left alone: their date would be their target's.
        if (entries->is_symlink(entryError) || entryError) continue;
        // A folder's date moves when entries are added, renamed or removed in it, so a share ages
        // from its final rename.
        const auto modified = fs::last_write_time(entries->path(), entryError);
        if (!entryError && now - modified > std::chrono::hours(24))
            fs::remove_all(entries->path(), entryError);
    }
}

std::optional<fs::path> write(std::string_view stem, std::string_view bytes)
{
    std::string name;
    for (const char c : stem)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            name += c;
    // A stem written only in Persian letters leaves nothing, and the file would be named just
    // ".png".
    if (name.empty()) name = "price";
    const auto root = prepare();
    if (!root) return std::nullopt;
    removeOlderThanADay(*root, fs::file_time_type::clock::now());
    const fs::path folder = *root / Uuid::random().toString();
    // Unlike in makePrivate, an existing folder is a failure here, which keeps each share in its
    // own folder.
    if (::mkdir(folder.c_str(), 0700) != 0) return std::nullopt;
    const fs::path target = folder / (name + ".png");
    const fs::path temporary = folder / ("." + name + ".png.part");

    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return std::nullopt;
        }
        // A write may take only part of the bytes: after 60 of 100, the next call starts at offset
        // 60.
        written += static_cast<std::size_t>(n);
    }
    // close can report a delayed write error, so it must succeed before the rename.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return target;
}

} // namespace tirak::SharePictureFolder
