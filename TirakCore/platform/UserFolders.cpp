/*
 * Picks each base folder by trying the XDG variable, then $HOME, then the password database, and
 * builds the path without creating it.
 */
#include "TirakCore/platform/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tirak {

namespace fs = std::filesystem;

namespace {

fs::path xdgFolder(const char* variable, const char* underHome)
{
    // A relative or empty value counts as unset.
    if (const char* value = std::getenv(variable); value && fs::path(value).is_absolute()) return value;
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / underHome;
    return userDatabaseHome().value_or("/") / underHome;
}

} // namespace

std::optional<fs::path> userDatabaseHome()
{
    // sysconf gives -1 when there is no fixed limit; 16384 bytes serve then.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found left null.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        !*found->pw_dir)
        return std::nullopt;
    return fs::path(found->pw_dir);
}

fs::path dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

fs::path configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

fs::path cacheHome() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }

} // namespace tirak
