#include "TirakCore/testing/heldexit/HeldExit.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

std::atomic<bool> held{false};

void hold()
{
    if (held.exchange(true)) return;
    const char* text = std::getenv("TIRAK_TEST_HELD_EXIT_MS");
    const long ms = text && *text ? std::strtol(text, nullptr, 10) : 0;
    if (ms <= 0) return;
    if (const char* path = std::getenv("TIRAK_TEST_HELD_EXIT_LOG"); path && *path) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] const auto written = ::write(fd, "holding\n", 8);
            ::close(fd);
        }
    }
    timespec left{ms / 1000, (ms % 1000) * 1'000'000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Runs as the process leaves after main() has returned, once the program's
// own teardown is over.
__attribute__((destructor)) void holdAtTheEnd()
{
    hold();
}

} // namespace

// A program that leaves at once (the bounded network shutdown does) is held too.
extern "C" __attribute__((visibility("default"), noreturn)) void _Exit(int status)
{
    hold();
    for (;;) ::syscall(SYS_exit_group, status);
}
