#include "TirakCore/portfolio/PortfolioStore.h"

#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/storage/SetAsideFiles.h"
#include "TirakCore/storage/SharedSpace.h"

#include <exception>
#include <vector>

namespace tirak {

PortfolioStore::PortfolioStore() : PortfolioStore(SharedSpace::directory()) {}

namespace {

// The document of the file, read under its lock. A file that exists but is no
// holdings document (damaged, too large, not a regular file, not readable by
// us, another version) is moved aside and reported, so that the store starts
// empty and saving works again. An I/O error, which may pass, is thrown as it is.
PortfolioDocument readOrSetAside(const std::filesystem::path& file, Date now, SetAsideCopies& copies)
{
    const FileContents contents = readFileContents(file);
    std::string reason;
    if (contents.error) {
        if (contents.error->kind == FileError::Kind::io)
            throw PortfolioStorageError(PortfolioStorageError::Kind::file, contents.error->message);
        reason = contents.error->message;
    } else {
        try {
            return PortfolioDocument::decode(contents.bytes);
        } catch (const PortfolioStorageError& error) {
            if (error.kind() != PortfolioStorageError::Kind::decoding
                && error.kind() != PortfolioStorageError::Kind::document)
                throw;
            reason = error.message();
        }
    }
    std::error_code moveError;
    const auto kept = SetAsideFiles::moveAside(file, now, moveError);
    if (!kept)
        throw PortfolioStorageError(PortfolioStorageError::Kind::file,
                                    "cannot move aside " + file.string() + ": " + moveError.message());
    SetAsideFiles::report({file, *kept, reason});
    // The holdings sheet tells it: no later start does.
    copies.told(*kept);
    return {};
}

} // namespace

PortfolioStore::PortfolioStore(const std::filesystem::path& directory, std::shared_ptr<Clock> clock)
    : file_(directory / "portfolio-holdings.json"), clock_(std::move(clock)), copies_(file_)
{
    try {
        holdings_ = PortfolioDocument::read(file_).holdings();
    } catch (const PortfolioStorageError&) {
        // Again under the lock, where an unusable file is moved aside; any other
        // failure leaves no holdings and the next save reports it.
        try {
            const FileLock lock(file_);
            if (lock) holdings_ = readOrSetAside(file_, clock_->now(), copies_).holdings();
        } catch (const PortfolioStorageError&) {
        }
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

    // The quantity is checked before anything is read or moved.
    if (!PortfolioDocument::valid(amount, item)) throw PortfolioStorageError::amount();

    PortfolioDocument document;
    std::uint64_t sequence = 0;
    {
        const FileLock fileLock(file_);
        if (!fileLock) throw PortfolioStorageError(PortfolioStorageError::Kind::file, fileLock.error().message);
        {
            // Under the file's lock, so sequences follow the order of the file's versions.
            std::lock_guard lock(mutex_);
            sequence = ++writtenSequence_;
        }
        document = readOrSetAside(file_, clock_->now(), copies_);
        if (document.set(amount, item, clock_->now())) {
            if (const auto error = atomicWrite(file_, document.encode()))
                throw PortfolioStorageError(PortfolioStorageError::Kind::file, error->message);
        }
    }
    publish(document.holdings(), sequence);
}

void PortfolioStore::tellCopiesSetAside()
{
    for (SetAsideFile& copy : copies_.takeUntold()) SetAsideFiles::report(std::move(copy));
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
