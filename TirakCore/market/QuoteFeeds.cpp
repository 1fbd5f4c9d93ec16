/*
 * Asks three exchanges side by side and gathers the quotes their answers yield. The regular fetch
 * covers the whole catalogue, with Nobitex and Wallex on threads of their own and Tabdeal started
 * from the calling thread. The tracking fetch covers one coin and tether, and reads Nobitex and
 * Wallex book by book. The private helpers share one path: check the host, send the request,
 * decode the answer, make the quote. A step that fails ends that helper with an empty result, so
 * the other exchanges' quotes still come through.
 */
#include "TirakCore/market/QuoteFeeds.h"

#include "TirakCore/market/NobitexFeed.h"
#include "TirakCore/market/OrderBook.h"
#include "TirakCore/market/TabdealFeed.h"
#include "TirakCore/market/WallexFeed.h"
#include "TirakCore/platform/Concurrency.h"
#include "TirakCore/platform/Configuration.h"

#include <algorithm>
#include <functional>
#include <future>
#include <iterator>

namespace tirak {

namespace {

using namespace std::chrono;

void append(std::vector<MarketQuote>& to, std::vector<MarketQuote> from)
{
    // `from` is the function's own copy, so its elements can be moved out without touching the
    // caller's data.
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

} // namespace

QuoteFeeds::Hosts QuoteFeeds::Hosts::fromConfiguration()
{
    const auto& configuration = Configuration::current();
    return Hosts{configuration.service("nobitex"), configuration.service("wallex"), configuration.service("tabdeal")};
}

QuoteFeeds::QuoteFeeds(MarketHTTP& http, Hosts hosts)
    : QuoteFeeds(http, std::move(hosts), Timing{})
{
}

// Only a reference to the MarketHTTP is kept, so the caller must keep that object alive as long as
// this one.
QuoteFeeds::QuoteFeeds(MarketHTTP& http, Hosts hosts, Timing timing)
    : http_(http)
    , hosts_(std::move(hosts))
    , timing_(timing)
{
}

std::vector<MarketQuote> QuoteFeeds::fetch(std::stop_token stop) const
{
    // std::launch::async makes both start at once; a deferred task would not run until get().
    // Nobitex has up to two requests in flight, Wallex one and Tabdeal depthRequestsInFlight, 4 by
    // default, which makes the seven the header promises.
    auto nobitex = std::async(std::launch::async, [&] { return nobitexQuotes(stop); });
    auto wallex = std::async(std::launch::async, [&] { return wallexQuotes(stop); });
    auto tabdeal = tabdealQuotes(CryptoAsset::catalog(), false, stop);
    // Results are collected in a fixed order, whichever exchange finishes first.
    std::vector<MarketQuote> quotes = nobitex.get();
    append(quotes, wallex.get());
    append(quotes, std::move(tabdeal));
    return quotes;
}

std::vector<MarketQuote> QuoteFeeds::fetch(CryptoAsset tracking, std::stop_token stop) const
{
    if (!tracking.isOffered())
        return {};
    // Declared before the futures because both tasks below use it by reference. A future from
    // std::async waits for its task when destroyed, so the vector outlives them even on an early
    // exit.
    std::vector<CryptoAsset> coins{tracking};
    if (tracking != CryptoAsset::usdt)
        coins.push_back(CryptoAsset::usdt);

    auto tabdeal = std::async(std::launch::async, [&] { return tabdealQuotes(coins, true, stop); });
    auto status = std::async(std::launch::async, [&]() -> std::optional<NobitexFeed::MarketStatus> {
        if (!hosts_.nobitex)
            return std::nullopt;
        const auto answer = http_.get(joinURL(*hosts_.nobitex, NobitexFeed::statusPath(coins)),
                                      timing_.requestTimeout, liveCacheLifetime, stop);
        return answer ? NobitexFeed::decodeStatus(answer->data) : std::nullopt;
    });

    std::vector<std::function<std::optional<MarketQuote>(std::stop_token)>> books;
    // For bitcoin this makes four tasks: Wallex and Nobitex for bitcoin, then both for tether. The
    // bound passed to runBounded equals their number, so none has to wait for another.
    for (const CryptoAsset asset : coins) {
        books.emplace_back([this, asset](std::stop_token token) { return wallexBook(asset, token); });
        books.emplace_back([this, asset](std::stop_token token) { return nobitexBook(asset, token); });
    }
    const auto booked = runBounded(books, books.size(), stop);
    // The status is asked alongside the books instead of before them, which saves a round trip; a
    // closed market's book is therefore fetched and dropped in the loop below.
    const auto open = status.get();

    std::vector<MarketQuote> quotes;
    for (const auto& result : booked) {
        // Two optionals are nested here: the outer one belongs to runBounded, the inner one is the
        // task's own answer.
        if (!result || !*result)
            continue;
        const MarketQuote& quote = **result;
        // A Nobitex book counts only while its market is known to be open.
        if (quote.exchange == MarketExchange::nobitex && !(open && open->isOpen(quote.asset)))
            continue;
        quotes.push_back(quote);
    }
    append(quotes, tabdeal.get());
    return quotes;
}

std::vector<MarketQuote> QuoteFeeds::nobitexQuotes(std::stop_token stop) const
{
    if (!hosts_.nobitex)
        return {};
    const std::string& host = *hosts_.nobitex;
    auto [statusAnswer, booksAnswer] = runBoth(
        [&] { return http_.get(joinURL(host, NobitexFeed::statusPath(CryptoAsset::catalog())), timing_.requestTimeout,
                               milliseconds(0), stop); },
        [&] { return http_.get(joinURL(host, NobitexFeed::allBooksPath()), timing_.requestTimeout, milliseconds(0),
                               stop); });
    // Without the status no book can be trusted to come from an open market.
    const auto status = statusAnswer ? NobitexFeed::decodeStatus(statusAnswer->data) : std::nullopt;
    if (!status || !booksAnswer)
        return {};
    const auto books = NobitexFeed::decodeBooks(booksAnswer->data);
    if (!books)
        return {};
    // The quotes take the check time of the books answer, not of the status answer, since the
    // prices come from the books.
    return NobitexFeed::quotes(*status, *books, booksAnswer->checked);
}

// Does not look at the market status; the tracking fetch has to filter the result by it.
std::optional<MarketQuote> QuoteFeeds::nobitexBook(CryptoAsset asset, std::stop_token stop) const
{
    if (!hosts_.nobitex)
        return std::nullopt;
    const auto answer =
        http_.get(joinURL(*hosts_.nobitex, NobitexFeed::bookPath(asset)), timing_.requestTimeout, milliseconds(0), stop);
    if (!answer)
        return std::nullopt;
    const auto book = OrderBook::decode(answer->data);
    return book ? NobitexFeed::quote(asset, *book, answer->checked) : std::nullopt;
}

std::vector<MarketQuote> QuoteFeeds::wallexQuotes(std::stop_token stop) const
{
    if (!hosts_.wallex)
        return {};
    const auto answer =
        http_.get(joinURL(*hosts_.wallex, WallexFeed::marketsPath()), timing_.requestTimeout, milliseconds(0), stop);
    if (!answer)
        return {};
    const auto markets = WallexFeed::decodeMarkets(answer->data);
    return markets ? WallexFeed::quotes(*markets, answer->checked) : std::vector<MarketQuote>{};
}

std::optional<MarketQuote> QuoteFeeds::wallexBook(CryptoAsset asset, std::stop_token stop) const
{
    if (!hosts_.wallex)
        return std::nullopt;
    const auto answer =
        http_.get(joinURL(*hosts_.wallex, WallexFeed::depthPath(asset)), timing_.requestTimeout, milliseconds(0), stop);
    if (!answer)
        return std::nullopt;
    const auto book = WallexFeed::decodeBook(answer->data);
    // decodeBook returns a variant, and any alternative other than a Book means no quote.
    if (const auto* decoded = std::get_if<WallexFeed::Book>(&book))
        return WallexFeed::bookQuote(asset, *decoded, answer->checked);
    return std::nullopt;
}

// Works in two stages: the exchange information tells which of the coins can be traded, then each
// of those gets a depth request of its own.
std::vector<MarketQuote> QuoteFeeds::tabdealQuotes(std::span<const CryptoAsset> coins, bool live,
                                                   std::stop_token stop) const
{
    if (!hosts_.tabdeal)
        return {};
    const std::string& host = *hosts_.tabdeal;
    // The deadline counts from the start of the pass, the exchange information included.
    DeadlineStop pass(steady_clock::now() + (live ? timing_.liveDeadline : timing_.regularDeadline), stop);

    const auto info = http_.get(joinURL(host, TabdealFeed::exchangeInfoPath(coins)), timing_.requestTimeout,
                                live ? duration_cast<milliseconds>(liveCacheLifetime) : milliseconds(0), stop);
    if (!info)
        return {};
    const auto markets = TabdealFeed::decodeMarkets(info->data);
    if (!markets)
        return {};

    std::vector<std::function<std::optional<MarketQuote>(std::stop_token)>> depths;
    for (const CryptoAsset asset : TabdealFeed::tradableCoins(*markets, coins)) {
        // The coin is captured by value because the loop variable is gone when the task runs. The
        // rest is captured by reference and lives until runBounded has returned.
        depths.emplace_back([&, asset](std::stop_token token) -> std::optional<MarketQuote> {
            // No request starts at or after the deadline, and none reaches past it.
            const milliseconds left = pass.remaining();
            if (left <= milliseconds::zero() || token.stop_requested())
                return std::nullopt;
            const auto answer = http_.get(joinURL(host, TabdealFeed::depthPath(asset)),
                                          std::min(timing_.requestTimeout, left), milliseconds(0), token);
            if (!answer)
                return std::nullopt;
            const auto book = OrderBook::decode(answer->data);
            return book ? TabdealFeed::quote(asset, *book, answer->checked) : std::nullopt;
        });
    }
    std::vector<MarketQuote> quotes;
    for (auto& result : runBounded(depths, timing_.depthRequestsInFlight, pass.token()))
        if (result && *result)
            quotes.push_back(std::move(**result));
    return quotes;
}

} // namespace tirak
