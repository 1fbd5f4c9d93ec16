/*
 * Decodes two Tehran market archives, a comma-separated board and a JSON document of indices, into
 * quotes keyed by instrument id. Both match rows to listings() by exchange code, ignore codes
 * outside it, and drop values that are not positive and times too far ahead of now. They differ in
 * strictness: the board decoder skips a bad row and keeps the rest, while one malformed record
 * empties the whole index result. Board text must pass isValidUTF8 before nonEmptyLines, which
 * relies on it.
 */
#include "TirakCore/listed/TehranArchive.h"

#include "TirakCore/listed/IranListedMarkets.h"
#include "TirakCore/listed/StrictJsonFields.h"
#include "TirakCore/rates/MarketTime.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tirak::IranListedMarkets {

namespace {

// A Tehran quote dated further ahead than this is a clock or data fault.
constexpr auto futureTolerance = std::chrono::seconds(60);

// Reads one character at a time: the lead byte gives the length, the following bytes add six bits
// each, and the finished code point is then checked. Empty text is valid.
bool isValidUTF8(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        std::uint32_t point = 0;
        if ((c & 0xE0) == 0xC0) length = 2, point = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) length = 3, point = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) length = 4, point = c & 0x07;
        else return false;
        // Without this check a character cut off at the end of the text would make the loop below
        // read past it.
        if (i + static_cast<std::size_t>(length) > n) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            // For the bytes D8 A7, the lead byte leaves 0x18, shifted to 0x600, and the second
            // adds 0x27, giving 0x627.
            point = (point << 6) | (next & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. It refuses overlong
        // forms: C0 80 decodes to 0, which is below 0x80.
        static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// Lines split at every Unicode line break (LF, CR, CR LF, VT, FF, NEL, LS,
// PS), empty lines dropped. The text is valid UTF-8, so the multi-byte
// breaks cannot be tails of other characters.
std::vector<std::string_view> nonEmptyLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The start moves on even when the piece is empty. That is why CR LF needs no case of its own:
    // CR ends the line, and LF then cuts an empty piece that is dropped.
    const auto cut = [&](std::size_t end, std::size_t breakLength) {
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + breakLength;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            cut(i, 1);
            ++i;
        } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\x85') {
            cut(i, 2);
            i += 2;
        } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80'
                   && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            cut(i, 3);
            i += 3;
        } else {
            ++i;
        }
    }
    // The last line need not end with a break. The lines are views into the caller's text and last
    // only as long as it does.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string_view> splitOnCommas(std::string_view line)
{
    std::vector<std::string_view> names;
    std::size_t start = 0;
    for (;;) {
        const auto comma = line.find(',', start);
        // Text without a comma gives one name, so the result is never empty and the caller may use
        // front().
        names.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return names;
}

// The first `count` fields of a row: commas separate, a double quote turns
// quoting on and off and is dropped; a final field without a trailing comma
// counts only when it is the last one wanted. Fewer fields give none.
std::optional<std::vector<std::string>> leadingFields(std::string_view line, std::size_t count)
{
    std::vector<std::string> fields;
    fields.reserve(count);
    std::string field;
    // While this is set, commas belong to the field. Asked for two fields, the row a,"b,c",d gives
    // a and b,c and stops before d.
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.push_back(std::move(field));
            // A moved-from string has unspecified contents, so it is cleared before the next
            // field.
            field.clear();
            if (fields.size() == count) return fields;
        } else {
            field.push_back(c);
        }
    }
    if (fields.size() + 1 == count) {
        fields.push_back(std::move(field));
        return fields;
    }
    return std::nullopt;
}

// The archive's times are internet date-times without fractional seconds.
std::optional<Date> archiveTime(std::string_view text)
{
    if (text.find('.') != std::string_view::npos) return std::nullopt;
    return marketISO8601Date(text);
}

// The pointer leads into the static catalogue and stays valid; an unknown code gives null.
const Listing* listingWithCode(std::string_view code)
{
    for (const Listing& listing : listings())
        if (listing.code == code) return &listing;
    return nullptr;
}

} // namespace

