#include "TirakCore/portfolio/PortfolioStore.h"

#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/storage/SharedSpace.h"

#include <exception>
#include <vector>

namespace tirak {

PortfolioStore::PortfolioStore() : PortfolioStore(SharedSpace::directory()) {}

PortfolioStore::PortfolioStore(const std::filesystem::path& directory, std::shared_ptr<Clock> clock)
    : file_(directory / "portfolio-holdings.json"), clock_(std::move(clock))
{
    try {
        holdings_ = PortfolioDocument::read(file_).holdings();
    } catch (const PortfolioStorageError&) {
        // An unreadable file leaves no holdings; every save reports it.
    }
}

PortfolioHoldings PortfolioStore::holdings() const
{
    std::lock_guard lock(mutex_);
    return holdings_;
}

PortfolioStore::SubscriptionToken PortfolioStore::subscribe(HoldingsCallback callback)
{
    auto shared = std::make_shared<HoldingsCallback>(std::move(callback));
    PortfolioHoldings current;
    SubscriptionToken token = 0;
    {
        std::lock_guard lock(mutex_);
        token = nextToken_++;
        subscribers_[token] = shared;
        current = holdings_;
    }
    (*shared)(current);
    return token;
}

void PortfolioStore::unsubscribe(SubscriptionToken token)
{
    std::lock_guard lock(mutex_);
    subscribers_.erase(token);
}

void PortfolioStore::save(const Decimal& amount, const MarketInstrument& item)
{
    std::error_code folderError;
    std::filesystem::create_directories(file_.parent_path(), folderError);
    if (folderError) throw PortfolioStorageError(PortfolioStorageError::Kind::file, folderError.message());

    PortfolioDocument document;
    std::uint64_t sequence = 0;
    std::exception_ptr failure;
    const auto error = coordinatedUpdate(file_, [&](const std::optional<std::string>& current) -> std::optional<std::string> {
        {
            // Under the file's lock, so sequences follow the order of the file's versions.
            std::lock_guard lock(mutex_);
            sequence = ++writtenSequence_;
        }
        try {
            document = PortfolioDocument::decode(current);
            if (!document.set(amount, item, clock_->now())) return std::nullopt;
            return document.encode();
        } catch (...) {
            failure = std::current_exception();
            return std::nullopt;
        }
    });
    if (failure) std::rethrow_exception(failure);
    if (error) throw PortfolioStorageError(PortfolioStorageError::Kind::file, error->message);
    publish(document.holdings(), sequence);
}

void PortfolioStore::publish(PortfolioHoldings holdings, std::uint64_t sequence)
{
    std::unique_lock lock(mutex_);
    // Saves on two threads can reach here in either order; the older file must not win.
    if (sequence < appliedSequence_) return;
    appliedSequence_ = sequence;
    if (holdings == holdings_) return;
    holdings_ = std::move(holdings);
    ++changes_;
    // The thread already delivering sends this value too, so subscribers never
    // end on an older one. No lock is held while they run.
    if (delivering_) return;
    delivering_ = true;
    struct Done {
        PortfolioStore& store;
        ~Done() { store.delivering_ = false; } // runs with `mutex_` held again
    } done{*this};
    for (std::uint64_t delivered = 0; delivered != changes_;) {
        delivered = changes_;
        const PortfolioHoldings current = holdings_;
        std::vector<std::shared_ptr<HoldingsCallback>> callbacks;
        for (const auto& [token, callback] : subscribers_) callbacks.push_back(callback);
        lock.unlock();
        struct Relock {
            std::unique_lock<std::mutex>& lock;
            ~Relock() { lock.lock(); }
        } relock{lock};
        for (const auto& callback : callbacks) (*callback)(current);
    }
}

} // namespace tirak
