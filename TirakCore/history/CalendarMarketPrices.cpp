/*
 * Finds the prices of a list of instruments on one day by trying sources in a fixed order. fetch()
 * drops duplicates and unsupported instruments, reads the yearly archive once, and then runs one
 * job for each instrument the archive did not price. Each job goes through a shared Lookup, which
 * reads the instrument's history file and, for the world ounce, falls back to live quotes and a
 * separate gold history. A download or decoding failure becomes an empty optional, so the next
 * source is tried and the other instruments are unaffected. The rest of the code turns a found
 * value into a number and a unit for display.
 */
#include "TirakCore/history/CalendarMarketPrices.h"

#include "TirakCore/history/TehranMarketDay.h"
#include "TirakCore/market/MarketFormat.h"
#include "TirakCore/platform/Concurrency.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/portfolio/GoldHistory.h"
#include "TirakCore/portfolio/PortfolioDay.h"
#include "TirakCore/rates/FiatSnapshot.h"
#include "TirakCore/rates/GoldSpotFeed.h"
#include "TirakCore/storage/SharedSpace.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <ostream>
#include <utility>

namespace tirak {

namespace {

using Value = CalendarMarketPrices::Value;
using HistoryID = CalendarMarketPrices::HistoryID;

// The item is matched exactly, case included, against MarketInstrument::id(). The id goes into the
// path of the history file, and the unit is both what that file must declare and what the returned
// price carries.
struct HistoryEntry {
    std::string_view item;
    std::string_view id;
    std::string_view unit;
};

constexpr std::array<HistoryEntry, 8> historyIDs{{
    {"GOLD18K", "gold-18k", "IRT"},
    {"EMAMI", "coin-emami", "IRT"},
    {"HALFCOIN", "coin-half", "IRT"},
    {"QUARTERCOIN", "coin-quarter", "IRT"},
    {"XAU", "xau", "USD"},
    {"XAG", "xag", "USD"},
    {"BRENT", "brent", "USD"},
    {"SILVER999", "silver-999", "IRT"},
}};

// How the site labels a unit in its files.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> unitAliases{{
    {"IRT", "toman"},
    {"USD", "US dollar"},
    {"USDT", "Tether (USDT)"},
}};

