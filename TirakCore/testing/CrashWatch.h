#pragma once

// A crash in a test executable ends it within seconds, with its stack. The
// sanitizer's own report of a crash on another thread while the process is
// exiting can hang before it prints the stack (its symbolizer and its leak
// check wait on locks the exiting thread or the stopped threads hold), and
// the test then sits until CTest's time-out with nothing to show. So a fatal
// signal first prints the test it came in and the crashing thread's stack
// (addresses as file+offset, which llvm-symbolizer or addr2line turn into
// lines), arms a timer that ends the process, and only then hands over to the
// handler it replaced: the sanitizer's report, or the default action.
//
// The handler runs on a stack of its own, so a stack overflow prints its stack
// too. That stack is the main thread's, where the tests run; the sanitizer
// gives every thread it starts one of its own, so in the sanitizer build an
// overflow on any thread is reported, elsewhere one off the main thread ends
// the process by the plain signal.

namespace tirak::testing {

// Installs the watch over the handlers in place (call once, from main, after
// the sanitizer's runtime has set up its own) and the calling thread's stack
// for it.
void watchForCrashes();

// The test running now, for the crash message; null between tests.
void noteRunningTest(const char* name);

} // namespace tirak::testing
