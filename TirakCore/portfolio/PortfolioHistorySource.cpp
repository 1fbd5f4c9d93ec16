/*
 * Describes one download of price history: which URL to ask, and how the body becomes prices by
 * series and day number. The caller performs what request() returns and passes the body to
 * decode() with the same earliest and today. The three decoders keep days from earliest up to, but
 * not including, today, and give an empty series for a body they cannot use. The service
 * overwrites stored days with what it receives, so leaving today out keeps a download from
 * replacing today's stored price.
 */
#include "TirakCore/portfolio/PortfolioHistorySource.h"

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/portfolio/CandleHistory.h"
#include "TirakCore/portfolio/GoldHistory.h"
#include "TirakCore/portfolio/MarketYearArchive.h"
#include "TirakCore/portfolio/MarketZones.h"

#include <ostream>
#include <tuple>

namespace tirak {

namespace {

constexpr std::int64_t secondsPerDay = 86400;

// Day numbers count UTC days from 1970-01-01, so day 1 gives 1970-01-02 12:00 UTC, twelve hours
// from either end of the day.
Date noonOf(std::int64_t day) { return Date(std::chrono::seconds(day * secondsPerDay + secondsPerDay / 2)); }

std::string query(std::string_view base, std::string_view path, std::string_view symbol, std::string_view resolution,
                  std::int64_t from, std::int64_t to)
{
    // The parts go in without percent-encoding, so they must already be fit for a URL; from and to
    // are Unix seconds.
    return joinURL(base, path) + "?symbol=" + std::string(symbol) + "&resolution=" + std::string(resolution)
           + "&from=" + std::to_string(from) + "&to=" + std::to_string(to);
}

PortfolioHistorySource::Series decodeArchive(std::string_view body, std::int64_t year, std::int64_t earliest,
                                             std::int64_t today)
{
    PortfolioHistorySource::Series series;
    const auto archive = MarketYearArchive::decode(body);
    // An archive that states another year than the one asked for is dropped whole.
    if (!archive || archive->year != year) return series;
    // The history takes a column only in the unit its code is stored in.
    const auto exactUnit = [](std::string_view column, std::string_view symbol) { return column == symbol; };
    for (const auto& [day, row] : archive->rowsByDay()) {
        if (day.number < earliest || day.number >= today) continue;
        // Each day belongs to one solar year, so the archives of two years can never both supply
        // the same day.
        if (PortfolioHistorySource::solarYear(day.number) != year) continue;
        for (const auto& price : archive->prices(*row, exactUnit))
            series[std::string(price.symbol->item)].insert_or_assign(day.number, price.value);
    }
    return series;
}

// A candle counts for the local day it opens exactly at: UTC days at Wallex,
// Tehran days for Nobitex's DAI, filed under that day's Gregorian date.
PortfolioHistorySource::Series decodeCandles(std::string_view body, const std::string& key, const TimeZoneID& zone,
                                             std::int64_t earliest, std::int64_t today)
{
    PortfolioHistorySource::Series series;
    const auto candles = CandleHistory::decode(body);
    // Times and closes are matched by index, so lists of unequal length cannot be paired and the
    // whole body is dropped.
    if (!candles || candles->s != "ok" || candles->t.size() != candles->c.size()) return series;
    const Decimal zero;
    // Years 1 to 9999: a time beyond them would overflow a date's microseconds.
    constexpr std::int64_t firstSecond = -62'135'596'800, lastSecond = 253'402'300'799;
    for (std::size_t index = 0; index < candles->t.size(); ++index) {
        const auto& close = candles->c[index];
        // A candle with no close, or one of zero or less, is skipped and leaves its day without a
        // price.
        if (!close || *close <= zero) continue;
        if (candles->t[index] < firstSecond || candles->t[index] > lastSecond) continue;
        const Date opening{std::chrono::seconds(candles->t[index])};
        const CivilDay day = CivilDay::from(opening, zone);
        // In Tehran a candle opening at 20:30 UTC on 1 May starts 2 May and is filed there; one
        // opening at 21:00 UTC starts no day and is skipped.
        if (day.interval(zone).start != opening) continue;
        const std::int64_t number = PortfolioDay::of(day).number;
        if (number < earliest || number >= today) continue;
        // The entry appears only with the first accepted candle. A body without one thus gives an
        // empty series, which the service does not count as a merge.
        series[key].insert_or_assign(number, *close);
    }
    return series;
}

PortfolioHistorySource::Series decodeWorldGold(std::string_view body, std::int64_t earliest, std::int64_t today)
{
    PortfolioHistorySource::Series series;
    const auto history = GoldHistory::decode(body);
    if (!history || !history->isDailyDollarOunce()) return series;
    const Decimal zero;
    for (const auto& point : history->points) {
        // The day comes from the point's own date text, with no time zone applied; a date that
        // does not parse costs only that point.
        const auto day = PortfolioDay::fromISO(point.d);
        if (!day || day->number < earliest || day->number >= today || point.c <= zero) continue;
        series["xaus"].insert_or_assign(day->number, point.c);
    }
    return series;
}

} // namespace

PortfolioHistorySource::Hosts PortfolioHistorySource::Hosts::fromConfiguration()
{
    const Configuration& configuration = Configuration::current();
    // The hosts are filled by position, so this order must follow the members of Hosts. request()
    // gives none for a source whose host is absent.
    return Hosts{configuration.service("nerkhAraSite"), configuration.service("wallex"), configuration.service("nobitex"),
                 configuration.service("goldHistory")};
}

std::string PortfolioHistorySource::key() const
{
    // The service keeps merge times under this key, so a changed key makes the source count as
    // never merged. For candles it is also the name of the series the prices are stored in.
    switch (kind) {
    case Kind::archive: return "nerkhara-catalog-4-" + std::to_string(year);
    case Kind::candles:
        return (asset == CryptoAsset::dai ? "nobitex-" : "wallex-") + std::string(asset.rawValue());
    case Kind::worldGold: return "xaus";
    }
    return {};
}

std::optional<HttpRequest> PortfolioHistorySource::request(std::int64_t earliest, std::int64_t today,
                                                           const Hosts& hosts) const
{
    std::string url;
    const std::string symbol = std::string(asset.rawValue()) + "USDT";
    switch (kind) {
    case Kind::archive:
        if (!hosts.rateSite) return std::nullopt;
        // The file covers a whole year, so the day limits play no part in the URL and are applied
        // in decodeArchive().
        url = joinURL(*hosts.rateSite, "data/days-" + std::to_string(year) + ".json");
        break;
    case Kind::candles:
        // The DAI candle for day 100 opens at 99 * 86400 + 73800 seconds. A start of 100 * 86400
        // would miss it, so the range begins one day sooner.
        if (asset == CryptoAsset::dai) {
            if (!hosts.nobitex) return std::nullopt;
            // DAI candles open at Tehran midnight, 20:30 UTC of the day before.
            url = query(*hosts.nobitex, "/market/udf/history", symbol, "D", (earliest - 1) * secondsPerDay,
                        today * secondsPerDay);
        } else {
            if (!hosts.wallex) return std::nullopt;
            // The range ends at the very second today's UTC candle opens; should the exchange
            // include that candle, decodeCandles() drops it.
            url = query(*hosts.wallex, "/v1/udf/history", symbol, "1D", earliest * secondsPerDay, today * secondsPerDay);
        }
        break;
    case Kind::worldGold:
        if (!hosts.goldHistory) return std::nullopt;
        url = joinURL(*hosts.goldHistory, "/api/v1/history");
        break;
    }
    HttpRequest request;
    request.url = std::move(url);
    request.headers.set("Accept", "application/json");
    // This is the default; the service replaces it with the timeout from its options.
    request.timeout = timeout;
    return request;
}

PortfolioHistorySource::Series PortfolioHistorySource::decode(std::string_view body, std::int64_t earliest,
                                                              std::int64_t today) const
{
    switch (kind) {
    case Kind::archive: return decodeArchive(body, year, earliest, today);
    case Kind::candles:
        // The zone has to fit the exchange that request() asked, so the test for DAI here, in
        // request() and in key() must change together.
        return decodeCandles(body, key(), asset == CryptoAsset::dai ? MarketZones::tehran() : PortfolioDay::utc(),
                             earliest, today);
    case Kind::worldGold: return decodeWorldGold(body, earliest, today);
    }
    return {};
}

std::int64_t PortfolioHistorySource::solarYear(std::int64_t day)
{
    // The calendar year is the Solar Hijri one: day 19801 (2024-03-19) gives 1402 and day 19802
    // gives 1403.
    return CivilDay::from(noonOf(day), PortfolioDay::utc()).year();
}

bool PortfolioHistorySource::operator<(const PortfolioHistorySource& other) const
{
    // Sets and maps of sources treat two as the same when neither is less. All three fields count,
    // so a field that a kind does not use must hold the same value in every source of that kind,
    // or one download would be listed twice.
    return std::tuple(static_cast<int>(kind), year, static_cast<int>(asset))
           < std::tuple(static_cast<int>(other.kind), other.year, static_cast<int>(other.asset));
}

std::ostream& operator<<(std::ostream& out, const PortfolioHistorySource& source) { return out << source.key(); }

} // namespace tirak