ListedQuotes decodeBoardArchive(std::string_view data, Date now)
{
    // One bad byte anywhere rejects the whole archive, not just its row.
    if (!isValidUTF8(data)) return {};
    const auto lines = nonEmptyLines(data);
    if (lines.empty()) return {};

    // Empty header names still hold their column's place.
    const auto header = splitOnCommas(lines.front());
    // The code has to be the first column, because the rows below take it as the text before their
    // first comma.
    if (header.front() != "insCode") return {};
    const auto position = [&](std::string_view name) -> std::optional<std::size_t> {
        const auto found = std::find(header.begin(), header.end(), name);
        if (found == header.end()) return std::nullopt;
        return static_cast<std::size_t>(found - header.begin());
    };
    // Columns are found by header name, for last trade price, its time and its percent change, so
    // their order may vary.
    const auto priceColumn = position("آخرین معامله");
    const auto timeColumn = position("زمان آخرین معامله");
    const auto changeColumn = position("درصد تغییر آخرین");
    if (!priceColumn || !timeColumn || !changeColumn) return {};
    // Rows are split only as far as the rightmost column needed. With columns at 3, 7 and 5 this
    // is 7, so eight fields are read and anything after them is ignored.
    const std::size_t last = std::max({*priceColumn, *timeColumn, *changeColumn});

    // Keys and values point into listings(), which outlives this map.
    std::unordered_map<std::string_view, const std::string*> ids;
    for (const Listing& listing : listings()) ids.emplace(listing.code, &listing.item.id);

    ListedQuotes quotes;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const std::string_view line = lines[l];
        const auto comma = line.find(',');
        if (comma == std::string_view::npos) continue;
        // The code is taken raw: a quoted code is no catalogue code.
        const auto id = ids.find(line.substr(0, comma));
        if (id == ids.end()) continue;
        const auto fields = leadingFields(line, last + 1);
        if (!fields) continue;

        const auto price = Decimal::parse((*fields)[*priceColumn]);
        if (!price || *price <= Decimal(0)) continue;
        const auto time = archiveTime((*fields)[*timeColumn]);
        if (!time || *time > now + futureTolerance) continue;
        // A change that does not parse stays empty and does not cost the row its quote.
        const auto change = Decimal::parse((*fields)[*changeColumn]);

        // Board prices are in rials and ten rials make one toman, so 12340 becomes 1234. A later
        // row with the same code replaces the earlier one.
        quotes.insert_or_assign(*id->second, ListedQuote{*price / Decimal(10), *time, change, false, false, false});
    }
    return quotes;
}

ListedQuotes decodeIndexArchive(std::string_view data, Date now)
{
    struct Board {
        std::string name;
        std::optional<std::string> time;
    };
    struct Index {
        std::string board;
        std::string insCode;
        Decimal value;
        std::optional<Decimal> percent;
        std::optional<std::string> time;
    };

    const auto root = parseJson(data);
    if (!root) return {};
    // The arrays taken from here point into root, which must outlive the loops below.
    StrictJsonFields top(&*root);
    const Json* boardArray = top.array("بازارها");
    const Json* indexArray = top.array("شاخص\u200cها");
    // Both pointers are non-null once this passes, so they can be dereferenced. The same check
    // guards the required fields of each record below.
    if (!top.ok()) return {};

    std::vector<Board> boards;
    for (const Json& element : *boardArray) {
        StrictJsonFields fields(&element);
        auto name = fields.string("بازار");
        auto time = fields.string("زمان", false);
        if (!fields.ok()) return {};
        boards.push_back({std::move(*name), std::move(time)});
    }
    std::vector<Index> indices;
    for (const Json& element : *indexArray) {
        StrictJsonFields fields(&element);
        auto insCode = fields.string("insCode");
        auto board = fields.string("بازار");
        auto value = fields.number("مقدار");
        auto percent = fields.number("درصد تغییر", false);
        auto time = fields.string("زمان", false);
        // Records are checked before their codes are looked up, so a malformed index outside the
        // catalogue also empties the result.
        if (!fields.ok()) return {};
        indices.push_back({std::move(*board), std::move(*insCode), *value, percent, std::move(time)});
    }

    ListedQuotes quotes;
    for (const Index& index : indices) {
        const Listing* listing = listingWithCode(index.insCode);
        // A share's code is in the catalogue too, but it is refused here.
        if (!listing || listing->item.group != ListedGroup::iranIndex) continue;

        std::optional<std::string> timeText = index.time;
        const bool fromBoard = !timeText;
        // An index without a time borrows that of the first board with its name, and the quote
        // records this. An index whose own time cannot be read is dropped and does not fall back
        // to the board.
        if (fromBoard) {
            const auto board = std::find_if(boards.begin(), boards.end(),
                                            [&](const Board& b) { return b.name == index.board; });
            if (board == boards.end() || !board->time) continue;
            timeText = board->time;
        }
        const auto time = archiveTime(*timeText);
        if (!time || *time > now + futureTolerance) continue;
        if (index.value <= Decimal(0)) continue;

        // Index values are points and are stored as they come, without the division by ten used
        // for board prices.
        quotes.insert_or_assign(listing->item.id, ListedQuote{index.value, *time, index.percent, fromBoard, false, false});
    }
    return quotes;
}

} // namespace tirak::IranListedMarkets
