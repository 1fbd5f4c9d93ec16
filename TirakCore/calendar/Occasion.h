#pragma once

// One entry of a day's occasions: an Iranian holiday or occasion read from the
// yearly data, or an international observance.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tirak {

struct Occasion {
    // "ir-<year>-<row>" for Iranian entries, "<key>-<Gregorian year>" for international ones.
    std::string id;
    std::string persianTitle;
    std::optional<std::string> englishTitle;
    bool isPublicHoliday = false;
    bool isInternational = false;
    bool isProvisional = false;
    std::string sourceURL; // the page that documents the entry

    // The English title falls back to the Persian one.
    const std::string& title(bool persian) const
    {
        return persian || !englishTitle ? persianTitle : *englishTitle;
    }

    friend bool operator==(const Occasion&, const Occasion&) = default;
};

} // namespace tirak

template <>
struct std::hash<tirak::Occasion> {
    std::size_t operator()(const tirak::Occasion& occasion) const noexcept
    {
        std::size_t seed = 0;
        const auto feed = [&seed](std::size_t value) {
            seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        };
        const std::hash<std::string> text;
        feed(text(occasion.id));
        feed(text(occasion.persianTitle));
        feed(occasion.englishTitle.has_value());
        if (occasion.englishTitle)
            feed(text(*occasion.englishTitle));
        feed(occasion.isPublicHoliday);
        feed(occasion.isInternational);
        feed(occasion.isProvisional);
        feed(text(occasion.sourceURL));
        return seed;
    }
};
