#pragma once

// Calendar files of a given size for the benchmarks, in evolution's layout
// under a data home.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace tirak::bench {

// `count` events over the year around now in four calendars: meetings of an
// hour with notes and an alarm, one in forty a series of twenty on Mondays and Wednesdays, one in twenty all day.
inline void writeCalendars(const std::filesystem::path& dataHome, int count)
{
    const char* names[] = {"work", "home", "family", "sport"};
    std::string texts[4];
    for (int c = 0; c < 4; ++c)
        texts[c] = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nX-WR-CALNAME:" + std::string(names[c])
                   + "\r\n";
    const std::int64_t first = 1'762'000'000; // November 2025
    for (int i = 0; i < count; ++i) {
        const std::int64_t start = first + std::int64_t{i} * 365 * 86400 / count;
        const auto at = [](std::int64_t seconds, bool date) {
            const std::chrono::sys_seconds instant{std::chrono::seconds(seconds)};
            const auto day = std::chrono::floor<std::chrono::days>(instant);
            const std::chrono::year_month_day ymd(day);
            const std::chrono::hh_mm_ss time(instant - day);
            char text[32];
            if (date)
                std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()),
                              static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
            else
                std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d00Z", static_cast<int>(ymd.year()),
                              static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                              static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()));
            return std::string(text);
        };
        const bool allDay = i % 20 == 7;
        std::string event = "BEGIN:VEVENT\r\nUID:event-" + std::to_string(i) + "@bench\r\nDTSTAMP:20251101T000000Z\r\n";
        event += allDay ? "DTSTART;VALUE=DATE:" + at(start, true) + "\r\nDTEND;VALUE=DATE:" + at(start + 86400, true)
                        : "DTSTART:" + at(start, false) + "\r\nDTEND:" + at(start + 3600, false);
        event += "\r\nSUMMARY:Meeting " + std::to_string(i) + "\r\nDESCRIPTION:Notes for the meeting\\, with the points"
                 " to go through.\r\n";
        if (i % 40 == 0) event += "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=20\r\n";
        event += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
        texts[i % 4] += event;
    }
    for (int c = 0; c < 4; ++c) {
        const auto folder = dataHome / "evolution" / "calendar" / names[c];
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "calendar.ics", std::ios::binary) << texts[c] << "END:VCALENDAR\r\n";
    }
}

} // namespace tirak::bench
