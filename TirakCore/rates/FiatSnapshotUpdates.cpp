// The update rules of the rate snapshot: the board update with its
// per-currency choice, the listings update, the spot update of the world
// ounce, the hourly moves and the sample snapshot.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <algorithm>

namespace tirak {

namespace {

// The Tehran calendar day is the unit for comparing quotes when one of them has a date but no
// time.
CivilDay tehranDay(Date date) { return CivilDay::from(date, TimeZoneID{"Asia/Tehran"}); }

LocalRateSource comparisonSource(const FiatRate& rate) { return rate.localSource.value_or(LocalRateSource::nerkhsanj); }

bool isNerkhAra(const FiatRate& rate) { return rate.localSource == LocalRateSource::nerkhAra; }

// Ids missing from `incoming` keep their quote. On equal times the incoming quote wins, so a
// corrected value with an unchanged time gets through; an older one is dropped.
void mergeNewer(ListedQuotes& into, const ListedQuotes& incoming)
{
    for (const auto& [id, quote] : incoming) {
        const auto found = into.find(id);
        if (found == into.end())
            into.emplace(id, quote);
        else if (quote.asOf >= found->second.asOf)
            found->second = quote;
    }
}

// One fetch, seen by the per-currency choice.
struct BoardFetch {
    // These refer to locals and parameters of updatingBoard(), so a BoardFetch must not outlive
    // that call.
    const std::vector<FiatRate>& usable;
    const std::optional<FiatRate>& dollar;
    const std::optional<Decimal>& referenceDollar;
    const std::optional<GlobalCurrencyRates>& global;
    Date at;
};

// Keeps a fetched row from taking the price back in time. A fresh row of another venue passes even
// if it is older than the previous one. Otherwise two timed quotes compare by the instant; if
// either has only a date, the Tehran day decides, so a date-only row still passes against a 14:00
// quote of the same day.
bool keepsAgainstPrevious(const FiatRate& r, const std::optional<FiatRate>& previous, Date at)
{
    if (!previous) return true;
    if (r.venueKey() != previous->venueKey() && !r.isStale(at)) return true;
    if (r.hasQuoteTime && previous->hasQuoteTime) return r.asOf >= previous->asOf;
    return tehranDay(r.asOf) >= tehranDay(previous->asOf);
}

// Whether candidate `p` beats the best so far: fresh over stale, NerkhAra over
// the board when both are fresh, the later quote otherwise.
bool beats(const FiatRate& p, const FiatRate& best, Date at)
{
    const bool pFresh = !p.isStale(at);
    const bool bestFresh = !best.isStale(at);
    if (pFresh != bestFresh) return pFresh;
    if (!pFresh || comparisonSource(p) == comparisonSource(best)) return p.asOf > best.asOf;
    return isNerkhAra(p);
}

// A price made from the dollar: dated and sourced so that it expires like a NerkhAra quote.
FiatRate derivedRate(FiatCurrency currency, Decimal toman, Date asOf, const FiatRate& dollar)
{
    FiatRate rate{currency, toman, asOf};
    rate.hasQuoteTime = true;
    rate.localSource = LocalRateSource::nerkhAra;
    rate.venue = "FX-" + dollar.venueKey();
    return rate;
}

// Replaces the plain best candidate by a price that fits the selected dollar. It tries a fresh
// price from outside NerkhAra, then a rescaled NerkhAra price, then the per-dollar table, and last
// falls back to `chosen`. Without a fresh dollar nothing can be derived.
std::optional<FiatRate> selectedRow(FiatCurrency currency, const std::vector<const FiatRate*>& candidates,
                                    const std::optional<FiatRate>& chosen, const BoardFetch& fetch)
{
    if (currency == FiatCurrency::usd) return fetch.dollar ? fetch.dollar : chosen;
    if (!fetch.dollar) return chosen;
    const FiatRate& dollar = *fetch.dollar;

    std::vector<const FiatRate*> fresh;
    for (const FiatRate* r : candidates)
        if (!r->isStale(fetch.at)) fresh.push_back(r);

    // A fresh price of a venue other than the NerkhAra site is used as it is,
    // preferably from the dollar's own venue.
    const std::string dollarVenue = dollar.venueKey();
    std::vector<const FiatRate*> pool;
    for (const FiatRate* r : fresh)
        if (!isNerkhAra(*r) && r->venueKey() == dollarVenue) pool.push_back(r);
    if (pool.empty())
        for (const FiatRate* r : fresh)
            if (!isNerkhAra(*r)) pool.push_back(r);
    if (!pool.empty()) {
        const FiatRate* latest = pool.front();
        for (const FiatRate* r : pool)
            if (r->asOf > latest->asOf) latest = r;
        return *latest;
    }

    // A NerkhAra price is quoted against the site's own dollar: rescale it to the selected one.
    const auto base = std::find_if(fresh.begin(), fresh.end(), [](const FiatRate* r) { return isNerkhAra(*r); });
    // A euro at 110000 against a reference dollar of 100000 is worth 1.1 dollars; with a selected
    // dollar of 102000 it becomes 112200. The earlier of the two times is used, so the price
    // expires with its older part. A missing or non-positive reference skips this step.
    if (base != fresh.end() && fetch.referenceDollar && *fetch.referenceDollar > Decimal(0)) {
        const Decimal toman = ((*base)->toman / *fetch.referenceDollar) * dollar.toman;
        return derivedRate(currency, toman, std::min((*base)->asOf, dollar.asOf), dollar);
    }
    // The table gives units per dollar, so the dollar price is divided: at 0.5 units per dollar
    // and a dollar of 100000, one unit costs 200000.
    if (fetch.global)
        if (const auto units = fetch.global->unitPerDollar(currency, fetch.at))
            return derivedRate(currency, dollar.toman / *units, dollar.asOf, dollar);
    return chosen;
}

// Settles one currency: filters the fetched rows against the previous one, takes the best, lets
// selectedRow() override it, then fills in the change and records the price. Carried and stale
// rows return before the last two steps, so `history` gains fresh prices only. The result is none
// when there is neither a new nor a previous row.
std::optional<FiatRate> choose(FiatCurrency currency, const std::optional<FiatRate>& previous, const BoardFetch& fetch,
                               std::vector<FiatObservation>& history)
{
    const Date at = fetch.at;
    std::vector<const FiatRate*> candidates;
    for (const FiatRate& r : fetch.usable)
        if (r.currency == currency && keepsAgainstPrevious(r, previous, at)) candidates.push_back(&r);

    std::optional<FiatRate> chosen;
    for (const FiatRate* p : candidates)
        if (!chosen || beats(*p, *chosen, at)) chosen = *p;

    std::optional<FiatRate> selected = selectedRow(currency, candidates, chosen, fetch);
    const auto carried = [&]() -> std::optional<FiatRate> {
        if (!previous) return std::nullopt;
        FiatRate row = *previous;
        row.cachedOnly = true;
        return row;
    };
    if (!selected) return carried();

    const bool sameVenue = previous && previous->venueKey() == selected->venueKey();
    // A date-only repeat of the price a timed row already showed that day adds nothing.
    if (sameVenue && !selected->hasQuoteTime && previous->hasQuoteTime && selected->toman == previous->toman
        && tehranDay(selected->asOf) == tehranDay(previous->asOf))
        return carried();

    if (selected->isStale(at)) return selected;

    // A percent supplied by the source is kept. Otherwise the change is measured against the
    // previous row of the same venue, at most 86400 s older: from 100000 to 101000 the ratio is
    // 1.01 and the change 1 %. The same price at the same time is the same quote met again and
    // keeps its earlier percent; at a later time it gets none.
    if (!selected->changePercent && sameVenue) {
        const auto since = selected->asOf - previous->asOf;
        if (since >= Date::duration::zero() && since <= FiatSnapshot::changeWindow) {
            if (selected->toman != previous->toman) {
                if (const auto ratio = selected->toman.dividedBy(previous->toman))
                    selected->changePercent = (*ratio - Decimal(1)) * Decimal(100);
            } else if (selected->asOf == previous->asOf) {
                selected->changePercent = previous->changePercent;
            }
        }
    }

    const std::string venueKey = selected->venueKey();
    // A quote fetched again has the same currency, time and venue; removing the earlier entry
    // keeps it from being recorded twice, and the latest price for that moment stands.
    std::erase_if(history, [&](const FiatObservation& o) {
        return o.currency == currency && o.at == selected->asOf && o.venueKey() == venueKey;
    });
    history.push_back(FiatObservation{currency, selected->asOf, selected->toman, selected->localSource, selected->venue});
    return selected;
}

} // namespace

// The order matters: old history is dropped before new prices are added, the dollar is picked
// before the currencies derived from it, and the metals need the chosen dollar row.
FiatSnapshot FiatSnapshot::updatingBoard(const std::vector<FiatRate>& newRows, const std::vector<MetalRate>& newMetals,
                                         const ListedQuotes& bulletin, const std::optional<Decimal>& referenceDollar,
                                         const std::optional<GlobalCurrencyRates>& global, Date at) const
{
    // hourlyAlerts() looks for prices 3600 s before a row's own time, give or take 165 s, so the
    // window has to reach back further than 3765 s.
    std::vector<FiatObservation> recent;
    for (const FiatObservation& o : history)
        if (at - o.at <= historyWindow) recent.push_back(o);

    // Zero and negative prices are dropped here because later steps divide by stored prices. A
    // quote 30 s ahead passes, one 31 s ahead does not.
    std::vector<FiatRate> usable;
    for (const FiatRate& r : newRows)
        if (r.toman > Decimal(0) && r.asOf - at <= futureTolerance) usable.push_back(r);

    // The dollar: the highest fresh price; on equal prices the later quote, then the earlier row.
    std::optional<FiatRate> dollar;
    for (const FiatRate& r : usable) {
        if (r.currency != FiatCurrency::usd || r.isStale(at)) continue;
        if (!dollar || r.toman > dollar->toman || (r.toman == dollar->toman && r.asOf > dollar->asOf)) dollar = r;
    }

    const BoardFetch fetch{usable, dollar, referenceDollar, global, at};
    std::vector<FiatRate> chosenRows;
    for (const FiatCurrency currency : FiatCurrency::allCases())
        if (auto next = choose(currency, row(currency), fetch, recent)) chosenRows.push_back(std::move(*next));

    FiatSnapshot result = *this;
    // Taken from the chosen rows and not from `dollar`, so without a fresh dollar the metals still
    // get the carried or stale row, if there is one.
    std::optional<FiatRate> newDollar;
    for (const FiatRate& r : chosenRows)
        if (r.currency == FiatCurrency::usd) {
            newDollar = r;
            break;
        }
    result.storedMetals = metals().updating(newMetals, newDollar, at);
    ListedQuotes mergedBulletin = commodityBulletin.value_or(ListedQuotes{});
    mergeNewer(mergedBulletin, bulletin);

    result.checkedAt = at;
    result.rows = std::move(chosenRows);
    result.history = std::move(recent);
    result.commodityBulletin = std::move(mergedBulletin);
    // Left unset, this would keep needsCatalogUpgrade() true after a board update until a listings
    // update arrives.
    if (!result.storedListed) result.storedListed = ListedQuotes{};
    result.checkedCurrencyCount = catalogueSize;
    return result;
}

// `listedCheckedAt` moves even when no quote is accepted, and stored quotes absent from the fetch
// stay. The board part's members are carried over unchanged.
FiatSnapshot FiatSnapshot::updatingListings(const ListedQuotes& quotes, Date at) const
{
    ListedQuotes accepted;
    for (const auto& [id, quote] : quotes)
        if (quote.value.isFinite() && quote.value > Decimal(0) && quote.asOf - at <= futureTolerance)
            accepted.emplace(id, quote);
    FiatSnapshot result = *this;
    ListedQuotes merged = storedListed.value_or(ListedQuotes{});
    mergeNewer(merged, accepted);
    result.storedListed = std::move(merged);
    result.listedCheckedAt = at;
    return result;
}

// Merges the world ounce apart from the other metals: `base` holds just `previous`, and the
// candidates are the spot quote and the board's own ounce. The current ounce is left out of
// `next`, so it is not doubled when the merged rows are added. The check times, and with them
// revision(), stay as they were.
FiatSnapshot FiatSnapshot::withSpotQuote(const std::optional<MetalRate>& quote, const std::optional<MetalRate>& previous,
                                         Date at) const
{
    const MetalSnapshot current = metals();
    // A board ounce still counts against the spot price; a spot or carried one is `previous`'s business.
    std::optional<MetalRate> currentOunce = current.row(MetalAsset::worldOunce);
    if (currentOunce && (currentOunce->spotFeed.value_or(false) || currentOunce->cachedOnly)) currentOunce.reset();

    MetalSnapshot base;
    if (previous) base.rows.push_back(*previous);
    std::vector<MetalRate> rates;
    if (quote) rates.push_back(*quote);
    if (currentOunce) rates.push_back(*currentOunce);
    const MetalSnapshot merged = base.updating(rates, row(FiatCurrency::usd), at);

    MetalSnapshot next;
    for (const MetalRate& rate : current.rows)
        if (rate.asset != MetalAsset::worldOunce) next.rows.push_back(rate);
    next.rows.insert(next.rows.end(), merged.rows.begin(), merged.rows.end());
    FiatSnapshot result = *this;
    result.storedMetals = std::move(next);
    return result;
}

// Looks back from the row's own quote time, not from `at`. For a row of 12:00 the target is 11:00;
// of observations at 10:58 and 11:03 the first is nearer, and its 120 s are within the 165 s
// allowed. With just the 11:03 one, 180 s away, the currency is skipped. Observations of another
// venue are ignored, so a change of venue does not look like a move.
std::vector<HourlyFiatMove> FiatSnapshot::hourlyAlerts(Date at) const
{
    std::vector<HourlyFiatMove> moves;
    for (const FiatRate& r : rows) {
        if (r.isStale(at)) continue;
        const Date target = r.asOf - hourlyLookBack;
        const std::string venueKey = r.venueKey();
        const FiatObservation* nearest = nullptr;
        Date::duration nearestDistance{};
        for (const FiatObservation& o : history) {
            if (o.currency != r.currency || o.toman <= Decimal(0) || o.venueKey() != venueKey) continue;
            const auto distance = o.at > target ? o.at - target : target - o.at;
            if (!nearest || distance < nearestDistance) {
                nearest = &o;
                nearestDistance = distance;
            }
        }
        if (!nearest || nearestDistance > hourlyMatchWindow) continue;
        const Decimal percent = (r.toman - nearest->toman) * Decimal(100) / nearest->toman;
        // A rise from 100000 to 101500 gives 1.5 and is reported; exactly 1 % is not. Falls count
        // by their size.
        if (percent.abs() > Decimal(1)) moves.push_back(HourlyFiatMove{r.currency, percent});
    }
    std::stable_sort(moves.begin(), moves.end(),
                     [](const HourlyFiatMove& a, const HourlyFiatMove& b) { return a.percent.abs() > b.percent.abs(); });
    return moves;
}

// Runs the samples through the real update rules from an empty snapshot, so the result has history
// and both check times. The samples carry no source, so they are not rescaled like NerkhAra rows.
FiatSnapshot FiatSnapshot::preview(Date now)
{
    struct Sample {
        FiatCurrency currency;
        const char* toman;
        const char* change;
    };
    static constexpr Sample samples[] = {
        {FiatCurrency::usd, "297800", "-0.46"}, {FiatCurrency::eur, "324500", "0.32"},
        {FiatCurrency::aed, "81300", "-0.26"},  {FiatCurrency::tryLira, "5960", "0.21"},
        {FiatCurrency::cny, "44800", "-0.18"},  {FiatCurrency::gbp, "385432", "-0.72"},
        {FiatCurrency::cad, "206998", "-0.47"}, {FiatCurrency::aud, "195456", "-0.77"},
        {FiatCurrency::chf, "351255", "-0.87"}, {FiatCurrency::iqd, "195.1", "-0.3"},
        {FiatCurrency::sar, "78803", "-0.3"},   {FiatCurrency::rub, "3588.2", "-0.52"},
        {FiatCurrency::afn, "4439.1", "-0.99"}, {FiatCurrency::amd, "820.46", "-0.31"},
        {FiatCurrency::gel, "114084", "-0.31"}, {FiatCurrency::azn, "173728", "-0.33"},
        {FiatCurrency::omr, "768558", "-0.3"},  {FiatCurrency::qar, "81184", "-0.3"},
        {FiatCurrency::kwd, "945634", "-0.56"}, {FiatCurrency::inr, "3198.8", "0.53"},
    };
    std::vector<FiatRate> sampleRows;
    for (const Sample& sample : samples) {
        FiatRate rate{sample.currency, *Decimal::parse(sample.toman), now, Decimal::parse(sample.change)};
        rate.hasQuoteTime = true;
        sampleRows.push_back(rate);
    }
    return empty()
        .updatingBoard(sampleRows, MetalSnapshot::preview(now).rows, {}, std::nullopt, std::nullopt, now)
        .updatingListings({}, now);
}

} // namespace tirak
