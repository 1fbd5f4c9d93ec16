#pragma once

// The months of ICU's Chinese and Dangi calendars, as the build's ICU gives them: asked at build time
// (tools/lunar-tables), each calendar in a process of its own, so that neither's answers are the other's.
// ICU works out both calendars' new years and winter solstices from the same store, keyed by year only:
// within one process, whichever calendar asks first decides some of the other's answers.

#include <cstdint>

namespace tirak::recurrence {

struct LunarTable {
    // Proleptic Gregorian years, as ICU counts them for these calendars.
    int firstYear = 0;
    int lastYear = 0;
    // Each year's new year, in days from its 1 January.
    const std::uint8_t* newYears = nullptr;
    // Days since 1970 of the first month's first day, and the months from it in order, each:
    // its number from 0 (bits 0-3), its leap mark (bit 4), 30 days rather than 29 (bit 5).
    std::int64_t firstMonth = 0;
    int months = 0;
    const std::uint8_t* monthBytes = nullptr;
};

extern const LunarTable chineseMonths;
extern const LunarTable dangiMonths;

} // namespace tirak::recurrence
