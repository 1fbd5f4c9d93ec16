/*
 * Builds a snapshot from one pass of quotes and the snapshot before it, finds large hourly moves,
 * and converts snapshots to and from JSON. build() drops quotes that are not fresh, makes one row
 * per coin, carries a coin's old row over when it has no quote, and extends the list of past asks.
 * hourlyAlerts() later compares the rows with that list. Each snapshot is therefore the input of
 * the next, and averagedTether travels along to tell whether earlier USDT asks are comparable.
 * Decoding is all or nothing: one bad element rejects the snapshot.
 */
#include "TirakCore/market/MarketSnapshot.h"

#include "TirakCore/market/SnapshotCoding.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <set>
#include <utility>

namespace tirak {

namespace {

using namespace std::chrono;

// Whole minutes since 2001-01-01, rounded down also before that date.
std::int64_t minuteNumber(Date date)
{
    const auto ticks = (date.time_since_epoch() - referenceEpochOffset).count();
    constexpr std::int64_t perMinute = duration_cast<microseconds>(minutes(1)).count();
    // Plain division rounds toward zero and would merge the minutes on both sides of the reference
    // date. One tick before it gives -1, not 0.
    return ticks >= 0 ? ticks / perMinute : -((-ticks + perMinute - 1) / perMinute);
}

bool within(microseconds value, microseconds low, microseconds high)
{
    // Both ends count as inside.
    return value >= low && value <= high;
}

// Lower ask first; on equal asks the later quote; then by exchange name.
bool quotedBefore(const MarketQuote& a, const MarketQuote& b)
{
    if (a.ask != b.ask)
        return a.ask < b.ask;
    if (a.asOf != b.asOf)
        return a.asOf > b.asOf;
    return a.exchange.rawValue() < b.exchange.rawValue();
}

// The averaged quote and the number of exchanges that entered it.
struct TetherAverage {
    MarketQuote quote;
    int count = 0;
};

// The exchanges' USDT asks averaged, one quote per exchange, with a lone low
// ask dropped when the other two agree and it lies more than 2 % under them.
std::optional<TetherAverage> tetherAverage(const std::vector<MarketQuote>& candidates)
{
    std::vector<MarketQuote> latest;
    for (const auto& quote : candidates) {
        // A later quote of the same exchange replaces the kept one. On equal times the first
        // stays, which is the lower ask when the candidates come sorted by quotedBefore.
        const auto same = std::find_if(latest.begin(), latest.end(),
                                       [&](const MarketQuote& kept) { return kept.exchange == quote.exchange; });
        if (same == latest.end())
            latest.push_back(quote);
        else if (quote.asOf > same->asOf)
            *same = quote;
    }
    // The outlier test below relies on ascending asks: index 0 is the suspect, 1 and 2 are the
    // pair.
    std::stable_sort(latest.begin(), latest.end(),
                     [](const MarketQuote& a, const MarketQuote& b) { return a.ask < b.ask; });
    if (latest.size() == 3) {
        // With asks 95, 100 and 101 the mean of the upper two is 100.5, their spread 1 is within 1
        // % of it (1.005), and 95 is under 98.49, so it is dropped and the average is 100.5. An
        // ask of 99 would stay and give 100. With fewer than three exchanges nothing is dropped,
        // and neither is a lone high ask.
        const Decimal mean = (latest[1].ask + latest[2].ask) / Decimal(2);
        const Decimal spread = latest[2].ask - latest[1].ask;
        if (spread <= mean / Decimal(100) && latest[0].ask < mean * Decimal(98) / Decimal(100))
            latest.erase(latest.begin());
    }
    if (latest.empty())
        return std::nullopt;

    Decimal sum;
    // Points into the vector, so it may be taken only after the erase above.
    const MarketQuote* earliest = &latest.front();
    bool everyExchangeTime = true;
    for (const auto& quote : latest) {
        sum += quote.ask;
        if (quote.asOf < earliest->asOf)
            earliest = &quote;
        everyExchangeTime = everyExchangeTime && quote.hasExchangeTime;
    }
    const int count = static_cast<int>(latest.size());
    // The average is dated by its oldest part, so it counts as no fresher than that part, and it
    // bears that part's exchange. It claims an exchange time only if every part has one.
    return TetherAverage{
        MarketQuote{CryptoAsset::usdt, earliest->exchange, sum / Decimal(count), earliest->asOf, everyExchangeTime},
        count};
}

// Finds the quote that a change is measured against, or none. The result never has a zero ask,
// because buildRow() divides by it.
std::optional<MarketQuote> previousQuote(const MarketQuote& chosen, const MarketSnapshot& previous, Date now)
{
    if (chosen.asset == CryptoAsset::usdt) {
        // The average moves between exchanges, so it is compared with the previous average,
        // and only with one that was an average.
        if (previous.averagedTether != true || !previous.updatedAt
            || !within(now - *previous.updatedAt, microseconds::zero(), MarketSnapshot::changeWindow))
            return std::nullopt;
        const auto row = previous.row(CryptoAsset::usdt);
        if (!row || row->quote.ask.isZero())
            return std::nullopt;
        return row->quote;
    }
    // Searches all the quotes of the previous snapshot, not its rows. When the cheapest exchange
    // changes from one build to the next, the new one is still compared with its own earlier ask.
    for (const auto& quote : previous.quotes) {
        // The earlier quote must be strictly older, so a quote repeated with the same time shows
        // no change rather than a change of zero.
        if (quote.asset == chosen.asset && quote.exchange == chosen.exchange && quote.ask > Decimal(0)
            && quote.asOf < chosen.asOf && chosen.asOf - quote.asOf <= MarketSnapshot::changeWindow)
            return quote;
    }
    return std::nullopt;
}

// Makes the row of one coin: from the fresh quotes if there are any, otherwise from the previous
// snapshot, otherwise none. The quotes passed in have already been filtered for freshness by
// build().
std::optional<MarketRow> buildRow(CryptoAsset asset, const std::vector<MarketQuote>& fresh,
                                  const MarketSnapshot& previous, Date now)
{
    std::vector<MarketQuote> candidates;
    for (const auto& quote : fresh)
        if (quote.asset == asset)
            candidates.push_back(quote);
    std::stable_sort(candidates.begin(), candidates.end(), quotedBefore);

    std::optional<MarketQuote> chosen;
    int sources = 0;
    if (asset == CryptoAsset::usdt) {
        if (auto average = tetherAverage(candidates)) {
            chosen = average->quote;
            sources = average->count;
        }
    } else if (!candidates.empty()) {
        // The sort put the lowest ask first.
        chosen = candidates.front();
        sources = static_cast<int>(candidates.size());
    }

    if (!chosen) {
        auto carried = previous.row(asset);
        if (!carried)
            return std::nullopt;
        // The old quote and toman value stay visible, but the change is cleared since nothing new
        // was compared. Zero sources mark the row as carried over, and hourlyAlerts() skips it for
        // that.
        carried->freshSources = 0;
        carried->changeAmount.reset();
        carried->changePercent.reset();
        carried->previousAsOf.reset();
        return carried;
    }

    MarketRow row;
    row.quote = *chosen;
    row.freshSources = sources;
    if (asset != CryptoAsset::usdt) {
        // Toman through the same exchange's tether, so one venue prices both legs.
        const auto conversion = std::find_if(fresh.begin(), fresh.end(), [&](const MarketQuote& quote) {
            return quote.asset == CryptoAsset::usdt && quote.exchange == chosen->exchange;
        });
        if (conversion != fresh.end()) {
            // An ask of 91200 USDT with USDT at 299100 toman gives 27,277,920,000 toman. If the
            // chosen exchange sent no USDT quote, both toman fields stay empty; another exchange's
            // rate is not used.
            row.equivalentToman = chosen->ask * conversion->ask;
            row.conversionAsOf = conversion->asOf;
        }
    }
    if (const auto before = previousQuote(*chosen, previous, now)) {
        const Decimal change = chosen->ask - before->ask;
        row.changeAmount = change;
        // From 90600 to 91200 the amount is 600 and the percentage 60000 / 90600, about 0.66.
        row.changePercent = change * Decimal(100) / before->ask;
        row.previousAsOf = before->asOf;
    }
    return row;
}

// The offered coins and their sample asks, now and five minutes earlier.
struct PreviewAsk {
    CryptoAsset asset;
    const char* current;
    const char* earlier;
};

// Each text must parse as a Decimal, because preview() dereferences the parse result without a
// test.
constexpr std::array<PreviewAsk, 8> previewAsks{{
    {CryptoAsset::usdt, "299100", "298300"},
    {CryptoAsset::btc, "91200", "90600"},
    {CryptoAsset::eth, "3120", "3140"},
    {CryptoAsset::trx, "0.27", "0.271"},
    {CryptoAsset::bnb, "620", "617"},
    {CryptoAsset::xrp, "1.25", "1.25"},
    {CryptoAsset::sol, "93.8", "93.8"},
    {CryptoAsset::doge, "0.0747", "0.0747"},
}};

} // namespace

Json AskObservation::toJson() const
{
    Json object = Json::object();
    object["at"] = jsonDate(at);
    object["asset"] = std::string(asset.rawValue());
    object["ask"] = jsonNumber(ask);
    return object;
}

// A missing or unreadable field, or a ticker that is not a known coin, gives none, and
// listFromJson() then rejects the whole list.
std::optional<AskObservation> AskObservation::fromJson(const Json& object)
{
    const auto date = dateValue(member(object, "at"));
    const auto ticker = stringValue(member(object, "asset"));
    const auto price = decimalValue(member(object, "ask"));
    if (!date || !ticker || !price)
        return std::nullopt;
    const auto coin = CryptoAsset::fromRawValue(*ticker);
    if (!coin)
        return std::nullopt;
    return AskObservation{*date, *coin, *price};
}

const MarketSnapshot& MarketSnapshot::empty()
{
    // Has no update time, so any dated snapshot counts as later than this one.
    static const MarketSnapshot snapshot;
    return snapshot;
}

MarketSnapshot MarketSnapshot::preview(Date now)
{
    const auto quotesAt = [](Date at, bool current) {
        std::vector<MarketQuote> quotes;
        for (const auto& sample : previewAsks)
            quotes.push_back(MarketQuote{sample.asset, MarketExchange::wallex,
                                         *Decimal::parse(current ? sample.current : sample.earlier), at, true});
        return quotes;
    };
    // Two real builds, the second on top of the first, so the sample's changes come from the same
    // code as live ones.
    const Date before = now - seconds(300);
    const MarketSnapshot earlier = build(quotesAt(before, false), empty(), before);
    return build(quotesAt(now, true), earlier, now);
}

std::optional<MarketRow> MarketSnapshot::row(CryptoAsset asset) const
{
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const MarketRow& row) { return row.asset() == asset; });
    if (it == rows.end())
        return std::nullopt;
    return *it;
}

