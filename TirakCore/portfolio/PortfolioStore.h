#pragma once

// The application's holder of the holdings file: loads it at start, publishes
// the holdings, and writes one instrument's quantity at a time under the
// file's lock after re-reading it, so a copy written meanwhile by another
// process is never lost.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/portfolio/PortfolioDocument.h"
#include "TirakCore/storage/SharedDataFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tirak {

class PortfolioStore {
public:
    using HoldingsCallback = std::function<void(const PortfolioHoldings&)>;
    using SubscriptionToken = std::uint64_t;

    // The store over the shared folder.
    PortfolioStore();
    // The store over "portfolio-holdings.json" in `directory`. A file that is
    // no holdings document (damaged, too large, not a regular file, not
    // readable by us, another version) is moved aside beside it, its copy named
    // by `clock`, to be told (copyToTell); the holdings then start empty and
    // saving works again.
    explicit PortfolioStore(const std::filesystem::path& directory,
                            std::shared_ptr<Clock> clock = Clock::system());

    const std::filesystem::path& file() const { return file_; }

    // The positive quantities after the last successful load or save.
    PortfolioHoldings holdings() const;

    // `callback` gets the current holdings at once, then every changed value
    // (an unchanged one is not published again). It runs on a saving thread,
    // one delivery at a time, and the last delivery is always the newest value.
    SubscriptionToken subscribe(HoldingsCallback callback);
    void unsubscribe(SubscriptionToken token);

    // Stores the quantity of one instrument; throws PortfolioStorageError. A
    // file found unusable under the lock is moved aside as at the start.
    void save(const Decimal& amount, const MarketInstrument& item);

    // Looks for the copies of the file that another program, an earlier start
    // or this store set aside and that no notice has told (SetAsideCopies).
    // Looks through the folder: not for the GUI thread.
    void lookForCopiesSetAside();
    // The newest copy of the file set aside that the views tell: one this
    // store moved aside, or one the look found; none while there is none.
    std::optional<SetAsideFile> copyToTell() const;

private:
    // `sequence` orders saves as they were written; an older one than memory's is dropped.
    void publish(PortfolioHoldings holdings, std::uint64_t sequence);

    std::filesystem::path file_;
    std::shared_ptr<Clock> clock_;
    SharedDataFile shared_;

    mutable std::mutex mutex_;
    PortfolioHoldings holdings_;
    std::uint64_t writtenSequence_ = 0; // of the last save taken from the file
    std::uint64_t appliedSequence_ = 0; // of the save `holdings_` came from
    std::uint64_t changes_ = 0;         // grows with every new `holdings_`
    bool delivering_ = false;           // a thread is calling the subscribers
    std::map<SubscriptionToken, std::shared_ptr<HoldingsCallback>> subscribers_;
    SubscriptionToken nextToken_ = 1;
};

} // namespace tirak
