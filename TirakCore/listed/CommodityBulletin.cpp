/*
 * Turns the bytes of a JSON rate file into quotes keyed by instrument id. A file without a
 * generation time and a stale flag gives an empty map; beyond that point an unusable row is
 * skipped and the others stay. Rows of both sections pass the same filter: a known symbol and
 * currency, a positive price and an acceptable time.
 */
#include "TirakCore/listed/CommodityBulletin.h"

#include "TirakCore/listed/WorldListedFeed.h"
#include "TirakCore/platform/Json.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tirak::WorldListedMarkets {

namespace {

struct BulletinRow {
    std::string_view symbol;
    std::string_view currency;
    std::string_view id;
};

// Symbol and currency must both match, so a SILVER999_G row priced in USD is skipped.
constexpr std::array<BulletinRow, 3> rowsRead = {{
    {"SILVER999_G", "IRT", "SILVER999"},
    {"OIL_BRENT", "USD", "BRENT"},
    {"XAG_OZ", "USD", "XAG"},
}};

// A row timed 30 seconds after now is still accepted, one at 31 seconds is dropped.
constexpr auto futureTolerance = std::chrono::seconds(30);

} // namespace

ListedQuotes commodityBulletin(std::string_view bytes, Date now)
{
    const auto root = parseJson(bytes);
    if (!root || !root->is_object()) return {};
    const auto generated = stringValue(member(*root, "generated_utc"));
    const auto fileStale = boolValue(member(*root, "stale"));
    if (!generated || !fileStale) return {};

    // The pointers lead into root, which must stay alive and unchanged until the quotes are built.
    std::vector<const Json*> rows;
    for (const char* section : {"gold", "energy"}) {
        const Json* list = member(*root, section);
        if (!list || !list->is_array()) continue;
        for (const Json& row : *list)
            if (row.is_object()) rows.push_back(&row);
    }

    ListedQuotes quotes;
    for (const Json* row : rows) {
        const auto symbol = stringValue(member(*row, "symbol"));
        const auto currency = stringValue(member(*row, "vs"));
        const auto price = decimal(member(*row, "price"));
        if (!symbol || !currency || !price || *price <= Decimal(0)) continue;
        const auto read = std::find_if(rowsRead.begin(), rowsRead.end(), [&](const BulletinRow& r) {
            return r.symbol == *symbol && r.currency == *currency;
        });
        if (read == rowsRead.end()) continue;

        // A row without its own time carries the file's generation time.
        const auto rowTime = stringValue(member(*row, "timestamp_utc"));
        const auto asOf = timestamp(rowTime ? *rowTime : *generated);
        if (!asOf || *asOf > now + futureTolerance) continue;

        // A stale file marks each of its quotes as delayed; a row's own flag can add the mark but
        // not remove it.
        const bool delayed = *fileStale || boolValue(member(*row, "stale")).value_or(false);
        // A later row for the same id replaces the earlier one, and "energy" is read after "gold".
        // A quote without a change is kept.
        quotes.insert_or_assign(std::string(read->id), ListedQuote{*price, *asOf, decimal(member(*row, "change_pct")),
                                                                   !rowTime, delayed, false});
    }
    return quotes;
}

} // namespace tirak::WorldListedMarkets