std::string lowerCased(std::string_view text)
{
    std::string result(text);
    // The character is taken as unsigned because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The site's history file of one instrument: {"id", "unit", "points": [[date, value], …]}.
struct HistoryFile {
    std::string id;
    std::string unit;
    // Dates stay as text in file order and are parsed during the search for a day, so an
    // unreadable date skips that point and does not reject the file.
    std::vector<std::pair<std::string, Decimal>> points;

    // Decoding is all or nothing: a single point that is not a pair of a string and a decimal
    // rejects the whole file, and the caller moves on to its next source.
    static std::optional<HistoryFile> decode(std::string_view body)
    {
        const auto root = parseJson(body);
        if (!root || !root->is_object()) return std::nullopt;
        auto id = stringValue(member(*root, "id"));
        auto unit = stringValue(member(*root, "unit"));
        const Json* points = member(*root, "points");
        if (!id || !unit || !points || !points->is_array()) return std::nullopt;
        HistoryFile file{std::move(*id), std::move(*unit), {}};
        file.points.reserve(points->size());
        for (const Json& point : *points) {
            if (!point.is_array() || point.size() != 2) return std::nullopt;
            auto date = stringValue(point[0]);
            const auto value = decimalValue(point[1]);
            if (!date || !value) return std::nullopt;
            file.points.emplace_back(std::move(*date), *value);
        }
        return file;
    }
};

// Serves one fetch() call and is shared by its concurrent jobs, which is why its methods are const
// and keep no results. The options are held by reference, so they must outlive it, and their clock
// must be set because ounce() uses it without a check.
class Lookup {
public:
    Lookup(const CalendarMarketPrices::Options& options, std::stop_token stop)
        : options_(options)
        , session_(options.session ? options.session : HttpClient::shared())
        , hosts_(options.hosts ? *options.hosts : CalendarMarketPrices::Hosts::fromConfiguration())
        , stop_(std::move(stop))
    {
    }

    // One attempt; only a 200 answer has a body worth reading.
    std::optional<std::string> read(const std::optional<std::string>& host, std::string_view path) const
    {
        if (!host) return std::nullopt;
        HttpRequest request;
        request.url = joinURL(*host, path);
        request.timeout = options_.timeout;
        request.maxBodySize = options_.maxBodySize;
        request.cancellation = stop_;
        HttpResult result = session_->perform(request);
        if (!result || result->status != 200) return std::nullopt;
        // Moving the result lets the body be taken over; without it a download of up to
        // maxBodySize would be copied.
        return std::move(result).value().body;
    }

    std::optional<MarketYearArchive> archive(std::int64_t year) const
    {
        const auto body = read(hosts_.rateSite, "data/days-" + std::to_string(year) + ".json");
        return body ? MarketYearArchive::decode(*body) : std::nullopt;
    }

    // Uses the history file only if it declares the requested id and a matching unit. The returned
    // value carries the expected unit, so a file labelled "toman" still yields "IRT". A failed
    // download, a mismatch, a missing day or a price of 0 all lead to the ounce fallback below,
    // which is open to the world ounce alone.
    std::optional<Value> price(const MarketInstrument& item, const HistoryID& history, const CivilDay& day,
                               std::int64_t dayNumber) const
    {
        if (const auto body = read(hosts_.rateSite, "api/v1/history/" + history.id + ".json"))
            if (const auto file = HistoryFile::decode(*body);
                file && file->id == history.id && CalendarMarketPrices::matchesUnit(file->unit, history.unit)) {
                // The first point of the day decides, even when it holds no price.
                const auto point = std::find_if(file->points.begin(), file->points.end(), [&](const auto& entry) {
                    const auto date = PortfolioDay::fromISO(entry.first);
                    // Days are compared by number, so the result does not depend on how the date
                    // is spelled in the file.
                    return date && date->number == dayNumber;
                });
                if (point != file->points.end() && point->second > Decimal())
                    return Value{point->second, history.unit, Value::Method::average};
            }
        if (item.asMetal() == MetalAsset::worldOunce) return ounce(day, dayNumber);
        return std::nullopt;
    }

private:
    // For today in Tehran it tries the cached rate, then the spot service, then the history; for
    // another day it goes straight to the history. Each live quote must pass sameDayOunce(), so a
    // stale cache leads to a download and is not returned.
    std::optional<Value> ounce(const CivilDay& day, std::int64_t dayNumber) const
    {
        // Read once, so that the test for today and both freshness checks refer to the same
        // instant even if midnight passes during a download.
        const Date now = options_.clock->now();
        if (day == CivilDay::from(now, TehranMarketDay::zone())) {
            const std::filesystem::path cache = options_.rateCache ? *options_.rateCache : SharedSpace::fiatURL();
            std::optional<MetalRate> cached;
            if (const auto bytes = readFile(cache))
                if (const auto snapshot = FiatSnapshot::decode(*bytes)) cached = snapshot->metals().row(MetalAsset::worldOunce);
            if (auto value = CalendarMarketPrices::sameDayOunce(cached, day, now)) return value;

            std::optional<MetalRate> spot;
            if (const auto body = read(hosts_.goldSpot, GoldSpotFeed::path))
                if (const auto feed = GoldSpotFeed::decode(*body)) spot = feed->quote();
            if (auto value = CalendarMarketPrices::sameDayOunce(spot, day, now)) return value;
        }

        const auto body = read(hosts_.goldHistory, GoldHistory::path);
        const auto history = body ? GoldHistory::decode(*body) : std::nullopt;
        if (!history || !history->isDailyDollarOunce()) return std::nullopt;
        for (const auto& point : history->points) {
            const auto date = PortfolioDay::fromISO(point.d);
            // Unlike in price(), a point without a positive value does not settle the day: the
            // search goes on to later points with the same date.
            if (date && date->number == dayNumber && point.c > Decimal())
                return Value{point.c, "USD", Value::Method::close};
        }
        return std::nullopt;
    }

    const CalendarMarketPrices::Options& options_;
    const std::shared_ptr<HttpClient> session_;
    const CalendarMarketPrices::Hosts hosts_;
    const std::stop_token stop_;
};

// One step of the toman scale: the amount is divided by the divisor and shown with that many
// decimals. For the first band parts() picks the decimals itself and ignores this field.
struct Band {
    Decimal divisor;
    int digits;
    std::string_view english;
    std::string_view persian;
};

} // namespace

