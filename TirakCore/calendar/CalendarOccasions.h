#pragma once

// The occasions of every day: Iranian holidays and occasions of the verified
// Solar Hijri years, read once from the yearly data files of the resource
// bundle, followed by the international observances.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/Occasion.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tirak {

class ResourceBundle;

struct YearRange {
    std::int64_t first = 0;
    std::int64_t last = 0;

    constexpr bool contains(std::int64_t year) const { return year >= first && year <= last; }
};

class CalendarOccasions {
public:
    // The years whose data files "occasions-<year>.json" are read.
    static constexpr YearRange verifiedIranianYears{1405, 1406};

    // Reads the data files of TirakResources::bundle().
    CalendarOccasions();
    // Reads the data files of the given bundle. A missing, unreadable or
    // malformed file, or one whose "year" is not the year of its name, leaves
    // that year without Iranian entries.
    explicit CalendarOccasions(const ResourceBundle& bundle);

    // Built on first use and kept for the life of the process.
    static const CalendarOccasions& shared();

    // The Iranian entries of the day, then the international ones.
    std::vector<Occasion> on(const CivilDay& day) const;

    // The Iranian entries of each day, in display order.
    std::unordered_map<CivilDay, std::vector<Occasion>> annual;
};

} // namespace tirak
