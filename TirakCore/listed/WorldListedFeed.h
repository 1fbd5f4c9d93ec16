#pragma once

// Quotes of the world indices and shares and of the world silver ounce from
// four public sources asked at once, the newer quote winning per instrument;
// and the download, number and time readers all world sources share.

#include "TirakCore/listed/ListedQuotes.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpClient.h"
#include "TirakCore/platform/Json.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tirak::WorldListedMarkets {

struct FeedOptions {
    // The moment each answer is parsed at.
    std::shared_ptr<Clock> clock = Clock::system();
    std::chrono::milliseconds timeout{18'000}; // each download
};

// Quotes by id: the 20 world instruments and "XAG", whichever the sources
// gave; possibly empty. Never throws; stops waiting for the remaining
// sources once all 21 ids are in, and returns at once when `stop` is requested.
ListedQuotes fetch(HttpClient& session, std::stop_token stop = {});
ListedQuotes fetch(HttpClient& session, const FeedOptions& options, std::stop_token stop = {});

// Merges one source's quotes: the later asOf wins; on equal times the
// incoming quote replaces only a delayed one.
void mergeNewerQuotes(ListedQuotes& into, const ListedQuotes& incoming);

// One GET accepting JSON: the body of a 2xx answer, else none. Sends the
// configured "User-Agent", "Lomarin/1.0" when the configuration has none.
std::optional<std::string> download(const std::string& url, HttpClient& session,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(18),
                                    std::stop_token stop = {});

// A price from a JSON number (exactly) or from a text such as " 1,234.50 " or
// "-0.42%": optional sign, digits, optional point and digits once grouping
// commas and one trailing "%" are gone. None for anything else.
std::optional<Decimal> decimal(const Json* value);

// A source's time: a bare date ("2025-06-05") is midnight UTC, a date-time
// without a zone is UTC, fractional seconds are kept.
std::optional<Date> timestamp(std::string_view text);

} // namespace tirak::WorldListedMarkets
