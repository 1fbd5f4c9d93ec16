/*
 * Decodes one year's price table and answers which row belongs to a day and which prices a row
 * holds. Decoding is strict about the structure but lets rows of the wrong width through, so both
 * lookups test the width themselves. A reader decodes the body, picks a row by day, and passes
 * that row back to the same archive, whose columns give the cells their meaning. The rows handed
 * out are pointers into the archive, so it must stay alive and unchanged while they are used. One
 * static symbol table serves both directions, slug to instrument for prices and instrument to slug
 * for page links.
 */
#include "TirakCore/portfolio/MarketYearArchive.h"

#include "TirakCore/platform/Configuration.h"
#include "TirakCore/platform/Json.h"

#include <algorithm>
#include <array>
#include <set>

namespace tirak {

namespace {

using Symbol = MarketYearArchive::Symbol;

// Prices carry pointers to these entries, which stay valid because the table is static. The unit
// is part of the meaning: tether is priced in toman, the other coins of the crypto group in USDT,
// and the ounces and Brent in dollars.
constexpr std::array<Symbol, 35> symbolTable{{
    {"dollar", "USD", "IRT"},
    {"euro", "EUR", "IRT"},
    {"dirham", "AED", "IRT"},
    {"lir-torkiye", "TRY", "IRT"},
    {"yuan-chin", "CNY", "IRT"},
    {"pound", "GBP", "IRT"},
    {"dollar-kanada", "CAD", "IRT"},
    {"dollar-australia", "AUD", "IRT"},
    {"franc-suis", "CHF", "IRT"},
    {"dinar-aragh", "IQD", "IRT"},
    {"riyal-arabestan", "SAR", "IRT"},
    {"rubl-rusie", "RUB", "IRT"},
    {"afghani", "AFN", "IRT"},
    {"deram-armanestan", "AMD", "IRT"},
    {"lari-gorjestan", "GEL", "IRT"},
    {"manat-azarbayjan", "AZN", "IRT"},
    {"riyal-oman", "OMR", "IRT"},
    {"riyal-qatar", "QAR", "IRT"},
    {"dinar-kuwait", "KWD", "IRT"},
    {"rupie-hend", "INR", "IRT"},
    {"tether", "USDT", "IRT"},
    {"bitcoin", "BTC", "USDT"},
    {"ethereum", "ETH", "USDT"},
    {"tron", "TRX", "USDT"},
    {"bnb", "BNB", "USDT"},
    {"solana", "SOL", "USDT"},
    {"ripple", "XRP", "USDT"},
    {"dogecoin", "DOGE", "USDT"},
    {"tala-18-ayar", "GOLD18K", "IRT"},
    {"sekke-emami", "EMAMI", "IRT"},
    {"nim-sekke", "HALFCOIN", "IRT"},
    {"rob-sekke", "QUARTERCOIN", "IRT"},
    {"ons-tala", "XAU", "USD"},
    {"ons-noghre", "XAG", "USD"},
    {"naft-brent", "BRENT", "USD"},
}};

// Listed ids whose page slug is not found through the archive's columns; the
// silver-per-gram rate sits on the site's data page.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> fixedPages{{
    {"XAG", "ons-noghre"},
    {"BRENT", "naft-brent"},
    {"SILVER999", "data"},
}};

std::optional<MarketYearArchive::Column> decodeColumn(const Json& value)
{
    auto slug = stringValue(member(value, "slug"));
    auto unit = stringValue(member(value, "unit"));
    if (!slug || !unit) return std::nullopt;
    return MarketYearArchive::Column{std::move(*slug), std::move(*unit)};
}

// A null, a text, a zero or a negative number gives an empty cell instead of a failure, so one bad
// price costs only itself.
MarketYearArchive::Cell decodeCell(const Json& value)
{
    const auto number = decimalValue(value);
    if (number && *number > Decimal(0)) return {number};
    return {};
}

std::optional<MarketYearArchive::Row> decodeRow(const Json& value)
{
    if (!value.is_array() || value.size() < 2) return std::nullopt;
    auto date = stringValue(value[0]);
    const Json& cells = value[1];
    if (!date || !cells.is_array()) return std::nullopt;
    MarketYearArchive::Row row{std::move(*date), {}};
    row.cells.reserve(cells.size());
    // Cells without a price are kept as well, since a cell finds its column by position alone;
    // dropping one would shift the later prices to the wrong instruments.
    for (const Json& cell : cells) row.cells.push_back(decodeCell(cell));
    return row;
}

} // namespace

