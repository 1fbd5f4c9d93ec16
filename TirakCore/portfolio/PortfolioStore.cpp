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
    std::exception_ptr failure;
    const auto error = coordinatedUpdate(file_, [&](const std::optional<std::string>& current) -> std::optional<std::string> {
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
    publish(document.holdings());
}

void PortfolioStore::publish(PortfolioHoldings holdings)
{
    std::vector<std::shared_ptr<HoldingsCallback>> callbacks;
    {
        std::lock_guard lock(mutex_);
        if (holdings == holdings_) return;
        holdings_ = holdings;
        for (const auto& [token, callback] : subscribers_) callbacks.push_back(callback);
    }
    for (const auto& callback : callbacks) (*callback)(holdings);
}

} // namespace tirak
