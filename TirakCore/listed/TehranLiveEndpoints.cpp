/*
 * Asks the exchange's live service for index values and single trades and turns its JSON into
 * quotes. A request goes through receive, which pairs the body with its time of arrival; a decoder
 * then checks the fields and has tradeDate turn the numeric date and time into an instant,
 * refusing those that lie ahead of that arrival. For a board of indices, the values and the market
 * day are fetched together, and an index still without a quote gets a second attempt through its
 * daily history. Failures come back as empty results, so one bad answer does not cost the caller
 * its other quotes.
 */
#include "TirakCore/listed/TehranLiveEndpoints.h"

#include "TirakCore/listed/StrictJsonFields.h"
#include "TirakCore/platform/Concurrency.h"
#include "TirakCore/rates/MarketTime.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace tirak::IranListedMarkets {

namespace {

// Allows for a small difference between the two clocks: at 12:00:00 a trade stamped 12:01:00 is
// accepted and one stamped 12:01:01 is refused.
constexpr auto futureTolerance = std::chrono::seconds(60);

std::optional<std::string> readLive(const FeedClient& client, const std::string& path)
{
    const auto url = client.liveURL(path);
    if (!url) return std::nullopt;
    return client.read(*url, FeedClient::requestTimeout);
}

struct Received {
    std::optional<std::string> data;
    Date at{};
};

// The time is taken after the read, so the seconds spent waiting for the answer cannot make a
// fresh trade look as if it lay in the future. On failure the time is only a default, so callers
// must test the data first.
Received receive(const FeedClient& client, const std::string& path) noexcept
{
    try {
        Received received;
        received.data = readLive(client, path);
        received.at = client.now();
        return received;
    } catch (...) {
        return {};
    }
}

// UDate counts milliseconds since the Unix epoch as a double; the whole milliseconds are widened
// to microseconds, so 1500 becomes 1500000.
Date fromUDate(UDate milliseconds)
{
    return Date(std::chrono::microseconds(static_cast<std::int64_t>(milliseconds) * 1000));
}

} // namespace

