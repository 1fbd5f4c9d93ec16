#include "TirakCore/testing/heldexit/HeldExit.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::atomic<bool> held{false};

void note(const char* variable, const char* line)
{
    const char* path = std::getenv(variable);
    if (!path || !*path) return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const auto written = ::write(fd, line, std::strlen(line));
    ::close(fd);
}

void hold(const char* way)
{
    if (held.exchange(true)) return;
    note("TIRAK_TEST_EXIT_LOG", way);
    const char* text = std::getenv("TIRAK_TEST_HELD_EXIT_MS");
    const long ms = text && *text ? std::strtol(text, nullptr, 10) : 0;
    if (ms <= 0) return;
    note("TIRAK_TEST_HELD_EXIT_LOG", "holding\n");
    timespec left{ms / 1000, (ms % 1000) * 1'000'000};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Runs as the process leaves after main() has returned, once the program's
// own teardown is over.
__attribute__((destructor)) void holdAtTheEnd()
{
    hold("returned\n");
}

} // namespace

// A program that leaves at once (the bounded network shutdown does) is held too.
extern "C" __attribute__((visibility("default"), noreturn)) void _Exit(int status)
{
    hold("_Exit\n");
    for (;;) ::syscall(SYS_exit_group, status);
}
