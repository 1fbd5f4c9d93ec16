#include "TirakCore/testing/stuckopen/StuckOpen.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

bool isStuck(const char* path)
{
    const char* stuck = std::getenv("TIRAK_TEST_STUCK_OPEN");
    return path && stuck && *stuck && std::string_view(path).ends_with(stuck);
}

using Open = int (*)(const char*, int, ...);

Open next(const char* name)
{
    return reinterpret_cast<Open>(::dlsym(RTLD_NEXT, name));
}

Open realOpen()
{
    static const Open real = next("open");
    return real;
}

// Notes the open, sleeps through any signal, and fails as a dead share does.
int hang()
{
    if (const char* log = std::getenv("TIRAK_TEST_STUCK_OPEN_LOG"); log && *log) {
        const Open real = realOpen();
        const int fd = real ? real(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, "open\n", 5);
            ::close(fd);
        }
    }
    const auto ms = tirak::testing::stuckOpenHang.count();
    timespec left{ms / 1000, (ms % 1000) * 1'000'000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = EIO;
    return -1;
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

int openPath(Open real, const char* path, int flags, mode_t mode)
{
    if (isStuck(path)) return hang();
    return real ? real(path, flags, mode) : (errno = ENOSYS, -1);
}

} // namespace

// The C library's entry points for an open by path (the second for programs
// built with 64-bit file offsets, as Qt is), each passed on to the next.

extern "C" __attribute__((visibility("default"))) int open(const char* path, int flags, ...)
{
    static const Open real = realOpen();
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openPath(real, path, flags, mode);
}

extern "C" __attribute__((visibility("default"))) int open64(const char* path, int flags, ...)
{
    static const Open real = next("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openPath(real, path, flags, mode);
}