// Pure with regard to its inputs: the previous snapshot is only read, and the time comes from the
// caller.
MarketSnapshot MarketSnapshot::build(const std::vector<MarketQuote>& quotes, const MarketSnapshot& previous, Date now)
{
    MarketSnapshot next;
    for (const auto& quote : quotes)
        if (quote.isFresh(now))
            next.quotes.push_back(quote);

    // Rows follow the order of allCases(). A coin with neither a fresh quote nor an earlier row is
    // left out.
    for (const CryptoAsset asset : CryptoAsset::allCases())
        if (auto row = buildRow(asset, next.quotes, previous, now))
            next.rows.push_back(std::move(*row));

    // Only these coins add an ask to the history; a carried row would record an old price under
    // the current time.
    std::set<CryptoAsset::Value> freshCoins;
    for (const auto& row : next.rows)
        if (!row.isStale(now))
            freshCoins.insert(row.asset());

    // One ask per coin and minute: this build's ask replaces one recorded earlier in the same minute.
    std::vector<AskObservation> observations;
    const bool tetherWasAveraged = previous.averagedTether == true;
    const std::int64_t thisMinute = minuteNumber(now);
    for (const auto& observation : previous.observations.value_or(std::vector<AskObservation>{})) {
        // USDT asks from a snapshot not marked as averaged are not comparable with averages, so
        // they leave the history.
        if (observation.asset == CryptoAsset::usdt && !tetherWasAveraged)
            continue;
        // Drops asks that are too old and also those dated after now, which a clock set back can
        // leave behind.
        if (!within(now - observation.at, microseconds::zero(), observationWindow))
            continue;
        // Builds at 10:00:05 and 10:00:40 leave one ask, that of 10:00:40. If the second had no
        // fresh row for the coin, the ask of 10:00:05 would stay.
        if (minuteNumber(observation.at) == thisMinute && freshCoins.contains(observation.asset))
            continue;
        observations.push_back(observation);
    }
    for (const auto& row : next.rows)
        if (freshCoins.contains(row.asset()))
            observations.push_back(AskObservation{now, row.asset(), row.quote.ask});
    next.observations = std::move(observations);

    // Without a fresh USDT quote the previous mark is kept, since the USDT row and its history are
    // carried over as well.
    next.averagedTether = freshCoins.contains(CryptoAsset::usdt) || previous.averagedTether.value_or(false);
    // Set even when no quote was fresh, so this is the time of the build and not the age of the
    // prices.
    next.updatedAt = now;
    return next;
}

