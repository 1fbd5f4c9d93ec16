/*
 * Looks up Persian month names and weekday names in fixed tables, one per language, through a
 * single bounds-checked helper. The `persian` flag picks the table, and the returned views point
 * into string literals, so they stay valid for the whole run.
 */
#include "TirakCore/calendar/CalendarNames.h"

#include <array>

namespace tirak {

namespace {

constexpr std::array<std::string_view, 12> latinMonths{
    "Farvardin", "Ordibehesht", "Khordad", "Tir", "Mordad", "Shahrivar",
    "Mehr", "Aban", "Azar", "Dey", "Bahman", "Esfand",
};

constexpr std::array<std::string_view, 12> persianMonths{
    "فروردین", "اردیبهشت", "خرداد", "تیر", "مرداد", "شهریور",
    "مهر", "آبان", "آذر", "دی", "بهمن", "اسفند",
};

constexpr std::array<std::string_view, 7> englishWeekdays{
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday",
};

// "سه‌شنبه" takes a zero-width non-joiner; "پنجشنبه" is written solid.
constexpr std::array<std::string_view, 7> persianWeekdays{
    "یکشنبه", "دوشنبه", "سه\u200cشنبه", "چهارشنبه", "پنجشنبه", "جمعه", "شنبه",
};

template <std::size_t N>
std::string_view entry(const std::array<std::string_view, N>& table, std::int64_t number)
{
    // Numbers count from 1: month 12 reads slot 11, while 0 and 13 give an empty view. The test
    // runs on the signed value, before the cast could turn a negative number into a huge index.
    if (number < 1 || number > static_cast<std::int64_t>(N))
        return {};
    return table[static_cast<std::size_t>(number - 1)];
}

} // namespace

std::string_view persianMonthName(std::int64_t month, bool persian)
{
    return persian ? entry(persianMonths, month) : entry(latinMonths, month);
}

std::string_view weekdayName(std::int64_t weekday, bool persian)
{
    return persian ? entry(persianWeekdays, weekday) : entry(englishWeekdays, weekday);
}

} // namespace tirak
