#include "TirakCore/portfolio/PortfolioStore.h"

#include "TirakCore/storage/SharedSpace.h"

#include <optional>
#include <utility>
#include <vector>

namespace tirak {

PortfolioStore::PortfolioStore() : PortfolioStore(SharedSpace::directory()) {}

namespace {

// The holdings document of a file's bytes; none for a file that is no holdings
// document (damaged, another version, an invalid position).
std::optional<PortfolioDocument> holdingsDocument(const std::string& bytes)
{
    try {
        return PortfolioDocument::decode(bytes);
    } catch (const PortfolioStorageError&) {
        return std::nullopt;
    }
}

SharedDataFile::Options holdingsFileOptions(std::shared_ptr<Clock> clock)
{
    SharedDataFile::Options options;
    // The store is made and read on the GUI thread; the copies are looked for on a worker.
    options.copies = SharedDataFile::Copies::whenAsked;
    options.clock = std::move(clock);
    // An I/O error may pass: the file stays, and a save reports the error.
    options.readErrorIsDamage = false;
    return options;
}

} // namespace

PortfolioStore::PortfolioStore(const std::filesystem::path& directory, std::shared_ptr<Clock> clock)
    : file_(directory / "portfolio-holdings.json")
    , clock_(std::move(clock))
    , shared_(file_, [](const std::string& bytes) { return holdingsDocument(bytes).has_value(); },
             holdingsFileOptions(clock_))
{
    // An unusable file is moved aside under its lock; any other failure leaves
    // no holdings and the next save reports it.
    if (auto document = shared_.read(holdingsDocument)) holdings_ = document->holdings();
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

    // The quantity is checked before anything is read or moved.
    if (!PortfolioDocument::valid(amount, item)) throw PortfolioStorageError::amount();

    std::optional<PortfolioDocument> document;
    std::uint64_t sequence = 0;
    // Under the file's lock: a file found unusable is moved aside as at the start.
    const auto failure = shared_.update(holdingsDocument, [&](std::optional<PortfolioDocument> onFile) {
        {
            // Under the file's lock, so sequences follow the order of the file's versions.
            std::lock_guard lock(mutex_);
            sequence = ++writtenSequence_;
        }
        document = onFile ? std::move(*onFile) : PortfolioDocument{};
        const bool changed = document->set(amount, item, clock_->now());
        return changed ? std::optional<std::string>(document->encode()) : std::nullopt;
    });
    if (failure) throw PortfolioStorageError(PortfolioStorageError::Kind::file, failure->message);
    publish(document->holdings(), sequence);
}

void PortfolioStore::lookForCopiesSetAside() { shared_.lookForCopies(); }

std::optional<SetAsideFile> PortfolioStore::copyToTell() const { return shared_.copyToTell(); }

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
