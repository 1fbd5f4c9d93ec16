/*
 * Merges fetched metal prices into the rows already held and converts the result to and from JSON.
 * For each asset, updating first drops batch entries with a wrong asset, a non-positive amount or
 * a time too far ahead. It then asks isCandidate whether an entry may replace the old row, and
 * beats which of the survivors is best. When none survives, the old row is carried over and marked
 * cachedOnly. The snapshot being updated is left unchanged, since the merge fills a new one.
 */
#include "TirakCore/rates/MetalSnapshot.h"

#include "TirakCore/calendar/CivilDay.h"

#include <ostream>

namespace tirak {

namespace {

// How far ahead of `at` a price may be stamped, to tolerate clocks that differ. A price 30 seconds
// ahead passes and one 31 seconds ahead is skipped by updating.
constexpr auto allowedLead = seconds(30);
constexpr auto spotLifetime = seconds(360);

// A row without a source counts as nerkhsanj, so it compares as the same source as a row that
// names it. TehranMarketFeed::metals sets no source and relies on this.
LocalRateSource sourceOf(const MetalRate& rate) { return rate.localSource.value_or(LocalRateSource::nerkhsanj); }

bool isSpot(const MetalRate& rate) { return rate.spotFeed.value_or(false); }

// A live spot price, whether or not it was carried over.
bool isFreshSpot(const MetalRate& rate, Date at)
{
    // Negative when the price is stamped after `at`. Both ends are inclusive, so ages from -30 to
    // 360 seconds are live.
    const auto age = at - rate.asOf;
    return isSpot(rate) && rate.hasQuoteTime && age >= -allowedLead && age <= spotLifetime;
}

CivilDay tehranDay(Date date) { return CivilDay::from(date, TimeZoneID{"Asia/Tehran"}); }

// Whether a new price may replace the previous row of its asset at all.
bool isCandidate(const MetalRate& p, const MetalRate& previous, Date at)
{
    // A local price that is not stale may take over from another source even if its time is
    // earlier. The ounce is left out because the spot rules below decide its changes of feed.
    if (p.asset != MetalAsset::worldOunce && sourceOf(p) != sourceOf(previous) && !p.isStale(at)) return true;

    // A live spot price replaces a board row whatever their times: at 12:05, a spot price from
    // 12:03 still displaces a board ounce from 12:05.
    if (!isSpot(previous)) {
        if (isFreshSpot(p, at)) return true;
    } else if (!isSpot(p)) {
        // A live spot ounce keeps board ounces out, and an older one never replaces it.
        if (isFreshSpot(previous, at)) return false;
        if (p.asOf <= previous.asOf) return false;
    }

    // Equal times pass, so fetching the same quote again makes it the winner and updating clears
    // cachedOnly instead of marking the row as carried over.
    if (p.hasQuoteTime && previous.hasQuoteTime) return p.asOf >= previous.asOf;
    // With a time missing on either side, only the Tehran days are compared. An untimed board row
    // is stamped at the start of its day, so comparing instants would make it lose to a timed row
    // from that same day.
    const CivilDay day = tehranDay(p.asOf);
    const CivilDay previousDay = tehranDay(previous.asOf);
    if (day < previousDay) return false;
    // An untimed repeat of the same price does not replace the timed row of its day.
    const bool echo = sourceOf(p) == sourceOf(previous) && !p.hasQuoteTime && previous.hasQuoteTime
                      && p.amount == previous.amount && day == previousDay;
    return !echo;
}

// Whether candidate `p` beats the best so far.
bool beats(const MetalRate& p, const MetalRate& best, Date at)
{
    if (p.asset == MetalAsset::worldOunce) {
        const bool pFresh = isFreshSpot(p, at);
        const bool bestFresh = isFreshSpot(best, at);
        // For the ounce, a live spot price comes first, then the later time. On equal times spot
        // beats board, and a full tie keeps the entry that came earlier in the batch.
        if (pFresh != bestFresh) return pFresh;
        if (p.asOf != best.asOf) return p.asOf > best.asOf;
        return isSpot(p) && !isSpot(best);
    }
    const bool pFresh = !p.isStale(at);
    const bool bestFresh = !best.isStale(at);
    if (pFresh != bestFresh) return pFresh;
    // Times decide between two stale prices or two from one source. Two fresh prices from
    // different sources skip this line, and nerkhAra wins below even with the earlier time.
    if (!pFresh || sourceOf(p) == sourceOf(best)) return p.asOf > best.asOf;
    return sourceOf(p) == LocalRateSource::nerkhAra;
}

} // namespace

const MetalSnapshot& MetalSnapshot::empty()
{
    static const MetalSnapshot snapshot;
    return snapshot;
}

MetalSnapshot MetalSnapshot::preview(Date now)
{
    struct Sample {
        MetalAsset asset;
        long long amount;
    };
    static constexpr Sample samples[] = {
        {MetalAsset::gold18k, 25'780'000},  {MetalAsset::emami, 262'800'000},
        {MetalAsset::halfCoin, 134'500'000}, {MetalAsset::quarterCoin, 71'600'000},
        {MetalAsset::worldOunce, 3'600},
    };
    std::vector<MetalRate> rates;
    for (const Sample& sample : samples) {
        MetalRate rate{sample.asset, Decimal(sample.amount), now, true};
        rate.spotFeed = sample.asset == MetalAsset::worldOunce;
        rates.push_back(rate);
    }
    FiatRate dollar{FiatCurrency::usd, Decimal(297'800), now};
    dollar.hasQuoteTime = true;
    // Going through the normal merge puts the samples in MetalAsset order and attaches the dollar
    // to the ounce.
    return empty().updating(rates, dollar, now);
}

std::optional<MetalRate> MetalSnapshot::row(MetalAsset asset) const
{
    for (const MetalRate& rate : rows)
        if (rate.asset == asset) return rate;
    return std::nullopt;
}

MetalSnapshot MetalSnapshot::updating(const std::vector<MetalRate>& rates, const std::optional<FiatRate>& dollar,
                                      Date at) const
{
    MetalSnapshot result;
    for (const MetalAsset asset : MetalAsset::allCases()) {
        const std::optional<MetalRate> previous = row(asset);
        // Points into `rates`, so no entry is copied until the winner is known.
        const MetalRate* best = nullptr;
        for (const MetalRate& p : rates) {
            if (p.asset != asset || p.amount <= Decimal(0) || p.asOf - at > allowedLead) continue;
            if (previous && !isCandidate(p, *previous, at)) continue;
            if (!best || beats(p, *best, at)) best = &p;
        }

        std::optional<MetalRate> next;
        if (best) {
            next = *best;
            next->cachedOnly = false;
        } else if (previous) {
            next = *previous;
            next->cachedOnly = true;
        }
        if (!next) continue;
        // Replaces the conversion on a carried-over ounce too, and a merge without a dollar clears
        // the one it had.
        if (asset == MetalAsset::worldOunce) next->conversion = dollar;
        result.rows.push_back(std::move(*next));
    }
    return result;
}

Json MetalSnapshot::toJson() const
{
    Json list = Json::array();
    for (const MetalRate& rate : rows) list.push_back(rate.toJson());
    Json object = Json::object();
    object["rows"] = std::move(list);
    return object;
}

std::optional<MetalSnapshot> MetalSnapshot::fromJson(const Json& object)
{
    const Json* list = member(object, "rows");
    if (!list || !list->is_array()) return std::nullopt;
    MetalSnapshot snapshot;
    for (const Json& element : *list) {
        auto rate = MetalRate::fromJson(element);
        // One unreadable row rejects the whole snapshot, while an empty list gives a valid
        // snapshot without rows.
        if (!rate) return std::nullopt;
        snapshot.rows.push_back(std::move(*rate));
    }
    return snapshot;
}

std::ostream& operator<<(std::ostream& out, const MetalSnapshot& snapshot)
{
    return out << dumpJson(snapshot.toJson());
}

} // namespace tirak
