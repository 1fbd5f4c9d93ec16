#pragma once

// The bounded HTTP client that every request of one Tehran feed run shares:
// one deadline on the uptime clock, one stop, and the hedged download of an
// archive file from its two mirrors.

#include "TirakCore/listed/ListedQuotes.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/HttpClient.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tirak::IranListedMarkets {

// Turns an archive file's bytes, received at `now`, into quotes.
using ArchiveDecoder = std::function<ListedQuotes(std::string_view data, Date now)>;

class FeedClient {
public:
    // Every read asks for at most this long, and never past the deadline.
    static constexpr std::chrono::milliseconds requestTimeout{12'000};
    // A read with this little time left is not worth sending.
    static constexpr std::chrono::milliseconds minimumWindow{150};
    // The second mirror is asked only when the first has nothing usable by then.
    static constexpr std::chrono::milliseconds defaultMirrorDelay{1'000};
    // The whole board of last trades is a few MiB; anything far larger is not it.
    static constexpr std::size_t maxAnswerSize = 16 * 1024 * 1024;

    // Hosts come from the configuration: "tehranExchange" (the live service's
    // origin), "tehranArchive" and "tehranArchiveMirror" (raw-file and CDN
    // hosts) with "tehranArchiveOwner" (the repository owner's account).
    FeedClient(HttpClient& session, Uptime deadline, std::stop_token stop = {},
               std::shared_ptr<Clock> clock = Clock::system(),
               std::chrono::milliseconds mirrorDelay = defaultMirrorDelay);

    // One GET: the body of a 200 answer, else none. Sends nothing when the feed
    // or `cancel` is stopped or when 150 ms or less remain before the deadline.
    std::optional<std::string> read(const std::string& url, std::chrono::milliseconds timeout,
                                    std::stop_token cancel = {}) const;

    // The file from the first mirror that yields a non-empty result; the
    // second mirror is asked after the mirror delay, and the loser is cancelled.
    ListedQuotes archive(std::string_view file, const ArchiveDecoder& decode) const;

    // The URL of a live endpoint path ("Index/GetIndexB1LastAll/All/1"); none
    // when the live service is not configured.
    std::optional<std::string> liveURL(std::string_view path) const;

    // Base addresses of the configured mirrors, in order, each ending in "/".
    const std::vector<std::string>& mirrors() const { return mirrors_; }

    Date now() const { return clock_->now(); }
    std::stop_token stopToken() const { return stop_; }

private:
    HttpClient* session_;
    Uptime deadline_;
    std::stop_token stop_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds mirrorDelay_;
    std::optional<std::string> apiRoot_;
    std::vector<std::string> mirrors_;
};

} // namespace tirak::IranListedMarkets
