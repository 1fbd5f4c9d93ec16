/*
 * Gathers one set of Tehran quotes in two stages that share a single budget. Both archive files
 * are downloaded and decoded side by side and merged, then neededListings picks what is absent or
 * old, and those listings go to the live endpoints as children of runBounded. The children write
 * into the one merged map under a mutex, through mergeLiveQuotes. The list of needed listings has
 * to be finished before the first child runs, because it is read from that same map.
 */
#include "TirakCore/listed/TehranExchangeFeed.h"

#include "TirakCore/listed/TehranArchive.h"
#include "TirakCore/listed/TehranLiveEndpoints.h"
#include "TirakCore/platform/Concurrency.h"

#include <functional>
#include <mutex>

namespace tirak::IranListedMarkets {

namespace {

// An archived quote older than this is asked for again.
constexpr auto freshness = std::chrono::seconds(900);

bool isIndex(const Listing& listing)
{
    return listing.item.group == ListedGroup::iranIndex;
}

} // namespace

std::vector<const Listing*> neededListings(const ListedQuotes& board, const ListedQuotes& merged, Date now)
{
    // With now at 12:00:00 the cutoff is 11:45:00, and a quote stamped exactly 11:45:00 still
    // counts as young.
    const Date cutoff = now - freshness;
    // One young row clears the flag for the whole board, so a share with an old last trade is not
    // asked for again while the file itself is current. An empty board leaves the flag true.
    bool boardStale = true;
    for (const auto& [id, quote] : board)
        if (quote.asOf >= cutoff) boardStale = false;

    std::vector<const Listing*> needed;
    for (const Listing& listing : listings()) {
        const auto held = merged.find(listing.item.id);
        const bool wanted = merged.empty() || held == merged.end()
                            || (isIndex(listing) ? held->second.asOf < cutoff : boardStale);
        if (wanted) needed.push_back(&listing);
    }
    return needed;
}

void mergeLiveQuotes(ListedQuotes& into, const ListedQuotes& incoming)
{
    for (const auto& [id, quote] : incoming) {
        const auto held = into.find(id);
        // At equal times the incoming quote wins, so a live answer stamped like the archive's row
        // still replaces it.
        if (held == into.end()) into.emplace(id, quote);
        else if (quote.asOf >= held->second.asOf) held->second = quote;
    }
}

ListedQuotes fetch(HttpClient& session, std::stop_token stop)
{
    return fetch(session, FeedOptions{}, std::move(stop));
}

ListedQuotes fetch(HttpClient& session, const FeedOptions& options, std::stop_token stop)
{
    try {
        const auto clock = options.clock ? options.clock : Clock::system();
        // The uptime deadline decides what may still be sent; the hard stop
        // aborts whatever is in flight when the budget ends on the steady clock.
        const DeadlineStop hardStop(std::chrono::steady_clock::now() + options.budget, stop);
        const FeedClient client(session, clock->uptime() + options.budget, hardStop.token(), clock,
                                options.mirrorDelay);

        auto [board, indexArchive] = runBoth(
            [&]() noexcept {
                try {
                    return client.archive("latest.csv", decodeBoardArchive);
                } catch (...) {
                    return ListedQuotes{};
                }
            },
            [&] { return client.archive("indices.json", decodeIndexArchive); });

        // The index file's values stand over the board's rows, whatever their times.
        ListedQuotes merged = board;
        for (auto& [id, quote] : indexArchive) merged.insert_or_assign(id, std::move(quote));

        const auto needed = neededListings(board, merged, clock->now());
        std::mutex mutex;
        std::vector<std::function<bool(std::stop_token)>> children;
        // Children hold references to the mutex, the map and the client, so none may outlive this
        // block. The request runs before the lock is taken, which keeps a slow answer from holding
        // up the other merges.
        const auto addChild = [&](std::function<ListedQuotes()> work) {
            children.emplace_back([&mutex, &merged, work = std::move(work)](std::stop_token) noexcept {
                try {
                    const ListedQuotes quotes = work();
                    std::lock_guard lock(mutex);
                    mergeLiveQuotes(merged, quotes);
                    return true;
                } catch (...) {
                    return false;
                }
            });
        };
        // One request per board covers all of its indices.
        for (const int board : {1, 2}) {
            const bool wanted = std::any_of(needed.begin(), needed.end(), [&](const Listing* listing) {
                return isIndex(*listing) && indexBoard(*listing) == board;
            });
            if (wanted) addChild([&client, board] { return indices(board, client); });
        }
        // Shares and funds have no common request, so each gets a child of its own.
        for (const Listing* listing : needed)
            if (!isIndex(*listing)) addChild([&client, listing] { return closingPrice(*listing, client); });

        runBounded(children, children.size(), hardStop.token());
        return merged;
    } catch (...) {
        return {};
    }
}

} // namespace tirak::IranListedMarkets
