#include "TirakCore/testing/CrashWatch.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace tirak::testing {

namespace {

// Well beyond what a loaded sanitizer build takes to symbolize a report and
// check for leaks (some 20 s), far below CTest's time-out.
constexpr unsigned reportLimit = 60; // seconds

constexpr int watched[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The stack the handler runs on, so that it can run when the thread's own
// stack is used up. The unwinder and the sanitizer's report after it take
// some tens of kilobytes; the pages are only touched by a crash.
constexpr std::size_t signalStackSize = 256 * 1024;

struct sigaction previous[NSIG];
std::atomic<bool> crashed{false};

char testName[512];
std::atomic<bool> named{false};

// Everything below runs inside a signal handler: only system calls, no
// allocation, no lock.

void writeText(const char* text)
{
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0) return;
        text += written;
        left -= std::size_t(written);
    }
}

void writeNumber(std::uintptr_t value, int base = 10)
{
    char digits[32];
    char* at = digits + sizeof digits;
    *--at = '\0';
    do {
        *--at = "0123456789abcdef"[value % std::uintptr_t(base)];
        value /= std::uintptr_t(base);
    } while (value != 0);
    if (base == 16) writeText("0x");
    writeText(at);
}

std::uintptr_t parseHex(const char*& at)
{
    std::uintptr_t value = 0;
    for (;; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9') value = value * 16 + std::uintptr_t(c - '0');
        else if (c >= 'a' && c <= 'f') value = value * 16 + std::uintptr_t(c - 'a' + 10);
        else return value;
    }
}

// The process's mappings, read when the crash comes (libraries load late).
char maps[512 * 1024];

void readMaps()
{
    maps[0] = '\0';
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::size_t filled = 0;
    while (filled + 1 < sizeof maps) {
        const ssize_t got = ::read(fd, maps + filled, sizeof maps - 1 - filled);
        if (got <= 0) break;
        filled += std::size_t(got);
    }
    maps[filled] = '\0';
    ::close(fd);
}

// "#n 0xaddress in file+0xoffset": what llvm-symbolizer reads as "file 0xoffset".
void writeFrame(int index, void* frame)
{
    const auto address = reinterpret_cast<std::uintptr_t>(frame);
    writeText("    #");
    writeNumber(std::uintptr_t(index));
    writeText(" ");
    writeNumber(address, 16);
    for (const char* line = maps; *line;) {
        const char* at = line;
        const std::uintptr_t start = parseHex(at);
        ++at; // '-'
        const std::uintptr_t end = parseHex(at);
        at += 6; // " perm "
        const std::uintptr_t offset = parseHex(at);
        const char* next = std::strchr(line, '\n');
        if (address >= start && address < end) {
            const char* path = std::strchr(at, '/');
            if (path && (!next || path < next)) {
                writeText(" in ");
                const std::size_t length = next ? std::size_t(next - path) : std::strlen(path);
                [[maybe_unused]] const auto written = ::write(STDERR_FILENO, path, length);
                writeText("+");
                writeNumber(address - start + offset, 16);
            }
            break;
        }
        if (!next) break;
        line = next + 1;
    }
    writeText("\n");
}

void onReportTooLong(int)
{
    writeText("*** the crash report did not end within ");
    writeNumber(reportLimit);
    writeText(" s: the process ends here\n");
    ::_exit(1);
}

void onFatalSignal(int signal, siginfo_t* info, void* context)
{
    if (!crashed.exchange(true)) {
        struct sigaction timeout {};
        timeout.sa_handler = onReportTooLong;
        sigemptyset(&timeout.sa_mask);
        ::sigaction(SIGALRM, &timeout, nullptr);
        ::alarm(reportLimit);

        writeText("\n*** fatal signal ");
        writeNumber(std::uintptr_t(signal));
        writeText(" (");
        writeText(sigabbrev_np(signal) ? sigabbrev_np(signal) : "?");
        writeText(") on thread ");
        writeNumber(std::uintptr_t(::syscall(SYS_gettid)));
        writeText(::syscall(SYS_gettid) == ::getpid() ? " (main)" : "");
        writeText(" in ");
        writeText(named.load() ? testName : "no test (before the first or after the last)");
        writeText("; its stack:\n");
        void* frames[64];
        const int count = ::backtrace(frames, 64);
        readMaps();
        for (int i = 0; i < count; ++i) writeFrame(i, frames[i]);
        writeText("*** the sanitizer's report follows, if any\n");
    }
    const struct sigaction& before = previous[signal];
    if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
        before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler) {
        before.sa_handler(signal);
    } else {
        // The default action, once this handler returns.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
    }
}

// Gives the calling thread the handler's own stack, below a page that no one
// may touch: a handler that used it all up ends the process there instead of
// writing over what lies below.
void useSignalStack()
{
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    void* mapped = ::mmap(nullptr, page + signalStackSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) return;
    ::mprotect(mapped, page, PROT_NONE);
    stack_t stack {};
    stack.ss_sp = static_cast<char*>(mapped) + page;
    stack.ss_size = signalStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) ::munmap(mapped, page + signalStackSize);
}

} // namespace

void watchForCrashes()
{
    // The first call loads the unwinder, which a signal handler must not.
    void* warm[1];
    ::backtrace(warm, 1);
    useSignalStack();
    for (const int signal : watched) {
        struct sigaction watch {};
        watch.sa_sigaction = onFatalSignal;
        watch.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&watch.sa_mask);
        ::sigaction(signal, &watch, &previous[signal]);
    }
}

void noteRunningTest(const char* name)
{
    named = false;
    if (!name) return;
    std::strncpy(testName, name, sizeof testName - 1);
    testName[sizeof testName - 1] = '\0';
    named = true;
}

} // namespace tirak::testing
