#pragma once

// A read measured in a process of its own: bench_calendar_read runs itself again with this argument.

namespace tirak::bench {

// When `argument` asks for it, reads the calendars of the folder it names over March 2026 in Tehran,
// prints the process's peak resident memory in KiB, and returns the exit status; otherwise -1.
int readInFreshProcess(const char* argument);

} // namespace tirak::bench
