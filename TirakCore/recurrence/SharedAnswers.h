#pragma once

// The answers ICU gave shared scales, kept for every series of a calendar type
// on any thread and between reads: the fields of days, the first days of
// months, and the times and largest values of positions. They live in three
// tables of a fixed size made once (`bytes` in all, whatever was read), each
// answer in a slot of plain words that its key's hash picks among a few, an
// older one given up for a newer when all are taken. A read takes no lock: a
// slot's version tells it that a write raced it, and it then asks ICU. Only
// the week of the year depends on the day a week starts on, and a day's entry
// keeps it for each.

#include "TirakCore/recurrence/DayNumbers.h"

#include <unicode/ucal.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace tirak::recurrence {

// What ICU works out from a time, of the fields a walk asks or a later field set leaves in place.
struct DayFields {
    int era = 0;
    int year = 0;
    int extendedYear = 0;
    int month = 0;
    int leap = 0;
    int date = 0;
    int dayOfYear = 0;
    int weekday = 0;
    int weekOfYear = 0; // 0 where not found for the week start asked

    int operator[](UCalendarDateFields which) const
    {
        switch (which) {
        case UCAL_ERA: return era;
        case UCAL_YEAR: return year;
        case UCAL_EXTENDED_YEAR: return extendedYear;
        case UCAL_MONTH: return month;
        case UCAL_IS_LEAP_MONTH: return leap;
        case UCAL_DATE: return date;
        case UCAL_DAY_OF_YEAR: return dayOfYear;
        case UCAL_DAY_OF_WEEK: return weekday;
        default: return weekOfYear;
        }
    }
};

// What ICU reads from a position to give a time or a field's largest value, in plain words: the
// fields of the day it stands at that it reads (or the day itself, after a field added to), and the
// fields set or added to since, in order.
struct AnswerKey {
    static constexpr int mostChanges = 6;
    // What `base` holds: the fields of the day (where ICU reads them: bits 0 to 5), a day and the leap
    // month left from before it, or a Chinese or Dangi month's first day and the months added to it.
    static constexpr std::uint32_t dayBased = 0x80;
    static constexpr std::uint32_t monthAdded = 0x40;

    // The calendar type (from 1), what is asked (0 a time, 1 + a field for its largest value), the shape
    // of `base`, the count of changes, and five bits a change (the field's code, whether added to,
    // whether counted on); then `base`, then the changes' values, two to a word.
    std::uint64_t words[7] = {};

    AnswerKey() = default;
    AnswerKey(int type, int kind, std::uint32_t shape, const std::int32_t (&base)[6], int count,
              std::uint32_t layout, const std::int32_t (&values)[mostChanges])
    {
        const auto two = [](std::int32_t low, std::int32_t high) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(low))
                   | static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32;
        };
        words[0] = static_cast<std::uint64_t>(type & 0xff) | static_cast<std::uint64_t>(kind & 0xff) << 8
                   | static_cast<std::uint64_t>(shape & 0xff) << 16 | static_cast<std::uint64_t>(count & 0xff) << 24
                   | static_cast<std::uint64_t>(layout) << 32;
        for (int i = 0; i < 3; ++i) words[1 + i] = two(base[2 * i], base[2 * i + 1]);
        for (int i = 0; i < 3; ++i) words[4 + i] = two(values[2 * i], values[2 * i + 1]);
    }
};

class SharedAnswers {
public:
    // The bytes the tables take once all is filled.
    static const std::size_t bytes;

    // The fields of `day` in calendar type `type`, the week of the year for `weekStart` where found.
    static std::optional<DayFields> fields(int type, int weekStart, DayNumber day);
    // Keeps them; a week of the year of 0 leaves one found before in place.
    static void keep(int type, int weekStart, DayNumber day, const DayFields& fields);
    // The first day of the month `day` is in and its fields, where found and fewer than `within` days
    // before it.
    static std::optional<std::pair<DayNumber, DayFields>> monthStart(int type, DayNumber day, int within);
    static void keepMonthStart(int type, DayNumber first, const DayFields& fields);
    // The answer of a position.
    static std::optional<std::int32_t> answer(const AnswerKey& key);
    static void keep(const AnswerKey& key, std::int32_t answer);


    // Forgets every answer, as a process that has not yet read any scale.
    static void forget();
};

} // namespace tirak::recurrence
