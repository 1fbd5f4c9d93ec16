/*
 * Gives price widgets their snapshots from the market and fiat services. A cached read calls the
 * service directly on the caller's thread, while a refresh is queued on the network executor and
 * answered through a future. The shared source builds both services over one session, so their
 * requests count against the same limit per host. That session holds a request back until its host
 * has a free slot, shortens its timeout and passes it to the base client.
 */
#include "TirakWidgets/timelines/WidgetPriceSource.h"

#include "TirakCore/platform/NetworkExecutor.h"
#include "TirakCore/storage/SharedSpace.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace tirak::widgets {

namespace {

constexpr std::chrono::milliseconds resourceTimeout{10'000};
constexpr int connectionsPerHost = 3;

// The key that requests are counted under. A port stays in it, so two ports of one name are
// counted apart; without "://" the text is read from its start.
std::string hostOf(const std::string& url)
{
    const auto scheme = url.find("://");
    const auto start = scheme == std::string::npos ? 0 : scheme + 3;
    const auto end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class WidgetSession final : public HttpClient {
public:
    explicit WidgetSession(std::shared_ptr<HttpClient> base) : base_(std::move(base)) {}

    HttpResult perform(const HttpRequest& request) override
    {
        const std::string host = hostOf(request.url);
        {
            std::unique_lock lock(mutex_);
            // Blocks the calling thread while three requests to this host run. The first use of a
            // host creates its count at zero.
            open_.wait(lock, [&] { return running_[host] < connectionsPerHost; });
            ++running_[host];
        }
        HttpRequest capped = request;
        // A caller's shorter timeout is kept: 5 s stays 5 s, 30 s becomes 10 s.
        capped.timeout = std::min(capped.timeout, resourceTimeout);
        // Runs outside the lock; holding it here would let one slow request stall those to other
        // hosts.
        HttpResult result = base_->perform(capped);
        {
            std::lock_guard lock(mutex_);
            if (--running_[host] == 0) running_.erase(host);
        }
        // Waiters for different hosts share this condition, so waking just one could pick a thread
        // whose own host is still full.
        open_.notify_all();
        return result;
    }

private:
    std::shared_ptr<HttpClient> base_;
    std::mutex mutex_;
    std::condition_variable open_;
    std::map<std::string, int> running_;
};

// Runs `work` on the network executor, keeping `owner` alive; the future
// holds the result, so giving up on it never waits for, or stops, the work.
// Once the process quits the work is dropped and the future broken.
template <class T, class Owner, class Work>
std::future<T> onNetworkExecutor(std::shared_ptr<Owner> owner, Work work)
{
    auto promise = std::make_shared<std::promise<T>>();
    auto future = promise->get_future();
    runNetworkJob([owner = std::move(owner), promise, work = std::move(work)]() mutable {
        try {
            promise->set_value(work(*owner));
        } catch (...) {
            // A failed refresh reaches the caller as an exception from the future's get().
            promise->set_exception(std::current_exception());
        }
    });
    return future;
}

} // namespace

std::shared_ptr<HttpClient> makeWidgetSession(std::shared_ptr<HttpClient> base)
{
    return std::make_shared<WidgetSession>(std::move(base));
}

ServicePriceSource::ServicePriceSource(std::shared_ptr<MarketService> market, std::shared_ptr<FiatRateService> fiat)
    : market_(std::move(market))
    , fiat_(std::move(fiat))
{
}

std::shared_ptr<ServicePriceSource> ServicePriceSource::shared()
{
    static const auto source = [] {
        const auto session = makeWidgetSession();
        return std::make_shared<ServicePriceSource>(std::make_shared<MarketService>(SharedSpace::marketURL(), session),
                                                    std::make_shared<FiatRateService>(SharedSpace::fiatURL(), session));
    }();
    return source;
}

MarketSnapshot ServicePriceSource::cachedMarket() { return market_->cached(); }

std::future<MarketSnapshot> ServicePriceSource::refreshMarket()
{
    return onNetworkExecutor<MarketSnapshot>(market_, [](MarketService& service) { return service.refresh(false); });
}

FiatSnapshot ServicePriceSource::cachedFiat() { return fiat_->cached(); }

std::future<FiatSnapshot> ServicePriceSource::refreshFiat(bool includesListed)
{
    return onNetworkExecutor<FiatSnapshot>(fiat_, [includesListed](FiatRateService& service) {
        return includesListed ? service.refresh(false) : service.refreshBoard(false);
    });
}

} // namespace tirak::widgets