std::optional<MarketYearArchive> MarketYearArchive::decode(std::string_view body)
{
    const auto root = parseJson(body);
    if (!root || !root->is_object()) return std::nullopt;
    const auto year = integerValue(member(*root, "year"));
    const Json* columns = member(*root, "instruments");
    const Json* days = member(*root, "days");
    if (!year || !columns || !columns->is_array() || !days || !days->is_object()) return std::nullopt;

    MarketYearArchive archive;
    archive.year = *year;
    archive.instruments.reserve(columns->size());
    for (const Json& value : *columns) {
        auto column = decodeColumn(value);
        // A single malformed column rejects the file, because skipping it would put the columns
        // out of step with the cells.
        if (!column) return std::nullopt;
        archive.instruments.push_back(std::move(*column));
    }
    // The ordered parse keeps the members in file order.
    archive.days.reserve(days->size());
    // The date comes from the row's own first element, so the member's key plays no part in later
    // lookups.
    for (const auto& [key, value] : days->items()) {
        auto row = decodeRow(value);
        if (!row) return std::nullopt;
        archive.days.push_back(std::move(*row));
    }
    return archive;
}

std::span<const Symbol> MarketYearArchive::symbols() { return symbolTable; }

// Exact, case-sensitive match; null for a slug outside the table.
const Symbol* MarketYearArchive::symbol(std::string_view slug)
{
    const auto found = std::find_if(symbolTable.begin(), symbolTable.end(),
                                    [&](const Symbol& entry) { return entry.slug == slug; });
    return found == symbolTable.end() ? nullptr : &*found;
}

std::map<PortfolioDay, const MarketYearArchive::Row*> MarketYearArchive::rowsByDay() const
{
    std::map<PortfolioDay, const Row*> result;
    for (const Row& row : days) {
        // A row of the wrong width is unusable; skipped here, it cannot hide a sound row of its date.
        if (row.cells.size() != instruments.size()) continue;
        // try_emplace leaves an existing entry alone, which is how the first row of a date wins. A
        // row whose date does not read as a day is left out.
        if (const auto day = PortfolioDay::fromISO(row.date)) result.try_emplace(*day, &row);
    }
    return result;
}

std::vector<MarketYearArchive::Price> MarketYearArchive::prices(const Row& row, const UnitRule& unitMatches) const
{
    std::vector<Price> result;
    // The loop indexes the cells by column position, so a shorter row would be read past its end.
    if (row.cells.size() != instruments.size()) return result;
    std::set<const Symbol*> seen;
    for (std::size_t position = 0; position < instruments.size(); ++position) {
        const Column& column = instruments[position];
        const Symbol* entry = symbol(column.slug);
        const auto& value = row.cells[position].value;
        if (!entry || !value || !unitMatches(column.unit, entry->unit)) continue;
        // An instrument is marked as seen only after its price and unit have passed. With two
        // "dollar" columns, the first empty and the second holding 60000, the result is 60000.
        if (seen.insert(entry).second) result.push_back({entry, *value});
    }
    return result;
}

// Looks for the slug first and the site's root second, and gives none if either is absent. For
// "USD" the path added to the root is "dollar/" in Persian and "en/dollar/" in English.
std::optional<std::string> nerkhAraPage(const MarketInstrument& item, bool persian)
{
    const std::string id = item.id();
    std::optional<std::string_view> slug;
    for (const auto& [fixedID, fixedSlug] : fixedPages)
        if (fixedID == id) slug = fixedSlug;
    // The symbol table is searched only when no fixed page matched; "SILVER999" stands only among
    // the fixed ones.
    if (!slug) {
        const auto found = std::find_if(symbolTable.begin(), symbolTable.end(),
                                        [&](const Symbol& entry) { return entry.item == id; });
        if (found != symbolTable.end()) slug = found->slug;
    }
    if (!slug) return std::nullopt;
    const auto root = Configuration::current().service("nerkhAraSite");
    if (!root) return std::nullopt;
    return joinURL(*root, std::string(persian ? "" : "en/") + std::string(*slug) + "/");
}

} // namespace tirak
