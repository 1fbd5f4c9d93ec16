/*
 * Collects observed prices, looks up the prices of a past day and converts the history to and from
 * JSON. record() works on a pruned copy of the observations, files accepted quotes through
 * Recorder and replaces the stored map only if something differs. rates() looks up one day number
 * in the observations and the downloaded series, joining them by string key. A lookup that misses
 * raises no error and just leaves that price out, so keys and day numbers must match exactly on
 * both sides.
 */
#include "TirakCore/portfolio/PortfolioHistory.h"

#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/portfolio/MarketZones.h"

#include <charconv>

namespace tirak {

namespace {

using Observations = std::map<std::string, PortfolioHistory::DailyObservations>;

// The whole text must be one integer: "-3" is accepted as a day before 1970, while "12x", "+3", an
// empty text and a number too large for 64 bits give none.
std::optional<std::int64_t> dayKey(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The local day of a listed quote: its own day when it has no time of day,
// New York's for world shares, UTC's for other dollar quotes, else Tehran's.
const TimeZoneID& listedZone(const ListedQuote& quote, const ListedInstrument& listing)
{
    if (quote.dateOnly) return PortfolioDay::utc();
    if (listing.unit.usesUSD())
        return listing.group == ListedGroup::worldStock ? MarketZones::newYork() : PortfolioDay::utc();
    return MarketZones::tehran();
}

// Files prices into a copy of the observations that it owns for one record() call. finish() moves
// that map out, so the recorder must not be used afterwards.
class Recorder {
public:
    Recorder(Observations observations, std::int64_t cutoff) : observations_(std::move(observations)), cutoff_(cutoff) {}

    // The latest quote of a local day wins; an equal date overwrites.
    void store(const std::string& key, std::int64_t day, const Decimal& value, Date date)
    {
        // Checked before the key is looked up, because operator[] would create an entry for a
        // quote that is then dropped.
        if (day < cutoff_) return;
        auto& days = observations_[key];
        if (const auto existing = days.find(day); existing != days.end() && existing->second.date > date) return;
        days.insert_or_assign(day, PortfolioHistory::Observation{value, date});
    }

    Observations finish() &&
    {
        // Pruning can leave a key without any days; such keys are removed here, so they do not
        // reach the stored history.
        std::erase_if(observations_, [](const auto& entry) { return entry.second.empty(); });
        return std::move(observations_);
    }

private:
    Observations observations_;
    std::int64_t cutoff_;
};

// Looks up without inserting; a missing key and a missing day both give none. The compile-time
// branch lets one function serve plain prices and observations, which wrap the price with its
// date.
template <class Map>
std::optional<Decimal> valueOn(const std::map<std::string, Map>& table, const std::string& key, std::int64_t day)
{
    const auto series = table.find(key);
    if (series == table.end()) return std::nullopt;
    const auto entry = series->second.find(day);
    if (entry == series->second.end()) return std::nullopt;
    if constexpr (std::is_same_v<typename Map::mapped_type, Decimal>) return entry->second;
    else return entry->second.value;
}

Json seriesJson(const PortfolioHistory::DailySeries& days)
{
    Json object = Json::object();
    for (const auto& [day, value] : days) object[std::to_string(day)] = jsonNumber(value);
    return object;
}

// One unreadable day or price rejects the whole series instead of leaving a gap in it.
std::optional<PortfolioHistory::DailySeries> seriesFromJson(const Json& object)
{
    if (!object.is_object()) return std::nullopt;
    PortfolioHistory::DailySeries days;
    for (const auto& [key, value] : object.items()) {
        const auto day = dayKey(key);
        const auto number = decimalValue(value);
        if (!day || !number) return std::nullopt;
        days.insert_or_assign(*day, *number);
    }
    return days;
}

std::optional<PortfolioHistory::DailyObservations> observationsFromJson(const Json& object)
{
    if (!object.is_object()) return std::nullopt;
    PortfolioHistory::DailyObservations days;
    for (const auto& [key, value] : object.items()) {
        const auto day = dayKey(key);
        const auto number = decimalValue(member(value, "value"));
        const auto date = dateValue(member(value, "date"));
        if (!day || !number || !date) return std::nullopt;
        days.insert_or_assign(*day, PortfolioHistory::Observation{*number, *date});
    }
    return days;
}

} // namespace

const PortfolioHistory& PortfolioHistory::empty()
{
    static const PortfolioHistory history;
    return history;
}

bool PortfolioHistory::record(const FiatSnapshot& fiat, Date at)
{
    // The limit is a UTC day number: recording on day 20000 gives 19955, the oldest day still
    // kept.
    const std::int64_t cutoff = PortfolioDay::containing(at).number - keptDays;
    Observations pruned = observations.value_or(Observations{});
    for (auto& [key, days] : pruned) std::erase_if(days, [&](const auto& entry) { return entry.first < cutoff; });
    Recorder recorder(std::move(pruned), cutoff);
    const Decimal zero;
    const Date latest = at + futureTolerance;

    if (const auto dollar = fiat.row(FiatCurrency::usd)) {
        // A publication time says when a document appeared, not what a day's price was.
        if (dollar->hasQuoteTime && !dollar->publicationTime.value_or(false) && dollar->toman > zero
            && dollar->asOf <= latest)
            recorder.store("USD", MarketZones::localDayNumber(dollar->asOf, MarketZones::tehran()), dollar->toman,
                           dollar->asOf);
    }

    for (const auto& [key, quote] : fiat.listed()) {
        const auto item = MarketInstrument::fromID(key);
        const ListedInstrument* listing = item ? item->asListed() : nullptr;
        if (!listing || listing->unit == ListedUnit::points) continue; // indices are never held
        if (quote.publicationTime) {
            // Only the rate site's commodity bulletin is dated by publication, and
            // only while it is current does that date stand for the price's day.
            const auto age = at - quote.asOf;
            // Both age limits are inclusive: a bulletin 600 seconds old passes, one 1,201 seconds
            // old does not, and one marked as delayed is refused at any age.
            if (listing->group != ListedGroup::commodity || quote.sourceDelayed || age < -futureTolerance
                || age > bulletinLifetime)
                continue;
        }
        if (quote.value <= zero || quote.asOf > latest) continue;
        recorder.store(key, MarketZones::localDayNumber(quote.asOf, listedZone(quote, *listing)), quote.value,
                       quote.asOf);
    }

    Observations result = std::move(recorder).finish();
    // Absent observations compare as an empty map, so if there were none and no quote was usable,
    // they stay absent and the result is false.
    if (result == observations.value_or(Observations{})) return false;
    observations = std::move(result);
    return true;
}

PortfolioRates PortfolioHistory::rates(PortfolioDay day) const
{
    PortfolioRates rates;
    const std::int64_t d = day.number;
    // The conditional yields a temporary copy, which the const reference keeps alive until the
    // function returns.
    const Observations& seen = observations ? *observations : Observations{};
    // An observed price takes precedence over the downloaded one for the same key and day.
    const auto observedOrSeries = [&](const std::string& key) {
        if (auto value = valueOn(seen, key, d)) return value;
        return valueOn(series, key, d);
    };

    for (const FiatCurrency currency : FiatCurrency::allCases())
        if (const auto value = observedOrSeries(std::string(currency.rawValue())))
            rates.toman.insert_or_assign(MarketInstrument::fiat(currency), *value);

    // Coins other than tether are priced in tether; without tether none has a toman price.
    if (const auto tether = valueOn(series, "USDT", d)) {
        rates.toman.insert_or_assign(MarketInstrument::crypto(CryptoAsset::usdt), *tether);
        for (const CryptoAsset asset : CryptoAsset::allCases()) {
            if (asset == CryptoAsset::usdt) continue;
            const std::string ticker(asset.rawValue());
            const std::string candles = asset == CryptoAsset::dai ? "nobitex-DAI" : "wallex-" + ticker;
            // The series under the bare ticker comes first; the exchange candles fill in where it
            // has no price for that day.
            auto price = valueOn(series, ticker, d);
            if (!price) price = valueOn(series, candles, d);
            // At 150 tether for the coin and 60,000 toman for a tether, the stored price is
            // 9,000,000 toman.
            if (price) rates.toman.insert_or_assign(MarketInstrument::crypto(asset), *price * *tether);
        }
    }

    // These four are looked up in the downloaded series alone; observations are not consulted.
    for (const MetalAsset asset : {MetalAsset::gold18k, MetalAsset::emami, MetalAsset::halfCoin, MetalAsset::quarterCoin})
        if (const auto value = valueOn(series, MarketInstrument::metal(asset).id(), d))
            rates.toman.insert_or_assign(MarketInstrument::metal(asset), *value);

    for (const MarketInstrument& item : MarketInstrument::allCases()) {
        const ListedInstrument* listing = item.asListed();
        if (!listing || listing->unit == ListedUnit::points) continue;
        // The price stays in the unit it was quoted in, so a dollar listing goes to a table of its
        // own instead of being converted here.
        if (const auto value = observedOrSeries(listing->id))
            (listing->unit.usesUSD() ? rates.listedUSD : rates.toman).insert_or_assign(item, *value);
    }

    // World gold does not trade at weekends: Saturday and Sunday take Friday's close.
    const auto gold = [&](std::int64_t on) {
        if (auto value = valueOn(series, "xaus", on)) return value;
        return valueOn(series, "XAU", on);
    };
    rates.goldUSDPerOunce = gold(d);
    // The second modulo keeps the result between 0 and 6 for days before 1970, where % can be
    // negative. Day 2 gives 6 and day 3 gives 0, and both look back to day 1, a Friday.
    const std::int64_t weekday = ((d + 4) % 7 + 7) % 7; // 0 = Sunday; 1970-01-01 was a Thursday
    // A price on the weekend day itself wins; if Friday has none either, gold stays without a
    // price.
    if (!rates.goldUSDPerOunce && weekday == 6) rates.goldUSDPerOunce = gold(d - 1);
    if (!rates.goldUSDPerOunce && weekday == 0) rates.goldUSDPerOunce = gold(d - 2);
    return rates;
}

Json PortfolioHistory::toJson() const
{
    Json object = Json::object();
    Json seriesObject = Json::object();
    for (const auto& [key, days] : series) seriesObject[key] = seriesJson(days);
    object["series"] = std::move(seriesObject);
    Json checkedObject = Json::object();
    for (const auto& [key, date] : checked) checkedObject[key] = jsonDate(date);
    object["checked"] = std::move(checkedObject);
    // Absent observations are left out while an empty map is written as an empty object, so a
    // reload can tell them apart.
    if (observations) {
        Json observed = Json::object();
        for (const auto& [key, days] : *observations) {
            Json daysObject = Json::object();
            for (const auto& [day, observation] : days)
                daysObject[std::to_string(day)] = Json{{"value", jsonNumber(observation.value)},
                                                       {"date", jsonDate(observation.date)}};
            observed[key] = std::move(daysObject);
        }
        object["observations"] = std::move(observed);
    }
    return object;
}

std::string PortfolioHistory::encode() const { return dumpJson(toJson()); }

std::optional<PortfolioHistory> PortfolioHistory::fromJson(const Json& object)
{
    const Json* seriesObject = member(object, "series");
    const Json* checkedObject = member(object, "checked");
    if (!seriesObject || !seriesObject->is_object() || !checkedObject || !checkedObject->is_object())
        return std::nullopt;
    PortfolioHistory history;
    for (const auto& [key, value] : seriesObject->items()) {
        auto days = seriesFromJson(value);
        // A single bad series gives up the whole history, so a caller never receives a partly
        // loaded one.
        if (!days) return std::nullopt;
        history.series.insert_or_assign(key, std::move(*days));
    }
    for (const auto& [key, value] : checkedObject->items()) {
        const auto date = dateValue(value);
        if (!date) return std::nullopt;
        history.checked.insert_or_assign(key, *date);
    }
    // A missing or null entry leaves the observations absent, an empty object loads as a present
    // but empty map, and any other type fails.
    if (const Json* observed = member(object, "observations"); observed && !observed->is_null()) {
        if (!observed->is_object()) return std::nullopt;
        Observations result;
        for (const auto& [key, value] : observed->items()) {
            auto days = observationsFromJson(value);
            if (!days) return std::nullopt;
            result.insert_or_assign(key, std::move(*days));
        }
        history.observations = std::move(result);
    }
    return history;
}

std::optional<PortfolioHistory> PortfolioHistory::decode(std::string_view bytes)
{
    const auto root = parseJson(bytes);
    // Text that is not JSON and JSON of the wrong shape both give none, so the caller cannot tell
    // them apart.
    if (!root) return std::nullopt;
    return fromJson(*root);
}

} // namespace tirak
