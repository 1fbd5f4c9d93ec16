#pragma once

// The HTTP client of the crypto exchange feeds: JSON GETs, a per-host cooldown
// after a 429, answers dated by the server's "Date" and "Age", and an optional
// short memory of the last answer per URL. Cooldowns and remembered answers
// live in this object only; each owner makes its own.

#include "TirakCore/market/FeedResponse.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpClient.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tirak {

class MarketHTTP {
public:
    // A cooldown without a usable "Retry-After".
    static constexpr std::chrono::seconds defaultCooldown{120};
    // "Retry-After" is outside input: no host is silenced for longer than this.
    static constexpr std::chrono::seconds maximumCooldown{3600};

    struct Options {
        // Larger bodies fail the request; the biggest feed, every Nobitex book at once, stays well below.
        std::size_t maxBodySize = defaultMaxBodySize;
    };

    explicit MarketHTTP(std::shared_ptr<HttpClient> client, std::shared_ptr<Clock> clock = Clock::system());
    MarketHTTP(std::shared_ptr<HttpClient> client, std::shared_ptr<Clock> clock, Options options);

    // GET `url` with "Accept: application/json". With a positive
    // `statusCacheLifetime`, an answer to the same URL received less than that
    // long ago is returned without a request (even while its host cools down),
    // and a successful answer is remembered. Never retries. Safe to call from
    // many threads; no lock is held while the request runs.
    FeedResult get(const std::string& url, std::chrono::milliseconds timeout,
                   std::chrono::milliseconds statusCacheLifetime = std::chrono::milliseconds(0),
                   std::stop_token cancellation = {});

    // An HTTP date ("Tue, 14 Nov 2023 22:13:20 GMT"); none unless the whole text matches.
    static std::optional<Date> httpDate(std::string_view text);

    // The host of a URL, without port or credentials; empty when it has none.
    static std::string host(std::string_view url);

private:
    struct Remembered {
        Date received;
        FeedResponse response;
    };

    std::shared_ptr<HttpClient> client_;
    std::shared_ptr<Clock> clock_;
    Options options_;

    std::mutex mutex_;
    std::map<std::string, Date, std::less<>> retryAfter_;         // host → no request before
    std::map<std::string, Remembered, std::less<>> statusCache_; // exact URL → last good answer
};

} // namespace tirak
