#pragma once

// The NerkhAra rate site's archive of one Solar Hijri year: daily average
// prices as a table of columns (the site's slug and unit of an instrument)
// and one row of cells per day, at "data/days-<year>.json" under the site's
// root. Readers download and decode the file themselves; this only reads it.
//
// Where rows share a date, or columns share a slug, the first in file order
// wins, for every reader alike.

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Decimal.h"
#include "TirakCore/portfolio/PortfolioDay.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

struct MarketYearArchive {
    struct Column {
        std::string slug; // "dollar", "tala-18-ayar"
        std::string unit; // "IRT", "USDT", "USD", or the site's own label

        bool operator==(const Column&) const = default;
    };

    struct Cell {
        std::optional<Decimal> value; // only a number above 0; anything else is no price

        bool operator==(const Cell&) const = default;
    };

    struct Row {
        std::string date; // Gregorian "yyyy-mm-dd"; the member's key in the file is not kept
        std::vector<Cell> cells;

        bool operator==(const Row&) const = default;
    };

    // A slug of the site and what it names: an instrument id and the unit of its prices.
    struct Symbol {
        std::string_view slug;
        std::string_view item; // a MarketInstrument id
        std::string_view unit; // "IRT" (toman), "USDT" or "USD"

        bool operator==(const Symbol&) const = default;
    };

    // One priced cell of a row, paired with its instrument.
    struct Price {
        const Symbol* symbol = nullptr;
        Decimal value;

        bool operator==(const Price&) const = default;
    };

    // Whether a column's unit is acceptable for a symbol's unit; each reader has its own rule.
    using UnitRule = std::function<bool(std::string_view columnUnit, std::string_view symbolUnit)>;

    std::int64_t year = 0;
    std::vector<Column> instruments;
    std::vector<Row> days; // in file order

    bool operator==(const MarketYearArchive&) const = default;

    // None unless the body is an object with an integer "year", "instruments"
    // (objects with string "slug" and "unit") and "days" (an object whose every
    // member is an array of a date string and an array of cells, further
    // elements ignored). Cells are lenient: a cell that is not a number above
    // 0 is a cell without a price and never fails the file.
    static std::optional<MarketYearArchive> decode(std::string_view body);

    // The 35 slugs the system knows, in their fixed order; each id stands in one row.
    static std::span<const Symbol> symbols();
    static const Symbol* symbol(std::string_view slug);

    // The rows whose date reads as a day and that hold one cell per column,
    // keyed by day; of such rows sharing a date the first in file order is
    // kept. Pointers into `days`.
    std::map<PortfolioDay, const Row*> rowsByDay() const;

    // The row's prices in column order, from the columns whose slug is known
    // and whose unit the rule accepts, one per instrument (the first such
    // column with a price). Empty unless the row has one cell per column.
    std::vector<Price> prices(const Row& row, const UnitRule& unitMatches) const;
};

// The instrument's page on the NerkhAra site: the site's root, "en/" in
// English, the page slug and "/". None for an instrument without a page, or
// while the configuration leaves the site's address ("nerkhAraSite") empty.
std::optional<std::string> nerkhAraPage(const MarketInstrument& item, bool persian);

} // namespace tirak
