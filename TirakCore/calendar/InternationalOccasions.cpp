/*
 * Finds the international observances of a civil day by testing its Gregorian date against a
 * constant table. A lookup converts the day once, then passes each row through fallsOn, where the
 * row's rule decides how its month and day numbers are read. Matching rows are copied into
 * Occasion values that own their strings. Nothing is cached or changed between calls, so lookups
 * can come in any order and for any year.
 */
#include "TirakCore/calendar/InternationalOccasions.h"

#include <array>
#include <string>

namespace tirak {

namespace {

using Rule = InternationalOccasion::Rule;

// The views point at string literals, so they stay valid for the whole run. Row order is also
// result order, and each key must stay distinct because the occasion ids are built from it.
constexpr std::array<InternationalOccasion, 13> table{{
    {"gregorian-new-year", Rule::fixedDate, 1, 1, "آغاز سال نو میلادی", "Gregorian New Year",
     "https://en.wikipedia.org/wiki/New_Year%27s_Day"},
    {"world-neapolitan-pizza-day", Rule::fixedDate, 1, 17, "روز جهانی پیتزای ناپلی", "World Neapolitan Pizza Day",
     "https://ich.unesco.org/en/RL/art-of-neapolitan-pizzaiuolo-00722"},
    {"pizza-day-us", Rule::fixedDate, 2, 9, "روز پیتزا (آمریکا)", "National Pizza Day (United States)",
     "https://en.wikipedia.org/wiki/List_of_food_days"},
    {"valentines-day", Rule::fixedDate, 2, 14, "ولنتاین (روز عشق)", "Valentine’s Day",
     "https://en.wikipedia.org/wiki/Valentine%27s_Day"},
    {"international-womens-day", Rule::fixedDate, 3, 8, "روز جهانی زن", "International Women’s Day",
     "https://www.un.org/en/observances/womens-day"},
    {"earth-day", Rule::fixedDate, 4, 22, "روز جهانی زمین", "Earth Day", "https://www.un.org/en/observances/earth-day"},
    {"international-workers-day", Rule::fixedDate, 5, 1, "روز جهانی کارگر", "International Workers’ Day",
     "https://en.wikipedia.org/wiki/International_Workers%27_Day"},
    {"mothers-day-us", Rule::nthSunday, 5, 2, "روز مادر (آمریکا)", "Mother’s Day (United States)",
     "https://en.wikipedia.org/wiki/Mother%27s_Day_(United_States)"},
    {"fathers-day-us", Rule::nthSunday, 6, 3, "روز پدر (آمریکا)", "Father’s Day (United States)",
     "https://en.wikipedia.org/wiki/Father%27s_Day"},
    {"programmers-day", Rule::programmersDay, 9, 13, "روز برنامه\u200cنویس", "Programmer’s Day",
     "https://en.wikipedia.org/wiki/Day_of_the_Programmer"},
    {"halloween", Rule::fixedDate, 10, 31, "هالووین", "Halloween", "https://en.wikipedia.org/wiki/Halloween"},
    {"world-childrens-day", Rule::fixedDate, 11, 20, "روز جهانی کودک", "World Children’s Day",
     "https://www.un.org/en/observances/world-childrens-day"},
    {"christmas", Rule::fixedDate, 12, 25, "کریسمس", "Christmas", "https://en.wikipedia.org/wiki/Christmas"},
}};

// The Gregorian rule itself, for the one observance that moves with it.
bool isGregorianLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// For nthSunday, the expression (date.day - 1) / 7 + 1 counts which Sunday of the month this is:
// 10 May 2026 is a Sunday, and (10 - 1) / 7 + 1 = 2 matches the Mother's Day row. The
// programmersDay case ignores the row's own month and day; it picks the 256th day of the year, 243
// + 13 in a common year and 244 + 12 in a leap year.
bool fallsOn(const InternationalOccasion& entry, const CivilDay& day, const GregorianDate& date)
{
    switch (entry.rule) {
    case Rule::fixedDate: return date.month == entry.month && date.day == entry.day;
    case Rule::nthSunday: return date.month == entry.month && day.weekday() == 1 && (date.day - 1) / 7 + 1 == entry.day;
    case Rule::programmersDay: return date.month == 9 && date.day == (isGregorianLeapYear(date.year) ? 12 : 13);
    }
    // Reached only by a value outside the three rules, which then matches no day.
    return false;
}

} // namespace

std::span<const InternationalOccasion> InternationalOccasions::entries() { return table; }

std::vector<Occasion> InternationalOccasions::on(const CivilDay& day)
{
    const GregorianDate date = day.gregorian();
    std::vector<Occasion> result;
    for (const auto& entry : table) {
        if (!fallsOn(entry, day, date))
            continue;
        // The id carries the Gregorian year, not the Persian one. A row matches at most one day in
        // a Gregorian year, so key plus year identifies one occurrence, as in "halloween-2026".
        result.push_back(Occasion{
            .id = std::string(entry.key) + "-" + std::to_string(date.year),
            .persianTitle = std::string(entry.persianTitle),
            .englishTitle = std::string(entry.englishTitle),
            .isPublicHoliday = false,
            .isInternational = true,
            .isProvisional = false,
            .sourceURL = std::string(entry.sourceURL),
        });
    }
    return result;
}

} // namespace tirak
