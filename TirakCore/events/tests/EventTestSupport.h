/*
 * Builds fixed inputs for event tests: instants from wall times, checked CivilDay values, and a
 * temporary tree of fixture calendars. utcAt and tehranAt both go through wallAt and differ only
 * in the offset. CalendarHome copies its fixtures when constructed, and folders() then gives the
 * roots a CalendarStore reads.
 */
#pragma once

// Instants, days and a calendar folder layout for the personal-event tests.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/testing/TempDir.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tirak::testing {

// A wall time at a fixed offset from UTC ("Asia/Tehran" is +03:30 all year since 2022).
inline Date wallAt(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0,
                   std::chrono::minutes offset = std::chrono::minutes(0))
{
    using namespace std::chrono;
    // The date is not checked: 30 February 2026 becomes 2 March, where gregorianDay is the helper
    // that throws for a bad day.
    const sys_days date = std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day};
    // The offset is subtracted because zones east of UTC are ahead: midnight on 1 March 2026 at
    // 210 minutes is 20:30 UTC on 28 February.
    return Date(date) + hours(hour) + minutes(minute) + seconds(second) - offset;
}

inline Date utcAt(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0)
{
    return wallAt(year, month, day, hour, minute, second);
}

inline Date tehranAt(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0)
{
    return wallAt(year, month, day, hour, minute, second, std::chrono::minutes(210));
}

inline CivilDay gregorianDay(int year, int month, int day)
{
    const auto civil = CivilDay::fromGregorian(year, month, day);
    // Throwing makes a mistyped date fail its test, instead of dereferencing an empty optional.
    if (!civil) throw std::invalid_argument("no such day");
    return *civil;
}

inline CivilDay persianDay(int year, int month, int day)
{
    const auto civil = CivilDay::validated(year, month, day);
    if (!civil) throw std::invalid_argument("no such day");
    return *civil;
}

inline const TimeZoneID tehran{"Asia/Tehran"};
inline const TimeZoneID newYork{"America/New_York"};

// A data home with calendars where the desktop programs keep them, and one added folder:
// data/evolution/calendar/work/calendar.ics, data/korganizer/personal.ics,
// added/family/family.ics and the unparsable added/broken.ics.
class CalendarHome {
public:
    CalendarHome()
    {
        install("work.ics", data() / "evolution/calendar/work/calendar.ics");
        install("personal.ics", data() / "korganizer/personal.ics");
        install("family.ics", added() / "family/family.ics");
        install("broken.ics", added() / "broken.ics");
    }

    std::filesystem::path data() const { return dir_ / "data"; }
    std::filesystem::path added() const { return dir_ / "added"; }
    CalendarStore::Folders folders() const { return {data(), {added()}}; }

    // Static, so a test can also place a fixture outside a CalendarHome. Overwriting lets it
    // replace a file installed earlier; without that option copy_file reports an error when the
    // target exists. A missing fixture throws.
    static void install(const std::string& fixture, const std::filesystem::path& target)
    {
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::filesystem::path(TIRAK_TEST_FIXTURES) / fixture, target,
                                   std::filesystem::copy_options::overwrite_existing);
    }

private:
    TempDir dir_;
};

} // namespace tirak::testing
