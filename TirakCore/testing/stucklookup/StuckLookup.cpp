/*
 * Stands in for getaddrinfo: a stuck name is counted, logged, slept on and failed, while other
 * names go on to the next definition. The count rises before the log line is written, so whoever
 * sees the line finds the lookup already counted.
 */
#include "TirakCore/testing/stucklookup/StuckLookup.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

std::atomic<int> started{0};

bool isStuck(const char* node)
{
    if (!node) return false;
    std::string_view name(node);
    if (name.ends_with('.')) name.remove_suffix(1);
    const std::string_view domain = tirak::testing::stuckLookupDomain;
    // The dot check keeps whole labels: "a.stuck.test" matches, "unstuck.test" does not.
    return name == domain || (name.size() > domain.size() && name.ends_with(domain)
                              && name[name.size() - domain.size() - 1] == '.');
}

void note()
{
    const char* path = std::getenv("TIRAK_TEST_STUCK_LOOKUP_LOG");
    if (!path || !*path) return;
    // O_APPEND keeps lookups on parallel threads from overwriting each other's lines.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const auto written = ::write(fd, "lookup\n", 7);
    ::close(fd);
}

} // namespace

extern "C" int tirakStuckLookupsStarted()
{
    return started.load();
}

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service,
                                                                  const struct addrinfo* hints, struct addrinfo** res)
{
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    // RTLD_NEXT searches past this library; a plain lookup could find this function again and
    // recurse.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!isStuck(node)) return real ? real(node, service, hints, res) : EAI_FAIL;
    ++started;
    note();
    const char* text = std::getenv("TIRAK_TEST_STUCK_LOOKUP_MS");
    // Unset or empty means the default; text without a leading number reads as 0, so no sleep.
    const long ms = text && *text ? std::strtol(text, nullptr, 10) : tirak::testing::stuckLookupHang.count();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return EAI_AGAIN;
}