std::vector<HourlyPriceMove> MarketSnapshot::hourlyAlerts(Date now) const
{
    if (!updatedAt || !observations)
        return {};
    const auto sinceUpdate = now - *updatedAt;
    // Tested in both directions, so a snapshot dated too far ahead of the clock gives no alerts
    // either.
    if (sinceUpdate > maximumAge || sinceUpdate < -maximumAge)
        return {};
    // Counted back from the snapshot's own time, to which its asks belong, rather than from now.
    const Date target = *updatedAt - hours(1);

    std::vector<HourlyPriceMove> moves;
    for (const auto& row : rows) {
        if (!row.asset().isOffered() || row.freshSources <= 0 || !row.quote.isFresh(now))
            continue;
        const AskObservation* nearest = nullptr;
        microseconds nearestDistance{};
        for (const auto& observation : *observations) {
            // Besides other coins this skips asks of zero or less, which could not serve as the
            // divisor below.
            if (observation.asset != row.asset() || observation.ask <= Decimal(0))
                continue;
            const auto distance = observation.at > target ? observation.at - target : target - observation.at;
            // At equal distances the observation listed first is kept.
            if (!nearest || distance < nearestDistance) {
                nearest = &observation;
                nearestDistance = distance;
            }
        }
        // An ask too far from the one-hour mark would not show an hourly move, so the coin is
        // passed over.
        if (!nearest || nearestDistance > hourlyMatchTolerance)
            continue;
        const Decimal percent = (row.quote.ask - nearest->ask) * Decimal(100) / nearest->ask;
        // Strictly more than 1 %: from 100 to 101 is no alert, from 100 to 98.5 is one, with -1.5.
        if (percent.abs() > Decimal(1))
            moves.push_back(HourlyPriceMove{row.asset(), percent});
    }
    std::stable_sort(moves.begin(), moves.end(), [](const HourlyPriceMove& a, const HourlyPriceMove& b) {
        // Largest move first whatever its direction: -3 comes before 2. Equal sizes keep the order
        // of the rows.
        return a.percent.abs() > b.percent.abs();
    });
    return moves;
}