CalendarMarketPrices::Hosts CalendarMarketPrices::Hosts::fromConfiguration()
{
    const Configuration& configuration = Configuration::current();
    return Hosts{configuration.service("nerkhAraSite"), configuration.service("goldSpot"),
                 configuration.service("goldHistory")};
}

std::optional<CalendarMarketPrices::HistoryID> CalendarMarketPrices::history(const MarketInstrument& item)
{
    if (const auto currency = item.asFiat()) return HistoryID{lowerCased(currency->rawValue()), "IRT"};
    if (const auto coin = item.asCrypto()) {
        // Tether is the one crypto asset priced in toman here; the others are priced in USDT.
        if (*coin == CryptoAsset::usdt) return HistoryID{"usdt", "IRT"};
        return HistoryID{lowerCased(coin->rawValue()), "USDT"};
    }
    const std::string id = item.id();
    for (const HistoryEntry& entry : historyIDs)
        if (entry.item == id) return HistoryID{std::string(entry.id), std::string(entry.unit)};
    return std::nullopt;
}

// The comparison has a direction: "toman" matches an expected "IRT", but "IRT" does not match an
// expected "toman". An expected unit without an alias matches only itself.
bool CalendarMarketPrices::matchesUnit(std::string_view actual, std::string_view expected)
{
    if (actual == expected) return true;
    for (const auto& [unit, alias] : unitAliases)
        if (unit == expected) return alias == actual;
    return false;
}

CalendarMarketPrices::Prices CalendarMarketPrices::archive(const MarketYearArchive& archive, const CivilDay& day,
                                                           const std::vector<MarketInstrument>& items)
{
    Prices result;
    // An archive of another year cannot hold the day, so it gives an empty result and each
    // instrument falls back to its own history file.
    if (archive.year != day.year()) return result;
    const auto rows = archive.rowsByDay();
    const auto row = rows.find(PortfolioDay::of(day));
    if (row == rows.end()) return result;
    // matchesUnit is handed over as the unit test, so archive prices follow the same unit rule as
    // the history files.
    for (const auto& price : archive.prices(*row->second, matchesUnit)) {
        const auto item = MarketInstrument::fromID(price.symbol->item);
        if (!item || std::find(items.begin(), items.end(), *item) == items.end()) continue;
        // try_emplace keeps the first price if the archive lists an instrument twice.
        result.try_emplace(*item, Value{price.value, std::string(price.symbol->unit), Value::Method::average});
    }
    return result;
}

std::optional<CalendarMarketPrices::Value> CalendarMarketPrices::sameDayOunce(const std::optional<MetalRate>& rate,
                                                                              const CivilDay& day, Date now)
{
    // The check for an absent rate must come first, since the others read through it. The quote's
    // day is taken in Tehran: one stamped 21:00 UTC on 20 March belongs to 21 March, 00:30 there.
    if (!rate || rate->asset != MetalAsset::worldOunce || !rate->usesSpotTimestamp() || rate->isStale(now)
        || rate->amount <= Decimal() || CivilDay::from(rate->asOf, TehranMarketDay::zone()) != day)
        return std::nullopt;
    return Value{rate->amount, "USD", Value::Method::observation};
}

CalendarMarketPrices::Prices CalendarMarketPrices::fetch(const CivilDay& day, const std::vector<MarketInstrument>& items)
{
    return fetch(day, items, Options{});
}

