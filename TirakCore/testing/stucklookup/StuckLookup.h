#pragma once

// A name lookup that hangs, as one does on a bad network: every name under
// "stuck.test" makes getaddrinfo sleep, then fail. The library holding it is
// linked into a test (it comes before the C library, so libcurl's resolver
// threads call it) or preloaded into a program (LD_PRELOAD).
//
// TIRAK_TEST_STUCK_LOOKUP_MS sets the sleep (stuckLookupHang by default);
// TIRAK_TEST_STUCK_LOOKUP_LOG names a file that gets a line as each stuck
// lookup starts, so a test can tell that a request is hanging.

#include <chrono>
#include <string_view>

namespace tirak::testing {

inline constexpr std::string_view stuckLookupDomain = "stuck.test";

// Long beside anything a loaded machine or a sanitizer adds, so that a test
// tells work that waited for the lookup from work that did not by a bound far
// below this, without timing the work itself.
inline constexpr std::chrono::milliseconds stuckLookupHang{60'000};

// Stuck lookups started in this process so far.
extern "C" int tirakStuckLookupsStarted();

} // namespace tirak::testing
