#pragma once

// The calendar day of the whole system: a Solar Hijri (Persian) date. Its
// conversions do not depend on the user's zone: the Persian and Gregorian
// calendars behind it are ICU's, pinned to UTC, and a day stands for one
// instant, 12:00 UTC of that day. Only from(), today() and interval() take a
// zone. A plain value, usable from any thread.

#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Json.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tirak {

class CalendarOccasions;

// A Gregorian date as the day's components; all three are always set.
struct GregorianDate {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;

    friend bool operator==(const GregorianDate&, const GregorianDate&) = default;
};

// The instants from the start of a civil day to the start of the next one.
struct DateInterval {
    Date start;
    Date end;

    friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

class CivilDay {
public:
    // The Solar Hijri day, or none when it does not exist (years 1 ... 9999).
    static std::optional<CivilDay> validated(std::int64_t year, std::int64_t month, std::int64_t day);
    // The Solar Hijri day of a Gregorian date (years 1 ... 9999), or none when
    // the date does not exist or falls before 1 Farvardin 1.
    static std::optional<CivilDay> fromGregorian(std::int64_t year, std::int64_t month, std::int64_t day);
    // The civil day on which the instant falls in the zone.
    static CivilDay from(Date instant, const TimeZoneID& zone);
    static CivilDay today(const TimeZoneID& zone, const Clock& clock = *Clock::system());

    std::int64_t year() const { return year_; }
    std::int64_t month() const { return month_; }
    std::int64_t day() const { return day_; }

    // 12:00 UTC of the day.
    Date referenceNoon() const;
    GregorianDate gregorian() const;
    // 1 = Sunday ... 7 = Saturday.
    int weekday() const;
    CivilDay monthStart() const;
    int monthLength() const;
    // Week rows (5 or 6) the month needs with Saturday-first weeks.
    int monthWeekCount() const;
    // The six Saturday-first weeks that contain the month: always 42 days.
    std::vector<CivilDay> monthGrid() const;
    CivilDay addingDays(std::int64_t days) const;
    // A day of month the target month lacks becomes its last day.
    CivilDay addingMonths(std::int64_t months) const;
    DateInterval interval(const TimeZoneID& zone) const;

    std::string monthName(bool persian) const;
    std::string weekdayName(bool persian) const;
    // "March 21, 2026" / "۲۱ مارس ۲۰۲۶"
    std::string gregorianLabel(bool persian) const;
    // "March 21" / "۲۱ مارس"
    std::string gregorianMonthDayLabel(bool persian) const;
    // "Saturday, 1 Farvardin (March 21)" / "شنبه ۱ فروردین برابر با ۲۱ مارس"
    std::string agendaDateLabel(bool persian) const;

    // Coding: {"year", "month", "day"}; decoding validates the day.
    struct DecodingError {
        enum class Kind { keyNotFound, typeMismatch, dataCorrupted };
        Kind kind = Kind::dataCorrupted;
        std::string key;
        std::string message;

        friend bool operator==(const DecodingError&, const DecodingError&) = default;
    };
    Json toJson() const;
    static std::variant<CivilDay, DecodingError> fromJson(const Json& value);

    friend bool operator==(const CivilDay&, const CivilDay&) = default;
    friend std::strong_ordering operator<=>(const CivilDay&, const CivilDay&) = default;

private:
    // Only for numbers known to form a day, and for the occasion reader's
    // lookup keys, which are never asked for anything else.
    constexpr CivilDay(std::int64_t year, std::int64_t month, std::int64_t day)
        : year_(year)
        , month_(month)
        , day_(day)
    {
    }
    friend class CalendarOccasions;

    std::int64_t dayNumber() const;
    static CivilDay fromDayNumber(std::int64_t day);

    std::int64_t year_;
    std::int64_t month_;
    std::int64_t day_;
};

// "1405-01-01", for test output and logs.
std::ostream& operator<<(std::ostream& out, const CivilDay& day);
std::ostream& operator<<(std::ostream& out, const CivilDay::DecodingError& error);

} // namespace tirak

template <>
struct std::hash<tirak::CivilDay> {
    std::size_t operator()(const tirak::CivilDay& day) const noexcept
    {
        std::size_t seed = 0;
        for (const std::int64_t part : {day.year(), day.month(), day.day()})
            seed ^= std::hash<std::int64_t>{}(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
