#pragma once

// A file whose opening hangs, as one on a stalled network share does: preloaded
// into a program (LD_PRELOAD), every open of a path ending in
// TIRAK_TEST_STUCK_OPEN sleeps for stuckOpenHang, whatever the program asks of
// the thread meanwhile, and then fails. A read of that file therefore cannot
// be stopped, which is what a quit must not wait for without a bound.
//
// TIRAK_TEST_STUCK_OPEN_LOG names a file that gets a line as each stuck open
// starts, so a test can tell that the read is under way.

#include <chrono>

namespace tirak::testing {

// Far beyond the bound a test gives a program's end, so that a quit that
// waited for the open fails the test instead of passing late.
inline constexpr std::chrono::milliseconds stuckOpenHang{60'000};

} // namespace tirak::testing
