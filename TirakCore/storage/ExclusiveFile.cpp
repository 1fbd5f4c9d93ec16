/*
 * Creates a file under a name only while that name is free. The bytes go to a temporary, are
 * synced and then linked to the name. When that ends in an error saying the operation is not
 * permitted or supported, the name itself is created exclusively and filled in place.
 */
#include "TirakCore/storage/ExclusiveFile.h"

#include "TirakCore/platform/SharedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tirak {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// One write may take only a part: of 10 bytes with 4 taken, the next turn sends the other 6. On
// false, errno still holds the cause for lastError().
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// For file systems without hard links: exclusive creation, written in place.
std::error_code writeDirectly(const std::filesystem::path& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return lastError();
    std::error_code error;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) error = lastError();
    if (::close(fd) != 0 && !error) error = lastError();
    // O_EXCL made this call the creator, so it removes its own partial file, which would otherwise
    // make the next attempt fail with file_exists.
    if (error) ::unlink(path.c_str());
    return error;
}

} // namespace

std::error_code writeFileWithoutOverwriting(const std::filesystem::path& path, std::string_view bytes)
{
    removeAbandonedTemporaries(path.parent_path());
    WriterTemporary temporary(path);
    if (!temporary.created()) return {temporary.error(), std::generic_category()};
    std::error_code error;
    const int fd = temporary.fd();
    if (::fchmod(fd, 0600) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) error = lastError();
    // Closed before linking, so that an error showing only at close keeps the name from appearing.
    if (temporary.closeWritten() != 0 && !error) error = lastError();
    // link() never replaces an existing name, unlike rename().
    if (!error && ::link(temporary.path().c_str(), path.c_str()) != 0) error = lastError();
    temporary.remove();
    if (error == std::errc::operation_not_permitted || error == std::errc::operation_not_supported)
        return writeDirectly(path, bytes);
    return error;
}

} // namespace tirak
