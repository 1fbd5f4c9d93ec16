/*
 * Sends the requests of one feed run, each cut to the time left before a common deadline and
 * aborted by a common stop. An archive download is a race between the mirrors: the first runs on
 * the caller's thread, any other on a thread of its own, and the first non-empty decoded result is
 * kept under a mutex. A stop source local to that download ends the losers without stopping the
 * rest of the feed.
 */
#include "TirakCore/listed/TehranFeedClient.h"

#include "TirakCore/platform/Configuration.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tirak::IranListedMarkets {

namespace {

using std::chrono::milliseconds;

// Waits for `duration` unless `stop` fires first.
void sleepUnlessStopped(milliseconds duration, std::stop_token stop)
{
    // The predicate is constantly false, so a spurious wake-up does not cut the wait short. The
    // caller is not told whether time or the stop ended it; the read that follows checks the stop
    // again.
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, duration, [] { return false; });
}

} // namespace

FeedClient::FeedClient(HttpClient& session, Uptime deadline, std::stop_token stop, std::shared_ptr<Clock> clock,
                       milliseconds mirrorDelay)
    : session_(&session)
    , deadline_(deadline)
    , stop_(std::move(stop))
    , clock_(clock ? std::move(clock) : Clock::system())
    , mirrorDelay_(mirrorDelay)
{
    const Configuration& configuration = Configuration::current();
    // Set before the owner check, so live URLs work even when no archive owner is configured.
    apiRoot_ = configuration.service("tehranExchange");
    const auto owner = configuration.service("tehranArchiveOwner");
    if (!owner) return;
    // The owner's account sits in front of fixed path tails on both hosts.
    if (const auto raw = configuration.service("tehranArchive"))
        mirrors_.push_back(joinURL(*raw, *owner + "/tse-data/main/data/"));
    if (const auto cdn = configuration.service("tehranArchiveMirror"))
        mirrors_.push_back(joinURL(*cdn, "gh/" + *owner + "/tse-data@main/data/"));
}

std::optional<std::string> FeedClient::read(const std::string& url, milliseconds timeout, std::stop_token cancel) const
{
    // With 5000 ms left, a 12000 ms request is cut to 5000; with 150 ms left, or the deadline
    // already past, nothing is sent.
    const auto remaining = std::chrono::duration_cast<milliseconds>(deadline_ - clock_->uptime());
    const milliseconds effective = std::min({timeout, remaining, requestTimeout});
    if (effective <= minimumWindow || stop_.stop_requested() || cancel.stop_requested()) return std::nullopt;

    // The transport's own time-out is the timer of the race; either stop aborts the request.
    std::stop_source abort;
    const std::stop_callback onFeedStop(stop_, [&] { abort.request_stop(); });
    const std::stop_callback onCancel(cancel, [&] { abort.request_stop(); });

    HttpRequest request;
    request.url = url;
    request.headers.set("Accept", "application/json, text/csv, text/plain");
    request.timeout = effective;
    request.maxBodySize = maxAnswerSize;
    request.cancellation = abort.get_token();
    HttpResult result = session_->perform(request);
    if (!result.ok() || result->status != 200) return std::nullopt;
    return std::move(result).value().body;
}

ListedQuotes FeedClient::archive(std::string_view file, const ArchiveDecoder& decode) const
{
    if (mirrors_.empty()) return {};
    std::stop_source group;
    const std::stop_callback onFeedStop(stop_, [&] { group.request_stop(); });
    std::mutex mutex;
    std::optional<ListedQuotes> winner;

    const auto fetchFrom = [&](std::size_t index) noexcept {
        ListedQuotes quotes;
        try {
            // Mirror 0 starts at once, mirror 1 after one delay. If mirror 0 fails early the wait
            // still runs its full length, because only a winner or the feed's stop ends it.
            if (index > 0) sleepUnlessStopped(mirrorDelay_ * static_cast<int>(index), group.get_token());
            if (auto data = read(mirrors_[index] + std::string(file), requestTimeout, group.get_token()))
                quotes = decode(*data, now());
        } catch (...) {
            quotes.clear();
        }
        // A file that is missing, throws in the decoder or decodes to nothing does not claim the
        // race, so the other mirror can still win.
        if (quotes.empty()) return;
        std::lock_guard lock(mutex);
        if (winner) return;
        winner = std::move(quotes);
        group.request_stop(); // the other mirror's wait or request ends at once
    };
    {
        std::vector<std::jthread> children;
        for (std::size_t index = 1; index < mirrors_.size(); ++index) children.emplace_back(fetchFrom, index);
        fetchFrom(0);
    } // joins: a loser was cancelled, so this waits only for both to fail
    return winner ? std::move(*winner) : ListedQuotes{};
}

std::optional<std::string> FeedClient::liveURL(std::string_view path) const
{
    if (!apiRoot_) return std::nullopt;
    return joinURL(*apiRoot_, "api/" + std::string(path));
}

} // namespace tirak::IranListedMarkets