std::optional<Date> tradeDate(std::int64_t date, std::int64_t time, Date now)
{
    // These bounds also make the narrowing casts below lossless and keep the hour at 23 or less.
    // They let 126000 through, which the minute check then refuses because its minute is 60.
    if (date < 20000101 || date > 21001231 || time < 0 || time >= 235960) return std::nullopt;
    // The time is a plain number, so a leading zero is lost: 93005 gives hour 9, minute 30 and
    // second 5.
    const auto minute = static_cast<std::int32_t>(time / 100 % 100);
    const auto second = static_cast<std::int32_t>(time % 100);
    if (minute > 59 || second > 59) return std::nullopt;
    const auto year = static_cast<std::int32_t>(date / 10000);
    const auto month = static_cast<std::int32_t>(date / 100 % 100);
    const auto day = static_cast<std::int32_t>(date % 100);
    const auto hour = static_cast<std::int32_t>(time / 10000);

    // A strict calendar refuses month 13 or 30 February. It checks in UTC,
    // which skips no wall-clock hour; Tehran's old daylight-saving gaps are then
    // resolved forward by the lenient calendar, as the exchange's clock would.
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar check(*icu::TimeZone::getGMT(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return std::nullopt;
    check.setLenient(false);
    check.clear();
    check.set(year, month - 1, day, hour, minute, second);
    // Setting the fields only stores them; it is this call that validates them and reports an
    // impossible date through the status. The instant it returns is not used.
    check.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;

    icu::GregorianCalendar calendar(tehran(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) return std::nullopt;
    // Clearing drops the current time the calendar was built with, which would otherwise leave its
    // milliseconds in the result. Months count from zero in ICU, so March is passed as 2.
    calendar.clear();
    calendar.set(year, month - 1, day, hour, minute, second);
    const UDate instant = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    const Date result = fromUDate(instant);
    if (result > now + futureTolerance) return std::nullopt;
    return result;
}

std::optional<ListedQuote> decodeTrade(std::string_view data, Date now)
{
    const auto root = parseJson(data);
    if (!root) return std::nullopt;
    StrictJsonFields envelope(&*root);
    const Json* info = envelope.object("closingPriceInfo");
    if (!envelope.ok()) return std::nullopt;
    StrictJsonFields trade(info);
    const auto dEven = trade.integer("dEven", false);
    const auto finalLastDate = trade.integer("finalLastDate", false);
    const auto hEven = trade.integer("hEven", false);
    const auto lastHEven = trade.integer("lastHEven", false);
    const auto price = trade.number("pDrCotVal", false);
    const auto priceYesterday = trade.number("priceYesterday", false);
    const auto trades = trade.number("zTotTran", false);
    if (!trade.ok()) return std::nullopt;

    if (!price || *price <= Decimal(0)) return std::nullopt;
    // The date and time of the last trade are preferred, and each falls back on its own to the
    // general field when it is absent or zero. The two may therefore come from different pairs of
    // fields.
    const auto date = finalLastDate && *finalLastDate > 0 ? finalLastDate : dEven;
    const auto time = lastHEven && *lastHEven > 0 ? lastHEven : hEven;
    if (!date || !time) return std::nullopt;
    const auto asOf = tradeDate(*date, *time, now);
    if (!asOf) return std::nullopt;

    // A change against yesterday's close means something only for a trade made today.
    std::optional<Decimal> change;
    // With a price of 11000 against 10000 yesterday the change is 10 percent. If the last trade is
    // dated 20240313 while dEven is 20240316, the quote is still returned but carries no change.
    // The test for a positive close also keeps the division from dividing by zero.
    if (priceYesterday && *priceYesterday > Decimal(0) && trades.value_or(Decimal(0)) > Decimal(0) && dEven
        && *date == *dEven)
        change = (*price - *priceYesterday) / *priceYesterday * Decimal(100);

    // Ten rial make one toman, so 11000 is stored as 1100. The change is a ratio and needs no
    // conversion.
    return ListedQuote{*price / Decimal(10), *asOf, change, false, false, false};
}

ListedQuotes decodeIndices(std::string_view data, std::optional<std::int64_t> marketDate, Date now)
{
    struct Reading {
        std::string insCode;
        Decimal value;
        std::optional<Decimal> change;
        std::int64_t dEven;
        std::int64_t hEven;
    };
    const auto root = parseJson(data);
    if (!root) return {};
    StrictJsonFields envelope(&*root);
    const Json* array = envelope.array("indexB1");
    if (!envelope.ok()) return {};
    std::vector<Reading> readings;
    for (const Json& element : *array) {
        StrictJsonFields fields(&element);
        auto insCode = fields.string("insCode");
        const auto value = fields.number("xDrNivJIdx004");
        const auto change = fields.number("xVarIdxJRfV", false);
        const auto dEven = fields.integer("dEven");
        const auto hEven = fields.integer("hEven");
        // One malformed entry voids the whole answer, even if it belongs to an index the catalogue
        // does not hold. That is why all entries are read before the first quote is made. Passing
        // this check is also what allows the required fields to be dereferenced below.
        if (!fields.ok()) return {};
        readings.push_back({std::move(*insCode), *value, change, *dEven, *hEven});
    }

    ListedQuotes quotes;
    for (const Reading& reading : readings) {
        const auto listing = std::find_if(listings().begin(), listings().end(),
                                          [&](const Listing& l) { return l.code == reading.insCode; });
        // From here on an unsuitable entry is merely skipped, and the others still count.
        if (listing == listings().end() || listing->item.group != ListedGroup::iranIndex) continue;
        if (reading.value <= Decimal(0)) continue;
        // A reading dated 0 belongs to the board's current market day.
        const auto date = reading.dEven != 0 ? std::optional(reading.dEven) : marketDate;
        if (!date) continue;
        const auto asOf = tradeDate(*date, reading.hEven, now);
        if (!asOf) continue;
        // If a code appears twice, the last usable reading stands. Index values are points, so
        // they are not divided by ten as trade prices are.
        quotes.insert_or_assign(listing->item.id, ListedQuote{reading.value, *asOf, reading.change, false, false, false});
    }
    return quotes;
}

std::optional<std::int64_t> decodeMarketDate(std::string_view data)
{
    const auto root = parseJson(data);
    if (!root) return std::nullopt;
    StrictJsonFields envelope(&*root);
    const Json* overview = envelope.object("marketOverview");
    if (!envelope.ok()) return std::nullopt;
    StrictJsonFields fields(overview);
    // The number is passed on without a range check; tradeDate refuses it later if it is no real
    // date.
    const auto date = fields.integer("marketActivityDEven", false);
    if (!fields.ok()) return std::nullopt;
    return date;
}

std::optional<ListedQuote> decodeIndexHistory(std::string_view data, Date now)
{
    struct Day {
        std::int64_t date;
        Decimal close;
    };
    const auto root = parseJson(data);
    if (!root) return std::nullopt;
    StrictJsonFields envelope(&*root);
    const Json* array = envelope.array("indexB2");
    if (!envelope.ok()) return std::nullopt;
    std::vector<Day> days;
    for (const Json& element : *array) {
        StrictJsonFields fields(&element);
        const auto date = fields.integer("dEven");
        const auto close = fields.number("xNivInuClMresIbs");
        if (!fields.ok()) return std::nullopt;
        // Days without a positive close are dropped here, so the division for the change below
        // cannot meet a zero.
        if (*close > Decimal(0)) days.push_back({*date, *close});
    }
    // Newest day first, whatever order the answer came in. The sort is stable, so of two entries
    // for the same day the one listed first is used.
    std::stable_sort(days.begin(), days.end(), [](const Day& a, const Day& b) { return a.date > b.date; });
    if (days.empty()) return std::nullopt;
    const Day& latest = days.front();
    // Time 0 places the close at midnight in Tehran. If the newest day is refused as lying in the
    // future, the result is none; older days are not tried.
    const auto asOf = tradeDate(latest.date, 0, now);
    if (!asOf) return std::nullopt;

    std::optional<Decimal> change;
    // Looks for a strictly earlier date, so a repeated entry for the latest day is not taken as
    // the previous close. Closes of 2000 and then 1600 the day before give a change of 25 percent.
    const auto previous = std::find_if(days.begin(), days.end(), [&](const Day& d) { return d.date < latest.date; });
    if (previous != days.end()) change = (latest.close - previous->close) / previous->close * Decimal(100);
    return ListedQuote{latest.close, *asOf, change, false, false, true};
}

int indexBoard(const Listing& listing)
{
    // Shares and funds also yield 1, so callers test for the index group before they rely on this.
    return listing.item.id == "IR-IFX" ? 2 : 1;
}

ListedQuotes indices(int board, const FeedClient& client)
{
    const std::string number = std::to_string(board);
    auto [values, overview] = runBoth([&] { return receive(client, "Index/GetIndexB1LastAll/All/" + number); },
                                      [&] { return receive(client, "MarketData/GetMarketOverview/" + number); });
    // Losing the overview costs only the readings dated 0, which then have no day and are skipped;
    // dated readings are unaffected.
    const auto marketDate = overview.data ? decodeMarketDate(*overview.data) : std::nullopt;
    ListedQuotes quotes = values.data ? decodeIndices(*values.data, marketDate, values.at) : ListedQuotes{};

    std::vector<const Listing*> missing;
    for (const Listing& listing : listings())
        if (listing.item.group == ListedGroup::iranIndex && indexBoard(listing) == board
            && !quotes.contains(listing.item.id))
            missing.push_back(&listing);
    if (missing.empty()) return quotes;

    std::vector<std::function<std::optional<ListedQuote>(std::stop_token)>> fallbacks;
    for (const Listing* listing : missing)
        fallbacks.emplace_back([&client, listing](std::stop_token) noexcept -> std::optional<ListedQuote> {
            try {
                const Received history = receive(client, "Index/GetIndexB2History/" + listing->code);
                return history.data ? decodeIndexHistory(*history.data, history.at) : std::nullopt;
            } catch (...) {
                return std::nullopt;
            }
        });
    // Results are matched to the missing listings by position, so both vectors must keep the same
    // order. In the test below, the outer optional tells whether the child delivered a result and
    // the inner one whether that result holds a quote.
    const auto results = runBounded(fallbacks, fallbacks.size(), client.stopToken());
    for (std::size_t i = 0; i < missing.size(); ++i)
        if (results[i] && *results[i]) quotes.insert_or_assign(missing[i]->item.id, **results[i]);
    return quotes;
}

ListedQuotes closingPrice(const Listing& listing, const FeedClient& client)
{
    const Received trade = receive(client, "ClosingPrice/GetClosingPriceInfo/" + listing.code);
    // There is no second source for a single trade. An empty map leaves the caller's archived
    // quote, if it has one, in place.
    if (!trade.data) return {};
    const auto quote = decodeTrade(*trade.data, trade.at);
    if (!quote) return {};
    return ListedQuotes{{listing.item.id, *quote}};
}

} // namespace tirak::IranListedMarkets
