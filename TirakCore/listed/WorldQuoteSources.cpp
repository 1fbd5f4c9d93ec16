/*
 * Builds the request addresses of the world feed and turns each JSON answer into quotes keyed by
 * catalogue id. The board readers walk rows and skip a bad one without losing the rest, while the
 * two single-quote readers give either a whole quote or none. Index and share ids come from tables
 * derived from the catalogue, so requests and readers agree on what is followed. Nothing is kept
 * between calls except constant tables and a time zone, each built on first use.
 */
#include "TirakCore/listed/WorldQuoteSources.h"

#include "TirakCore/listed/StrictJsonFields.h"
#include "TirakCore/listed/WorldListedFeed.h"
#include "TirakCore/listed/WorldListedMarkets.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

namespace tirak::WorldListedMarkets {

namespace {

// World quotes dated further ahead than this are refused.
constexpr auto futureTolerance = std::chrono::seconds(30);

// Both optionals are tested before they are read, so a missing price or time refuses the quote.
// With `now` at 21:00:00, a quote stamped 21:00:30 passes and one stamped 21:00:31 does not. There
// is no lower limit: an old quote passes with its own time, and the merge decides between sources.
bool acceptable(const std::optional<Decimal>& value, const std::optional<Date>& asOf, Date now)
{
    return value && *value > Decimal(0) && asOf && *asOf <= now + futureTolerance;
}

// The result stays optional so that callers can compare it directly with a literal: an empty
// optional equals no string, so a field without text fails such a check without a separate test.
std::optional<std::string> text(const Json& object, std::string_view key)
{
    return stringValue(member(object, key));
}

// The pointer leads into the parsed tree, so the root must outlive it. A member of another type is
// treated like an absent one.
const Json* childObject(const Json& object, std::string_view key)
{
    const Json* child = member(object, key);
    return child && child->is_object() ? child : nullptr;
}

// A named zone rather than a fixed offset, because daylight saving moves it: 4:00 PM is 20:00 UTC
// in June and 21:00 UTC in January.
const icu::TimeZone& newYork()
{
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
    return *zone;
}

// Nasdaq's "Jun 5, 2025 4:00 PM" (New York time) or "Jun 5, 2025" (a UTC day).
std::optional<Date> nasdaqDate(std::string_view value, bool withTime)
{
    UErrorCode status = U_ZERO_ERROR;
    // The fixed English locale keeps month names and AM/PM readable whatever the locale of the
    // machine.
    icu::SimpleDateFormat format(icu::UnicodeString(withTime ? "MMM d, yyyy h:mm a" : "MMM d, yyyy"),
                                 icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return std::nullopt;
    format.setTimeZone(withTime ? newYork() : *icu::TimeZone::getGMT());
    // Lenient parsing would roll an impossible day such as "Jun 31, 2025" over into July instead
    // of refusing it.
    format.setLenient(false);
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(value.data(), static_cast<int32_t>(value.size())));
    icu::ParsePosition position(0);
    const UDate parsed = format.parse(unicode, position);
    // ICU stops quietly at the first character it can't use, so the whole text must have been
    // consumed; otherwise a date followed by other words would pass.
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) return std::nullopt;
    // ICU counts milliseconds since the epoch as a double; the factor 1000 turns them into
    // microseconds.
    return Date(std::chrono::microseconds(static_cast<std::int64_t>(parsed) * 1000));
}

// Both prefixes are lower case, as startsWithIgnoringCase requires, and end in a space so that
// removing one leaves the date or time at the front.
constexpr std::string_view closedAtPrefix = "closed at ";
constexpr std::string_view dataAsOfPrefix = "data as of ";

std::string lowerCased(std::string_view value)
{
    std::string lower(value);
    // Works byte by byte and keeps the length, so an offset found in the lowered copy also fits
    // the original. The unsigned char parameter matters because tolower is undefined for negative
    // values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

bool startsWithIgnoringCase(std::string_view value, std::string_view lowerPrefix)
{
    // The length test comes first, so a short value is refused; only the value is lowered, never
    // the prefix.
    return value.size() >= lowerPrefix.size() && lowerCased(value.substr(0, lowerPrefix.size())) == lowerPrefix;
}

// A stamp reduced to the form nasdaqDate reads; hasTime selects the pattern and zone there and
// later marks the quote as dated by day only.
struct NasdaqTradeTime {
    std::string text; // "Jun 5, 2025 4:00 PM" or "Jun 5, 2025"
    bool hasTime;
};

// The forms of "lastTradeTimestamp": "Jun 5, 2025 4:00 PM ET", "Closed at Jun 5, 2025 4:00 PM ET",
// "CLOSED AT 4:00 PM ET ON Nov 18, 2019", "DATA AS OF Jul 28, 2020" and "Jun 5, 2025".
std::optional<NasdaqTradeTime> nasdaqTradeTime(std::string_view stamp)
{
    constexpr std::string_view on = " on ";
    if (startsWithIgnoringCase(stamp, closedAtPrefix)) stamp.remove_prefix(closedAtPrefix.size());
    else if (startsWithIgnoringCase(stamp, dataAsOfPrefix)) stamp.remove_prefix(dataAsOfPrefix.size());

    std::string text(stamp);
    // A time before the day: "4:00 PM ET ON Nov 18, 2019".
    if (const auto split = lowerCased(text).find(on); split != std::string::npos) {
        // Traced with "CLOSED AT 4:00 PM ET ON Nov 18, 2019": the prefix is already gone, the
        // split leaves "4:00 PM ET" and "Nov 18, 2019", and the result is "Nov 18, 2019 4:00 PM".
        // Both views point into `stamp`, not into `text`, so assigning `text` below doesn't
        // disturb them.
        std::string_view time = stamp.substr(0, split);
        const std::string_view day = stamp.substr(split + on.size());
        // Without a colon the part before " on " is no clock time, so the stamp is refused.
        if (time.find(':') == std::string_view::npos) return std::nullopt;
        if (time.ends_with(" ET")) time.remove_suffix(3);
        text = std::string(day) + " " + std::string(time);
    }
    const bool hasTime = text.find(':') != std::string::npos;
    // The zone suffix is dropped only beside a time; a bare day followed by " ET" keeps it and
    // then fails in nasdaqDate.
    if (hasTime && text.ends_with(" ET")) text.resize(text.size() - 3);
    return NasdaqTradeTime{std::move(text), hasTime};
}

std::string_view trimmedDollars(std::string_view value)
{
    while (value.starts_with('$')) value.remove_prefix(1);
    while (value.ends_with('$')) value.remove_suffix(1);
    return value;
}

} // namespace

// The ids on the right must match the catalogue exactly, since stockIDs() treats every instrument
// not named here as a share.
const std::vector<std::pair<std::string, std::string>>& indexFeeds()
{
    static const std::vector<std::pair<std::string, std::string>> table = {
        {".SPX", "SPX"}, {".DJI", "DJI"},     {".IXIC", "IXIC"}, {".NDX", "NDX"},
        {".FTSE", "FTSE"}, {".GDAXI", "DAX"}, {".N225", "N225"}, {".HSI", "HSI"},
    };
    return table;
}

// Takes the catalogue minus the index ids: 20 instruments less 8 leave 12. An index added to the
// catalogue without a row in indexFeeds() would land here as a share.
const std::set<std::string, std::less<>>& stockIDs()
{
    static const std::set<std::string, std::less<>> ids = [] {
        std::set<std::string, std::less<>> result;
        for (const ListedInstrument& item : instruments()) {
            const bool isIndex = std::any_of(indexFeeds().begin(), indexFeeds().end(),
                                             [&](const auto& feed) { return feed.second == item.id; });
            if (!isIndex) result.insert(item.id);
        }
        return result;
    }();
    return ids;
}

// A new pair also needs its own branch in parseNasdaq, which refuses symbols it doesn't know.
const std::vector<std::pair<std::string, std::string>>& nasdaqSymbols()
{
    static const std::vector<std::pair<std::string, std::string>> table = {{"SPCX", "stocks"}, {"NDX", "index"}};
    return table;
}

std::optional<std::string> cnbcURL(const Configuration& configuration)
{
    const auto base = configuration.service("cnbc");
    if (!base) return std::nullopt;
    std::vector<std::string> symbols;
    for (const auto& [symbol, id] : indexFeeds()) symbols.push_back(symbol);
    symbols.insert(symbols.end(), stockIDs().begin(), stockIDs().end());
    // Sorting makes the address independent of table order. The dot sorts before letters, so the
    // indices lead: ".DJI%7C.FTSE" and so on, with "%7C" being the encoded "|" separator.
    std::sort(symbols.begin(), symbols.end());
    std::string joined;
    for (const std::string& symbol : symbols) joined += (joined.empty() ? "" : "%7C") + symbol;
    return joinURL(*base, "quote-html-webservice/restQuote/symbolType/symbol") + "?symbols=" + joined
           + "&requestMethod=quick&noform=1&partnerId=2&fund=1&output=json";
}

std::optional<std::string> runamaURL(const Configuration& configuration)
{
    const auto base = configuration.service("runama");
    if (!base) return std::nullopt;
    return joinURL(*base, "wp-json/runama-bazar-ui/v1/global-feed");
}

// Both arguments go into the address unescaped, so they must be plain tokens like those in
// nasdaqSymbols().
std::optional<std::string> nasdaqURL(const Configuration& configuration, std::string_view symbol,
                                     std::string_view assetClass)
{
    const auto base = configuration.service("nasdaq");
    if (!base) return std::nullopt;
    return joinURL(*base, "api/quote/" + std::string(symbol) + "/info") + "?assetclass=" + std::string(assetClass);
}

// The silver price is served by the service configured as "goldSpot"; the path selects the metal.
std::optional<std::string> silverSpotURL(const Configuration& configuration)
{
    const auto base = configuration.service("goldSpot");
    if (!base) return std::nullopt;
    return joinURL(*base, "price/XAG");
}

// A row needs a known symbol, the matching type and, for a share, US dollars: ".GDAXI" of type
// "INDEX" becomes "DAX". An answer of another shape gives an empty result.
ListedQuotes parseBoard(std::string_view bytes, Date now)
{
    const auto root = parseJson(bytes);
    if (!root) return {};
    const Json* result = childObject(*root, "FormattedQuoteResult");
    const Json* list = result ? member(*result, "FormattedQuote") : nullptr;
    if (!list || !list->is_array()) return {};

    ListedQuotes quotes;
    for (const Json& quote : *list) {
        if (!quote.is_object()) continue;
        const auto symbol = text(quote, "symbol");
        const auto code = int64Value(member(quote, "code"));
        const auto last = decimal(member(quote, "last"));
        const auto lastTime = text(quote, "last_time");
        const auto asOf = lastTime ? timestamp(*lastTime) : std::nullopt;
        // An absent code is unequal to 0 as well, so a row must state success explicitly.
        if (!symbol || code != 0 || !acceptable(last, asOf, now)) continue;

        const auto type = text(quote, "type");
        std::string id;
        const auto feed = std::find_if(indexFeeds().begin(), indexFeeds().end(),
                                       [&](const auto& entry) { return entry.first == *symbol; });
        if (feed != indexFeeds().end() && type == "INDEX") id = feed->second;
        else if (stockIDs().contains(*symbol) && type == "STOCK" && text(quote, "currencyCode") == "USD") id = *symbol;
        else continue;

        // Only a real-time flag of true, as a Boolean or as text, makes a live quote.
        const Json* realTime = member(quote, "realTime");
        const bool delayed = !(boolValue(realTime) == true || stringValue(realTime) == "true");
        // A repeated id overwrites the earlier row whatever their times. The change may be empty
        // without costing the quote, and a time of 10 characters, such as "2025-06-05", is a bare
        // day.
        quotes.insert_or_assign(id, ListedQuote{*last, *asOf, decimal(member(quote, "change_pct")), false, delayed,
                                                lastTime->size() == 10});
    }
    return quotes;
}

// This feed writes index symbols without the dot and calls the S&P 500 "GSPC", hence a table of
// its own. The two sections are read independently, so a missing one leaves the other's quotes
// intact.
ListedQuotes parseSecondaryBoard(std::string_view bytes, Date now)
{
    static const std::map<std::string, std::string, std::less<>> indexNames = {
        {"GSPC", "SPX"}, {"DJI", "DJI"},   {"IXIC", "IXIC"}, {"NDX", "NDX"},
        {"GDAXI", "DAX"}, {"FTSE", "FTSE"}, {"N225", "N225"}, {"HSI", "HSI"},
    };
    const auto root = parseJson(bytes);
    if (!root || !root->is_object() || text(*root, "status") != "ok") return {};

    ListedQuotes quotes;
    for (const auto& [sectionName, group] : {std::pair{"indices", "gindex"}, std::pair{"stocks", "global"}}) {
        const Json* section = childObject(*root, sectionName);
        const Json* rows = section ? member(*section, "rows") : nullptr;
        if (!rows || !rows->is_array()) continue;
        // Compared as text, since comparing the plain character pointers would test addresses.
        const bool isIndices = std::string_view(sectionName) == "indices";
        for (const Json& row : *rows) {
            if (!row.is_object() || text(row, "group") != group) continue;
            const auto symbol = text(row, "symbol");
            const auto price = decimal(member(row, "price"));
            const auto updated = text(row, "updated_at");
            const auto asOf = updated ? timestamp(*updated) : std::nullopt;
            if (!symbol || !acceptable(price, asOf, now)) continue;

            std::string id;
            if (isIndices) {
                const auto name = indexNames.find(*symbol);
                if (name == indexNames.end()) continue;
                id = name->second;
            } else {
                // The feed's hyphen is changed to the catalogue's dot before the lookup, or
                // "BRK-B" would not be found among the share ids.
                id = *symbol == "BRK-B" ? "BRK.B" : *symbol;
                if (text(row, "currency") != "USD" || !stockIDs().contains(id)) continue;
            }
            // The feed republishes quotes late: never a live price.
            quotes.insert_or_assign(id, ListedQuote{*price, *asOf, decimal(member(row, "change")), false, true, false});
        }
    }
    return quotes;
}

// Checks that the answer is for the expected symbol, picks the block holding the price that
// counts, then reads price, time and flags from that block. Failure at any of these steps gives
// none; only the percentage change may be absent.
std::optional<ListedQuote> parseNasdaq(std::string_view bytes, std::string_view expected, Date now)
{
    const auto root = parseJson(bytes);
    if (!root) return std::nullopt;
    const Json* data = childObject(*root, "data");
    if (!data || text(*data, "symbol") != expected) return std::nullopt;
    const Json* primary = childObject(*data, "primaryData");
    const auto status = text(*data, "marketStatus");
    if (!primary || !status) return std::nullopt;
    const auto assetClass = text(*data, "assetClass");

    // False for a null block or one without a stamp, so the optional secondary block can be passed
    // unchecked.
    const auto stampStarts = [](const Json* block, std::string_view prefix) {
        const auto stamp = block ? text(*block, "lastTradeTimestamp") : std::nullopt;
        return stamp && startsWithIgnoringCase(*stamp, prefix);
    };
    const auto closedAt = [&](const Json* block) { return stampStarts(block, closedAtPrefix); };
    const Json* block = nullptr;
    const bool isShare = expected == "SPCX";
    // The index takes the primary block whatever the market status says.
    if (expected == "NDX") {
        if (assetClass != "INDEX") return std::nullopt;
        block = primary;
    } else if (isShare) {
        if (assetClass != "STOCKS") return std::nullopt;
        // "Market Open", "Pre Market", "After Hours", "Market Closed", in any case.
        const std::string lower = lowerCased(*status);
        // For a share marked "After Hours" whose secondary stamp reads "Closed at Jun 5, 2025 4:00
        // PM ET", the secondary block is taken; without such a stamp there is no quote, so an
        // extended-hours price is not passed off as the close.
        const Json* secondary = childObject(*data, "secondaryData");
        // Out of hours the closing price stands in the secondary block, or in the primary once fully closed.
        if (lower.find("open") != std::string::npos) block = primary;
        else if (closedAt(secondary)) block = secondary;
        // A market closed for the day may date its last price instead: "DATA AS OF Jul 28, 2020".
        else if (lower.find("closed") != std::string::npos
                 && (closedAt(primary) || stampStarts(primary, dataAsOfPrefix)))
            block = primary;
        else return std::nullopt;
    } else {
        return std::nullopt;
    }

    const auto salePrice = text(*block, "lastSalePrice");
    // A share price must carry its dollar sign, which stands in for a currency check; an index
    // value comes without one.
    if (!salePrice || (isShare && !salePrice->starts_with('$'))) return std::nullopt;
    // decimal() reads a JSON value, so the stripped text is wrapped in one: "$1,234.50" is passed
    // on as "1,234.50".
    const Json priceText = std::string(trimmedDollars(*salePrice));
    const auto price = decimal(&priceText);
    if (!price || *price <= Decimal(0)) return std::nullopt;

    const auto stamp = text(*block, "lastTradeTimestamp");
    if (!stamp) return std::nullopt;
    const auto when = nasdaqTradeTime(*stamp);
    if (!when) return std::nullopt;
    const auto asOf = nasdaqDate(when->text, when->hasTime);
    // Together with the price test above, this applies the same limits as acceptable().
    if (!asOf || *asOf > now + futureTolerance) return std::nullopt;

    // The flag stands in the price block; older answers give it beside the blocks.
    const Json* realTimeFlag = member(*block, "isRealTime");
    if (!realTimeFlag || realTimeFlag->is_null()) realTimeFlag = member(*data, "isRealTime");
    const bool realTime = boolValue(realTimeFlag) == true;
    // Only a Boolean true makes the quote live; a text flag counts as delayed here, unlike on the
    // quote board.
    return ListedQuote{*price, *asOf, decimal(member(*block, "percentageChange")), false, !realTime, !when->hasTime};
}

std::optional<ListedQuote> parseSilverSpot(std::string_view bytes, Date now)
{
    const auto root = parseJson(bytes);
    if (!root) return std::nullopt;
    StrictJsonFields spot(&*root);
    const auto symbol = spot.string("symbol");
    const auto currency = spot.string("currency", false).value_or("USD"); // often left out: US dollars
    const auto price = spot.number("price");
    const auto updatedAt = spot.string("updatedAt");
    // The field check has to come before updatedAt is dereferenced below.
    if (!spot.ok() || symbol != "XAG" || currency != "USD") return std::nullopt;
    const auto asOf = timestamp(*updatedAt);
    if (!acceptable(price, asOf, now)) return std::nullopt;
    // This source gives no change, so that field stays empty.
    return ListedQuote{*price, *asOf, std::nullopt, false, false, false};
}

} // namespace tirak::WorldListedMarkets
