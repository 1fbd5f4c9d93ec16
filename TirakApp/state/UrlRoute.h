#pragma once

// Links of the "lomarin:" and "tirak:" schemes, which the widgets write and any
// other program may send, so each is read as untrusted text: ASCII only,
// bounded length, a date of exactly three digit runs. Reading a link never
// writes anything; the state only moves between pages.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/market/MarketInstrument.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tirak {

struct UrlRoute {
    enum class Kind { calendar, board, newTask, prices, date };

    Kind kind = Kind::calendar;
    std::optional<MarketInstrument> instrument; // prices: none clears the selection
    std::optional<CivilDay> day;                // date: none leaves the selection

    bool operator==(const UrlRoute&) const = default;
};

// Longer links are not read at all; longer paths read as having no last component.
inline constexpr std::size_t maximumURLLength = 2048;
inline constexpr std::size_t maximumPathLength = 256;

// The route of a link, or none when it is not one of ours: no scheme, another
// scheme, over-long, or holding spaces, controls or non-ASCII bytes. The
// scheme is compared without case, the host exactly; query and fragment are
// ignored.
std::optional<UrlRoute> routeForURL(std::string_view url);

// "2025-03-21": year, month and day as runs of ASCII digits joined by "-",
// exactly three, as a Gregorian date; none for anything else or a date that
// does not exist.
std::optional<CivilDay> dayFromDateComponent(std::string_view text);

} // namespace tirak