CalendarMarketPrices::Prices CalendarMarketPrices::fetch(const CivilDay& day, const std::vector<MarketInstrument>& items,
                                                         const Options& options, std::stop_token stop)
{
    std::vector<std::pair<MarketInstrument, HistoryID>> supported;
    for (const MarketInstrument& item : items) {
        // A repeated instrument is dropped here, so it gets one job and the first-seen order is
        // kept.
        const bool seen = std::any_of(supported.begin(), supported.end(), [&](const auto& entry) { return entry.first == item; });
        if (auto id = history(item); id && !seen) supported.emplace_back(item, std::move(*id));
    }
    if (supported.empty()) return {};
    const auto clock = options.clock ? options.clock : Clock::system();
    if (day > CivilDay::from(clock->now(), TehranMarketDay::zone())) return {};

    // The copy exists to carry a clock that is never null. It is declared before the lookup, which
    // refers to it, and so outlives it.
    Options resolved = options;
    resolved.clock = clock;
    const Lookup lookup(resolved, stop);
    std::vector<MarketInstrument> requested;
    for (const auto& entry : supported) requested.push_back(entry.first);

    // One archive serves every instrument it holds; the rest go to their own history files.
    Prices result;
    if (const auto yearly = lookup.archive(day.year())) result = archive(*yearly, day, requested);

    const std::int64_t dayNumber = PortfolioDay::of(day).number;
    std::vector<MarketInstrument> missing;
    std::vector<std::function<std::optional<Value>(std::stop_token)>> jobs;
    for (const auto& [item, id] : supported) {
        if (result.contains(item)) continue;
        missing.push_back(item);
        // The lookup and the day are captured by reference, which relies on runBounded() returning
        // only after the jobs are done. The job's own token is unused because the lookup already
        // passes the stop token to each request.
        jobs.push_back([&lookup, &day, dayNumber, item = item, id = id](std::stop_token) {
            return lookup.price(item, id, day, dayNumber);
        });
    }
    // Results are read by position, so jobs and missing must be filled in step. The outer optional
    // belongs to the job and the inner one to its price; both must be set before the value is
    // used.
    const auto found = runBounded(jobs, options.concurrency, stop);
    for (std::size_t index = 0; index < missing.size(); ++index)
        if (found[index] && *found[index]) result.insert_or_assign(missing[index], **found[index]);
    return result;
}

// Picks the first band whose rounded number still fits. For 999,999,999 the first band is too
// small, the second gives 1,000.00 after rounding, which is not below 1,000, and the third gives
// 1.000 billion.
CalendarMarketPrices::Value::Parts CalendarMarketPrices::Value::parts(bool persian) const
{
    const auto text = [&](std::string_view english, std::string_view farsi) { return std::string(persian ? farsi : english); };
    if (unit == "IRT" || unit == "toman") {
        static const std::array<Band, 3> bands{{
            {Decimal(1), 0, "toman", "تومان"},
            {Decimal(1'000'000), 2, "million toman", "میلیون تومان"},
            {Decimal(1'000'000'000), 3, "billion toman", "میلیارد تومان"},
        }};
        // A band holds what still reads below 1,000,000 (1,000 of the next band) once rounded.
        const Decimal limit(1'000'000);
        const Decimal thousand(1'000);
        for (std::size_t index = 0; index < bands.size(); ++index) {
            const Band& band = bands[index];
            const Decimal scaled = amount / band.divisor;
            // Whole toman are shown without decimals, except below 10, where two are kept so that
            // a small price does not round to nothing useful.
            const int digits = index == 0 ? (amount < Decimal(10) ? 2 : 0) : band.digits;
            const Decimal shown = scaled.rounded(digits, Rounding::plain);
            // The last band takes whatever is left, so a toman amount never reaches the dollar
            // formatting below.
            const bool last = index + 1 == bands.size();
            // The unrounded number is passed on, so MarketFormat must round as Rounding::plain
            // does, or the text could disagree with the chosen band.
            if (last || shown < (index == 0 ? limit : thousand))
                return {MarketFormat::number(scaled, digits), text(band.english, band.persian)};
        }
    }
    const int digits = amount < Decimal(10) ? 3 : 2;
    if (unit == "USDT") return {MarketFormat::number(amount, digits), "USDT"};
    return {"$" + MarketFormat::number(amount, digits), {}};
}

std::ostream& operator<<(std::ostream& out, const CalendarMarketPrices::Value& value)
{
    // Indexed by the enum's numeric value, so the names must stay in the order in which Method
    // declares them.
    static constexpr std::array<std::string_view, 3> methods{"average", "close", "observation"};
    return out << value.amount << ' ' << value.unit << " (" << methods[static_cast<std::size_t>(value.method)] << ')';
}

} // namespace tirak
