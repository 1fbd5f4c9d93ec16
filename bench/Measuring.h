#pragma once

// What the benchmarks measure with: wall time, medians, the heap in use and
// the resident memory.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>

namespace tirak::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds since the first call.
inline double now()
{
    static const Clock::time_point started = Clock::now();
    return millisecondsSince(started);
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Bytes the allocator holds for the program, once freed pages went back.
inline std::size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// The process's resident memory (VmRSS), in KiB.
inline long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

} // namespace tirak::bench
