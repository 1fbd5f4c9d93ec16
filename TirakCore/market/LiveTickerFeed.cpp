/*
 * Picks a path by the watched instrument and returns both snapshots, working on the side that
 * instrument belongs to. A coin's quotes are fetched, filtered against the times already known and
 * merged by MarketSnapshot::build; anything else takes the rate board, with a gold spot overlay
 * for the world ounce. Callers pass in what they hold, and newer remembered data replaces it as
 * the base. The mutex guards the remembered coin snapshots and the spot state, and is released
 * during network requests so a slow host does not block other callers.
 */
#include "TirakCore/market/LiveTickerFeed.h"

#include "TirakCore/market/QuoteFeeds.h"
#include "TirakCore/platform/Configuration.h"
#include "TirakCore/rates/GoldSpotFeed.h"

namespace tirak {

namespace {

// A missing time counts as the distant past.
bool isLater(const std::optional<Date>& candidate, const std::optional<Date>& than)
{
    // Strict and false when both are missing, so on a tie the callers keep the snapshot they were
    // given.
    return candidate && (!than || *candidate > *than);
}

bool isAtOrAfter(const std::optional<Date>& candidate, const std::optional<Date>& than)
{
    return candidate && (!than || *candidate >= *than);
}

// At least `span` has passed since `since` (always, from the distant past).
bool hasAged(Date now, const std::optional<Date>& since, std::chrono::seconds span)
{
    return !since || now - *since >= span;
}

std::optional<std::string> goldSpotHost(const FiatRateService::Options& rates)
{
    // Given hosts win outright; the configuration is read only without them.
    return rates.hosts ? rates.hosts->goldSpot : Configuration::current().service("goldSpot");
}

// What the base snapshot already knows of this exchange's ask for the coin.
std::optional<Date> knownAsOf(const MarketSnapshot& base, const MarketQuote& quote)
{
    // The full quote list is searched first; the coin's row serves only when the list has no entry
    // for this exchange.
    for (const MarketQuote& known : base.quotes)
        if (known.asset == quote.asset && known.exchange == quote.exchange) return known.asOf;
    if (const auto row = base.row(quote.asset); row && row->quote.exchange == quote.exchange) return row->quote.asOf;
    return std::nullopt;
}

} // namespace

LiveTickerFeed::LiveTickerFeed(std::shared_ptr<HttpClient> session, std::optional<std::filesystem::path> fiatCacheURL)
    : LiveTickerFeed(std::move(session), std::move(fiatCacheURL), Options{})
{
}

// Members initialise in declaration order, which matters twice: clock_ must exist before http_ and
// the rate options use it, and goldSpot_ must read options.rates before the lambda for localBoard_
// moves it away.
LiveTickerFeed::LiveTickerFeed(std::shared_ptr<HttpClient> session, std::optional<std::filesystem::path> fiatCacheURL,
                               Options options)
    : clock_(options.clock ? options.clock : Clock::system())
    , quotes_(options.quotes ? std::move(options.quotes)
                             : TrackingSource([](MarketHTTP& http, CryptoAsset coin, std::stop_token stop) {
                                   const QuoteFeeds feeds(http, QuoteFeeds::Hosts::fromConfiguration());
                                   return feeds.fetch(coin, std::move(stop));
                               }))
    , goldSpot_(goldSpotHost(options.rates))
    , spotTimeout_(options.spotTimeout)
    , http_(session ? session : HttpClient::shared(), clock_)
    , localBoard_(std::move(fiatCacheURL), session ? session : HttpClient::shared(),
                  [&] {
                      FiatRateService::Options rates = std::move(options.rates);
                      rates.clock = clock_;
                      return rates;
                  }())
{
}

LiveTickerFeed::Snapshots LiveTickerFeed::refresh(const MarketInstrument& watched, const MarketSnapshot& crypto,
                                                  const FiatSnapshot& fiat, std::stop_token stop)
{
    if (stop.stop_requested()) return {crypto, fiat};
    if (const auto coin = watched.asCrypto()) return refreshCoin(*coin, crypto, fiat, stop);
    return refreshRates(watched.asMetal() == MetalAsset::worldOunce, crypto, fiat, stop);
}

LiveTickerFeed::Snapshots LiveTickerFeed::refreshCoin(CryptoAsset coin, const MarketSnapshot& crypto,
                                                      const FiatSnapshot& fiat, std::stop_token stop)
{
    MarketSnapshot base = crypto;
    {
        std::lock_guard lock(mutex_);
        // Watching a coin again starts from the feed's own snapshot when that one is newer.
        const auto last = lastCrypto_.find(coin);
        if (last != lastCrypto_.end() && isLater(last->second.updatedAt, crypto.updatedAt)) base = last->second;
    }
    // Runs without the lock, so of two overlapping calls for one coin the last to finish is the
    // one lastCrypto_ remembers.
    const std::vector<MarketQuote> fetched = quotes_(http_, coin, stop);
    if (stop.stop_requested()) return {base, fiat};

    // A quote older than what base already has from the same exchange says nothing new.
    std::vector<MarketQuote> kept;
    for (const MarketQuote& quote : fetched) {
        const auto known = knownAsOf(base, quote);
        // Equal times pass: with a known time of 12:00:10, a quote of 12:00:09 is dropped and
        // another of 12:00:10 is kept.
        if (!known || quote.asOf >= *known) kept.push_back(quote);
    }
    MarketSnapshot snapshot = MarketSnapshot::build(kept, base, clock_->now());
    {
        std::lock_guard lock(mutex_);
        lastCrypto_.insert_or_assign(coin, snapshot);
    }
    return {std::move(snapshot), fiat};
}

LiveTickerFeed::Snapshots LiveTickerFeed::refreshRates(bool ounce, const MarketSnapshot& crypto,
                                                       const FiatSnapshot& fiat, std::stop_token stop)
{
    const FiatSnapshot board = localBoard_.cached();
    FiatSnapshot base = isLater(board.checkedAt, fiat.checkedAt) ? board : fiat;

    if (hasAged(clock_->now(), base.checkedAt, boardAge)) {
        const FiatSnapshot refreshed = localBoard_.refresh(true, stop);
        // An answer without a check time, or with one older than base, is ignored so that the
        // board does not go back in time.
        if (refreshed.checkedAt && isAtOrAfter(refreshed.checkedAt, base.checkedAt)) {
            const Date checked = *refreshed.checkedAt;
            if (refreshed.rows.empty() && refreshed.metals().rows.empty()) {
                // Nothing came: the prices held move to the new check time, carried over and so stale.
                base = base.updatingBoard({}, {}, {}, std::nullopt, std::nullopt, checked).updatingListings({}, checked);
            } else {
                base = refreshed;
            }
        }
    }
    if (!ounce || stop.stop_requested()) return {crypto, base};

    FiatSnapshot current;
    {
        std::lock_guard lock(mutex_);
        // A newer board replaces the spot overlay.
        if (base.checkedAt && isAtOrAfter(base.checkedAt, lastSpotCheck_)) {
            // Taking over the board's time also delays the next spot request: after a board
            // checked at 12:00:00, none goes out before 12:00:30.
            lastSpotCheck_ = base.checkedAt;
            lastSpotSnapshot_.reset();
        }
        current = lastSpotSnapshot_.value_or(base);
        const Date now = clock_->now();
        if (!hasAged(now, lastSpotCheck_, spotSpacing)) return {crypto, current};
        // Claimed under the lock before the request goes out, so an overlapping call within the
        // next 30 s returns current instead of sending its own. A failed or stopped request uses
        // up the slot too.
        lastSpotCheck_ = now;
    }

    // Stays empty without a spot host, after a failed request or when the body does not decode;
    // withSpotQuote then has only the previous ounce row to go by.
    std::optional<MetalRate> spot;
    if (goldSpot_) {
        // The spot price is never served from the client's memory.
        const FeedResult answer = http_.get(joinURL(*goldSpot_, GoldSpotFeed::path), spotTimeout_,
                                            std::chrono::milliseconds(0), stop);
        if (stop.stop_requested()) return {crypto, current};
        if (answer.ok())
            if (const auto feed = GoldSpotFeed::decode(answer->data)) spot = feed->quote();
    }
    // The previous row comes from current, which may hold an earlier spot price, while the result
    // is built on base so that overlays do not pile up.
    const auto previous = current.metals().row(MetalAsset::worldOunce);
    FiatSnapshot result = base.withSpotQuote(spot, previous, clock_->now());
    {
        std::lock_guard lock(mutex_);
        lastSpotSnapshot_ = result;
    }
    return {crypto, std::move(result)};
}

} // namespace tirak
