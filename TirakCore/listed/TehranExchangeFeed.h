#pragma once

// Current quotes of the 20 Tehran exchange listings: the public archive
// first, then the exchange's live service for what the archive lacks or has
// only in an old version, all within one 13 s budget.

#include "TirakCore/listed/IranListedMarkets.h"
#include "TirakCore/listed/ListedQuotes.h"
#include "TirakCore/listed/TehranFeedClient.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpClient.h"

#include <chrono>
#include <memory>
#include <stop_token>
#include <vector>

namespace tirak::IranListedMarkets {

struct FeedOptions {
    // Wall time of receipt and the uptime the budget is measured on.
    std::shared_ptr<Clock> clock = Clock::system();
    std::chrono::milliseconds budget{13'000};
    std::chrono::milliseconds mirrorDelay = FeedClient::defaultMirrorDelay;
};

// Quotes by listing id ("IR-TEDPIX"), whatever their age; a listing no source
// could give is absent. Never throws; returns by the end of the budget, or at
// once with what it has when `stop` is requested.
ListedQuotes fetch(HttpClient& session, std::stop_token stop = {});
ListedQuotes fetch(HttpClient& session, const FeedOptions& options, std::stop_token stop = {});

// Listings to ask the live service for, in catalogue order: those the merged
// archive lacks, indices older than 900 s, and every share and fund when no
// row of "latest.csv" (`board`, before merging) is that young.
std::vector<const Listing*> neededListings(const ListedQuotes& board, const ListedQuotes& merged, Date now);

// A live quote replaces the one held unless it is older.
void mergeLiveQuotes(ListedQuotes& into, const ListedQuotes& incoming);

} // namespace tirak::IranListedMarkets
