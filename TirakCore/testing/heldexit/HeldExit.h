#pragma once

// An end that hangs, for the quit tests: preloaded into a program (LD_PRELOAD),
// it holds the process once its work is done and it is leaving, whether by
// returning from main() or by _Exit(), so that a test can tell what a signal
// does to a program whose quit is taking long.
//
// TIRAK_TEST_HELD_EXIT_MS sets the hold (nothing is held without it);
// TIRAK_TEST_HELD_EXIT_LOG names a file that gets a line as the hold starts.
// TIRAK_TEST_EXIT_LOG names a file that gets a line telling how the process
// left, held or not: "returned" (from main(), with the teardown of its
// statics) or "_Exit" (at once, without it).
