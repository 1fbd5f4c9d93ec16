#pragma once

// Thirteen international observances, found for any year from the day's
// Gregorian date.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/Occasion.h"

#include <span>
#include <string_view>
#include <vector>

namespace tirak {

struct InternationalOccasion {
    enum class Rule {
        fixedDate,      // month and day
        nthSunday,      // the `day`-th Sunday of the month
        programmersDay, // 13 September, 12 September in Gregorian leap years
    };
    std::string_view key;
    Rule rule = Rule::fixedDate;
    int month = 0;
    int day = 0;
    std::string_view persianTitle;
    std::string_view englishTitle;
    std::string_view sourceURL;
};

struct InternationalOccasions {
    static std::span<const InternationalOccasion> entries();
    // The observances that fall on the day, in table order.
    static std::vector<Occasion> on(const CivilDay& day);
};

} // namespace tirak