Json MarketSnapshot::toJson() const
{
    Json object = Json::object();
    setOptional(object, "updatedAt", updatedAt);
    Json rowList = Json::array();
    for (const auto& row : rows)
        rowList.push_back(row.toJson());
    object["rows"] = std::move(rowList);
    Json quoteList = Json::array();
    for (const auto& quote : quotes)
        quoteList.push_back(quote.toJson());
    object["quotes"] = std::move(quoteList);
    // The key is left out when there is no list, while an empty list is written as an empty array.
    if (observations) {
        Json observationList = Json::array();
        for (const auto& observation : *observations)
            observationList.push_back(observation.toJson());
        object["observations"] = std::move(observationList);
    }
    setOptional(object, "averagedTether", averagedTether);
    return object;
}

std::string MarketSnapshot::encode() const
{
    return dumpJson(toJson());
}

namespace {

template <class T>
std::optional<std::vector<T>> listFromJson(const Json* array)
{
    // A null pointer stands for a missing key, so a list read through here is required unless the
    // caller allows its absence.
    if (!array || !array->is_array())
        return std::nullopt;
    std::vector<T> items;
    items.reserve(array->size());
    for (const auto& element : *array) {
        auto item = T::fromJson(element);
        if (!item)
            return std::nullopt;
        items.push_back(std::move(*item));
    }
    return items;
}

} // namespace

std::optional<MarketSnapshot> MarketSnapshot::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    auto rowList = listFromJson<MarketRow>(member(object, "rows"));
    auto quoteList = listFromJson<MarketQuote>(member(object, "quotes"));
    if (!rowList || !quoteList)
        return std::nullopt;
    MarketSnapshot snapshot;
    snapshot.rows = std::move(*rowList);
    snapshot.quotes = std::move(*quoteList);
    // Unlike rows and quotes, these three may be absent. A failed read of one still rejects the
    // snapshot.
    if (!detail::readOptional(object, "updatedAt", snapshot.updatedAt, [](const Json& value) { return dateValue(value); })
        || !detail::readOptional(object, "observations", snapshot.observations,
                                 [](const Json& value) { return listFromJson<AskObservation>(&value); })
        || !detail::readOptional(object, "averagedTether", snapshot.averagedTether,
                                 [](const Json& value) { return boolValue(value); }))
        return std::nullopt;
    return snapshot;
}

// Gives none both for bytes that are not JSON and for JSON of the wrong shape; MarketService uses
// this one test to judge and to read its cache.
std::optional<MarketSnapshot> MarketSnapshot::decode(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    if (!json)
        return std::nullopt;
    return fromJson(*json);
}

std::ostream& operator<<(std::ostream& out, const AskObservation& observation)
{
    return out << observation.asset << ' ' << observation.ask << " at " << secondsSinceReferenceDate(observation.at);
}

// Prints the sizes of the lists, not their contents, with the time as seconds since the reference
// date.
std::ostream& operator<<(std::ostream& out, const MarketSnapshot& snapshot)
{
    out << "snapshot at ";
    if (snapshot.updatedAt)
        out << secondsSinceReferenceDate(*snapshot.updatedAt);
    else
        out << "none";
    out << ": " << snapshot.rows.size() << " rows, " << snapshot.quotes.size() << " quotes";
    if (snapshot.observations)
        out << ", " << snapshot.observations->size() << " observations";
    return out;
}

} // namespace tirak
