#pragma once

// Which Iranian occasions of the yearly data are shown, and under which
// titles: the data's formal title maps to a shorter Persian title and an
// English one. Holidays the table does not know are shown all the same.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tirak {

struct CuratedOccasion {
    std::string_view sourceTitle; // as the official calendar writes it
    std::string_view persianTitle;
    std::string_view englishTitle;
};

struct OccasionTitles {
    std::string persian;
    std::string english;

    friend bool operator==(const OccasionTitles&, const OccasionTitles&) = default;
};

struct IranianOccasionSelection {
    // The curated titles of a source title. Canonically equivalent texts
    // match; every other character, zero-width non-joiners included, must.
    static std::optional<OccasionTitles> selected(std::string_view title);

    static std::span<const CuratedOccasion> table();
};

} // namespace tirak
