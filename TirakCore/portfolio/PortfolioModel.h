#pragma once

// The application's one portfolio: it mirrors the stored holdings, keeps the
// latest crypto and rate snapshots and the daily price history, and
// recomputes the summary whenever any of them changes. It records each new
// rate snapshot into the history and asks for the history of the held
// instruments, at most once per 300 s while the held set stays the same.
//
// Free of any toolkit: every method may be called from any thread, the state
// sits behind one lock, slow work (the history service) runs through an
// injected task runner, and each change is announced to subscribers with the
// whole new state. Deliveries never go backwards: a state older than one
// already delivered is dropped, so a view can forward them to its own thread.

#include "TirakCore/market/MarketSnapshot.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/portfolio/PortfolioHistoryProvider.h"
#include "TirakCore/portfolio/PortfolioStore.h"
#include "TirakCore/portfolio/PortfolioSummary.h"
#include "TirakCore/rates/FiatSnapshot.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tirak {

class PortfolioModel {
public:
    using Task = std::function<void()>;
    // Runs a task away from the caller; it may block on the network.
    using TaskRunner = std::function<void(Task)>;

    struct State {
        PortfolioHoldings holdings;
        PortfolioSummary summary;
        bool isLoadingHistory = false;
        // The newest copies of the holdings and history files set aside, by
        // this start or another, that the views tell until the user closes the
        // notice; kept for the run after it has been on screen.
        std::optional<SetAsideFile> holdingsSetAside;
        std::optional<SetAsideFile> historySetAside;
        std::uint64_t version = 0; // grows with every change

        bool operator==(const State&) const = default;
    };
    using ChangeCallback = std::function<void(const State&)>;
    using SubscriptionToken = std::uint64_t;

    struct Options {
        std::shared_ptr<Clock> clock = Clock::system();
        TaskRunner runner; // empty: the network executor
        // Writes of the user's data (the record of copies told); empty: the
        // ordered pool (runInOrder), which a quitting program waits for.
        TaskRunner writer{};
    };

    // Automatic history requests are at most this far apart for one set of held instruments.
    static constexpr std::chrono::seconds historySpacing{300};

    // Without a store, the store over the shared folder; without a service,
    // the history service over "portfolio-market-history.json" in that folder.
    // Reads the holdings at once and, when there are any, starts a history request.
    explicit PortfolioModel(std::shared_ptr<PortfolioStore> store = nullptr,
                            std::shared_ptr<PortfolioHistoryProvider> historyService = nullptr);
    PortfolioModel(std::shared_ptr<PortfolioStore> store, std::shared_ptr<PortfolioHistoryProvider> historyService,
                   Options options);
    ~PortfolioModel();
    PortfolioModel(const PortfolioModel&) = delete;
    PortfolioModel& operator=(const PortfolioModel&) = delete;

    PortfolioStore& store() const;
    State state() const;
    PortfolioHoldings holdings() const;
    PortfolioSummary summary() const;
    bool isLoadingHistory() const;

    // `callback` runs after every change, on the thread that made it, one
    // delivery at a time. unsubscribe() and the destructor wait for a delivery
    // in progress, after which the callback is never called again.
    SubscriptionToken subscribe(ChangeCallback callback);
    void unsubscribe(SubscriptionToken token);

    // Stores one instrument's quantity through the store; throws PortfolioStorageError.
    void save(const Decimal& amount, const MarketInstrument& item);

    // New snapshots from a price refresh at `at`: records the rate snapshot
    // into the history, revalues, and asks for the history when it is due.
    void updateQuotes(const MarketSnapshot& crypto, const FiatSnapshot& fiat, Date at);

    // Hands the copies of the holdings file that another program or an
    // earlier start set aside, and no notice told, to the views
    // (PortfolioStore::lookForCopiesSetAside). Blocks on the folder: not for
    // the GUI thread.
    void tellCopiesSetAside();

    // A notice of `copy` was on screen: no later start tells it, nor an older
    // copy of its file (SetAsideCopies::markTold, through the writer).
    void noticeShown(const SetAsideFile& copy);
    // The user closed the notice: told as when shown, and gone from the state
    // for the rest of the run.
    void noticeClosed(const SetAsideFile& copy);

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

} // namespace tirak
