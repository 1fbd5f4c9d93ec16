/*
 * Keeps one snapshot in memory under a mutex and brings it together with the cache file and fresh
 * quotes. A refresh first adopts a later file, then either reuses that snapshot, joins the pass
 * already running, or becomes the runner: fetch, build on the previous snapshot, publish. File and
 * network work happens with the mutex released; the private helpers take it themselves, so they
 * must be called without it.
 */
#include "TirakCore/market/MarketService.h"

#include "TirakCore/market/QuoteFeeds.h"
#include "TirakCore/platform/SharedFile.h"

#include <iostream>
#include <system_error>

namespace tirak {

namespace {

// An absent time counts as the distant past.
bool isLater(const std::optional<Date>& candidate, const std::optional<Date>& than)
{
    // Equal times are not later, so a file with the same time as memory is not adopted again.
    return candidate && (!than || *candidate > *than);
}

// A file dated further ahead than clocks plausibly disagree was written under a
// wrong clock; adopting it would freeze the prices until real time caught up.
bool isFromTheFuture(const MarketSnapshot& snapshot, Date now)
{
    return snapshot.updatedAt && *snapshot.updatedAt > now + std::chrono::seconds(30);
}

MarketService::QuoteSource exchangesFromConfiguration()
{
    // The feeds are made anew for each pass, while the MarketHTTP they use is the service's own
    // and outlives them.
    return [](MarketHTTP& http, std::stop_token stop) {
        return QuoteFeeds(http, QuoteFeeds::Hosts::fromConfiguration()).fetch(std::move(stop));
    };
}

} // namespace

MarketService::MarketService(std::optional<std::filesystem::path> cacheFile, std::shared_ptr<HttpClient> client)
    : MarketService(std::move(cacheFile), std::move(client), Options{})
{
}

// A null clock or an empty quote source in the options falls back to the default. The clock has to
// be set before the MarketHTTP that receives it, which the order of the member declarations
// ensures.
MarketService::MarketService(std::optional<std::filesystem::path> cacheFile, std::shared_ptr<HttpClient> client,
                             Options options)
    : cacheFile_(std::move(cacheFile))
    , clock_(options.clock ? std::move(options.clock) : Clock::system())
    , quotes_(options.quotes ? std::move(options.quotes) : exchangesFromConfiguration())
    , http_(std::make_unique<MarketHTTP>(std::move(client), clock_, options.http))
    , memory_(MarketSnapshot::empty())
{
    // The file accepts bytes as valid only when MarketSnapshot can decode them, the same test that
    // reading uses.
    if (cacheFile_)
        file_.emplace(*cacheFile_, [](const std::string& bytes) { return MarketSnapshot::decode(bytes).has_value(); },
                      SharedDataFile::Options{options.tellsCopiesSetAside ? SharedDataFile::Copies::atReads
                                                                          : SharedDataFile::Copies::own});
}

std::optional<MarketSnapshot> MarketService::readFile()
{
    if (!file_)
        return std::nullopt;
    return file_->read(MarketSnapshot::decode);
}

std::optional<SetAsideFile> MarketService::unreadableCache()
{
    if (!file_)
        return std::nullopt;
    return file_->copyToTell();
}

MarketSnapshot MarketService::cached()
{
    // Read before locking, so a slow disk does not hold up other callers. The comparison below
    // uses memory as it stands by then.
    auto onFile = readFile();
    const Date now = clock_->now();
    std::lock_guard lock(mutex_);
    if (onFile && isLater(onFile->updatedAt, memory_.updatedAt) && !isFromTheFuture(*onFile, now))
        memory_ = std::move(*onFile);
    return memory_;
}

MarketSnapshot MarketService::refresh(bool force, std::stop_token caller)
{
    // The caller's token is consulted only here. A pass may be shared by several callers, so it is
    // stopped through cancelRefresh() instead.
    if (caller.stop_requested())
        return cached();
    {
        std::unique_lock lock(mutex_);
        if (inFlight_) {
            // The future is copied and the lock released before waiting, because the runner needs
            // the mutex to publish; waiting with it held would deadlock. A joining caller gets
            // this result even if it asked for force.
            auto running = inFlight_->result;
            lock.unlock();
            return running.get();
        }
    }
    // Lets the age test below see a snapshot another process has just written. It locks the mutex
    // itself, so it cannot move into the block below.
    cached();

    std::promise<MarketSnapshot> promise;
    std::stop_source stop;
    MarketSnapshot current;
    Date startedAt;
    {
        std::unique_lock lock(mutex_);
        // Another caller may have started while the file was read.
        if (inFlight_) {
            auto running = inFlight_->result;
            lock.unlock();
            return running.get();
        }
        current = memory_;
        startedAt = clock_->now();
        if (!force && current.updatedAt) {
            // A snapshot 10 s old is reused, one 25 s old is not. A negative age, after the clock
            // was set back, also leads to a refresh.
            const auto age = startedAt - *current.updatedAt;
            if (age >= std::chrono::microseconds::zero() && age < reuseAge)
                return current;
        }
        // Set under the same lock as the test above, so only one caller becomes the runner. The
        // stored stop source shares its state with the local one whose token run() receives.
        inFlight_ = InFlight{promise.get_future().share(), stop};
    }

    MarketSnapshot result;
    try {
        result = run(current, startedAt, stop.get_token());
    } catch (...) {
        // Joined callers get the same exception. Clearing the entry matters as much: otherwise
        // each later refresh would join this finished one.
        promise.set_exception(std::current_exception());
        std::lock_guard lock(mutex_);
        inFlight_.reset();
        throw;
    }
    promise.set_value(result);
    std::lock_guard lock(mutex_);
    inFlight_.reset();
    return result;
}

void MarketService::cancelRefresh()
{
    std::lock_guard lock(mutex_);
    if (inFlight_)
        inFlight_->stop.request_stop();
}

MarketSnapshot MarketService::run(const MarketSnapshot& current, Date startedAt, std::stop_token stop)
{
    auto quotes = quotes_(*http_, stop);
    // Quotes gathered before a stop may be incomplete, so they are neither built nor published.
    if (stop.stop_requested())
        return cached();
    // The snapshot is dated after the fetch, while startedAt stays the time before it, which
    // publish() compares with the file.
    return publish(MarketSnapshot::build(quotes, current, clock_->now()), startedAt);
}

MarketSnapshot MarketService::publish(const MarketSnapshot& snapshot, Date startedAt)
{
    {
        std::lock_guard lock(mutex_);
        memory_ = snapshot;
    }
    if (!cacheFile_)
        return snapshot;

    std::error_code ignored;
    std::filesystem::create_directories(cacheFile_->parent_path(), ignored);
    std::optional<MarketSnapshot> adopted;
    const Date now = clock_->now();
    // A failure is logged, no more: memory holds the snapshot and the next publish writes the file.
    // A file that cannot be read or decoded is kept aside and replaced, so the two programs share prices again.
    const auto failure = file_->update(MarketSnapshot::decode, [&](std::optional<MarketSnapshot> onFile) -> std::optional<std::string> {
        // A snapshot the other program wrote after this refresh began wins.
        if (onFile && onFile->updatedAt && *onFile->updatedAt > startedAt && !isFromTheFuture(*onFile, now)) {
            // For a refresh begun at 12:00:00, a file dated 12:00:03 is adopted and this snapshot,
            // though built at 12:00:05, is dropped.
            adopted = std::move(onFile);
            return std::nullopt;
        }
        return snapshot.encode();
    });
    if (failure) std::cerr << "tirak: the market cache was not updated: " << failure->message << '\n';

    std::lock_guard lock(mutex_);
    if (adopted)
        memory_ = std::move(*adopted);
    // Returns memory rather than the argument, since the file's snapshot may have replaced it here
    // or in a concurrent cached().
    return memory_;
}

} // namespace tirak
