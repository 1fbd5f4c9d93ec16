#include "TirakCore/portfolio/PortfolioModel.h"

#include "TirakCore/platform/NetworkExecutor.h"
#include "TirakCore/platform/OrderedPool.h"
#include "TirakCore/portfolio/PortfolioHistoryService.h"
#include "TirakCore/storage/SharedSpace.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

namespace tirak {

namespace {

bool sameInstruments(const PortfolioHoldings& a, const PortfolioHoldings& b)
{
    if (a.size() != b.size()) return false;
    for (const auto& [item, amount] : a)
        if (!b.contains(item)) return false;
    return true;
}

InstrumentSet instrumentsOf(const PortfolioHoldings& holdings)
{
    InstrumentSet items;
    for (const auto& [item, amount] : holdings) items.insert(item);
    return items;
}

} // namespace

struct PortfolioModel::Core : std::enable_shared_from_this<Core> {
    struct Request {
        std::uint64_t id = 0;
        std::stop_source stop;
    };

    // What a change leaves to do once the lock is released.
    struct Effects {
        std::optional<State> changed;
        std::vector<Task> tasks;
        std::vector<Task> writes;
    };

    Core(std::shared_ptr<PortfolioStore> store, std::shared_ptr<PortfolioHistoryProvider> service, Options options)
        : store(std::move(store))
        , service(std::move(service))
        , clock(options.clock ? std::move(options.clock) : Clock::system())
        , runner(options.runner ? std::move(options.runner) : TaskRunner(runNetworkJob))
        , writer(options.writer ? std::move(options.writer) : TaskRunner(runInOrder))
    {
    }

    const std::shared_ptr<PortfolioStore> store;
    const std::shared_ptr<PortfolioHistoryProvider> service;
    const std::shared_ptr<Clock> clock;
    const TaskRunner runner;
    const TaskRunner writer;
    PortfolioStore::SubscriptionToken storeToken = 0;

    mutable std::mutex mutex;
    State state;
    std::optional<PortfolioHoldings> received; // the store's last value, to drop repeats
    MarketSnapshot crypto = MarketSnapshot::empty();
    FiatSnapshot fiat = FiatSnapshot::empty();
    PortfolioHistory history = PortfolioHistory::empty();
    std::uint64_t historyRevision = 0;
    std::optional<Request> request;
    std::uint64_t nextRequestID = 1;
    std::optional<Date> lastAttempt;
    std::set<std::filesystem::path> told;   // copies marked told in this run
    std::set<std::filesystem::path> closed; // copies whose notice the user closed

    // Held while delivering, so subscribers see states one at a time and in order;
    // recursive because a subscriber may change the model from its callback.
    std::recursive_mutex deliveryMutex;
    std::uint64_t deliveredVersion = 0;
    std::map<SubscriptionToken, std::shared_ptr<ChangeCallback>> subscribers;
    SubscriptionToken nextToken = 1;

    State changedLocked()
    {
        ++state.version;
        return state;
    }

    void finish(Effects effects)
    {
        if (effects.changed) deliver(*effects.changed);
        for (Task& task : effects.tasks) runner(std::move(task));
        for (Task& write : effects.writes) writer(std::move(write));
    }

    void deliver(const State& changed)
    {
        std::lock_guard lock(deliveryMutex);
        if (changed.version <= deliveredVersion) return;
        deliveredVersion = changed.version;
        std::vector<std::shared_ptr<ChangeCallback>> callbacks;
        for (const auto& [token, callback] : subscribers) callbacks.push_back(callback);
        for (const auto& callback : callbacks) (*callback)(changed);
    }

    void revalueLocked(Date at)
    {
        state.summary = PortfolioSummary::calculate(state.holdings, crypto, fiat, history, at);
    }

    // Answers can finish out of order; only one at least as new as the last is taken.
    bool adoptLocked(const VersionedHistory& result)
    {
        if (result.revision < historyRevision) return false;
        history = result.history;
        historyRevision = result.revision;
        return true;
    }

    void holdingsChanged(const PortfolioHoldings& holdings)
    {
        Effects effects;
        {
            std::lock_guard lock(mutex);
            if (received == holdings) return;
            received = holdings;
            const bool same = sameInstruments(state.holdings, holdings);
            state.holdings = holdings;
            if (!same) {
                // The running request is for the old set: drop it and ask again at once.
                if (request) request->stop.request_stop();
                request.reset();
                lastAttempt.reset();
                state.isLoadingHistory = false;
            }
            const Date now = clock->now();
            if (!holdings.empty()) {
                revalueLocked(now);
                requestHistoryLocked(now, effects);
            } else {
                state.summary = PortfolioSummary::empty();
            }
            effects.changed = changedLocked();
        }
        finish(std::move(effects));
    }

    void updateQuotes(const MarketSnapshot& newCrypto, const FiatSnapshot& newFiat, Date at)
    {
        Effects effects;
        {
            std::lock_guard lock(mutex);
            crypto = newCrypto;
            fiat = newFiat;
            if (!newFiat.listed().empty() || newFiat.row(FiatCurrency::usd)) effects.tasks.push_back(recordTask(newFiat, at));
            if (!state.holdings.empty()) {
                revalueLocked(at);
                requestHistoryLocked(at, effects);
            }
            effects.changed = changedLocked();
        }
        finish(std::move(effects));
    }

    void requestHistoryLocked(Date at, Effects& effects)
    {
        if (request) return;
        // A last attempt ahead of `at` (the clock was set back) holds nothing back.
        if (lastAttempt) {
            const auto since = at - *lastAttempt;
            if (since >= std::chrono::microseconds::zero() && since < historySpacing) return;
        }
        lastAttempt = at;
        state.isLoadingHistory = true;
        request = Request{nextRequestID++, {}};
        effects.tasks.push_back(historyTask(request->id, request->stop.get_token(), instrumentsOf(state.holdings), at));
    }

    Task recordTask(FiatSnapshot snapshot, Date at)
    {
        return [weak = weak_from_this(), service = service, snapshot = std::move(snapshot), at] {
            std::optional<VersionedHistory> result;
            try {
                result = service->record(snapshot, at);
            } catch (...) {
                return; // the service promises not to fail; if it does, nothing was recorded
            }
            if (const auto core = weak.lock()) {
                core->recorded(*result, at);
                core->historySetAside(service->unreadableCache());
            }
        };
    }

    // The service sets its file aside at its first read, whichever task reads first.
    void historySetAside(std::optional<SetAsideFile> kept) { setAside(&State::historySetAside, std::move(kept)); }
    void holdingsSetAside(std::optional<SetAsideFile> kept) { setAside(&State::holdingsSetAside, std::move(kept)); }

    void setAside(std::optional<SetAsideFile> State::*slot, std::optional<SetAsideFile> kept)
    {
        Effects effects;
        {
            std::lock_guard lock(mutex);
            if (!kept || kept == state.*slot || closed.contains(kept->keptAs)) return;
            state.*slot = std::move(kept);
            effects.changed = changedLocked();
        }
        finish(std::move(effects));
    }

    // Marks the copy told once per run; the record is written away from the caller.
    void markTold(const SetAsideFile& copy, bool close)
    {
        Effects effects;
        {
            std::lock_guard lock(mutex);
            if (close) {
                closed.insert(copy.keptAs);
                for (auto slot : {&State::holdingsSetAside, &State::historySetAside})
                    if (state.*slot == copy) {
                        (state.*slot).reset();
                        effects.changed = changedLocked();
                    }
            }
            if (told.insert(copy.keptAs).second)
                effects.writes.push_back([copy] { SetAsideCopies(copy.original).markTold(copy.keptAs); });
        }
        finish(std::move(effects));
    }

    void recorded(const VersionedHistory& result, Date at)
    {
        Effects effects;
        {
            std::lock_guard lock(mutex);
            if (!adoptLocked(result)) return;
            if (!state.holdings.empty()) revalueLocked(at);
            effects.changed = changedLocked();
        }
        finish(std::move(effects));
    }

    Task historyTask(std::uint64_t id, std::stop_token stop, InstrumentSet held, Date at)
    {
        return [weak = weak_from_this(), service = service, clock = clock, id, stop, held = std::move(held), at] {
            // However the task ends, the model stops showing it as loading, so it
            // never blocks the next request.
            struct Ended {
                std::weak_ptr<Core> weak;
                std::uint64_t id;
                ~Ended()
                {
                    if (const auto core = weak.lock()) core->endRequest(id);
                }
            } ended{weak, id};
            try {
                const VersionedHistory cached = service->cached();
                if (const auto core = weak.lock()) core->historySetAside(service->unreadableCache());
                if (const auto core = weak.lock(); !core || !core->historyArrived(id, stop, cached, at, false)) return;
                const VersionedHistory refreshed = service->refresh(held, at, stop);
                if (const auto core = weak.lock()) core->historyArrived(id, stop, refreshed, clock->now(), true);
            } catch (...) {
                // The service promises not to fail; if it does, the request simply ends.
            }
        };
    }

    // False when the request was cancelled or replaced meanwhile; it then leaves the model alone.
    bool historyArrived(std::uint64_t id, const std::stop_token& stop, const VersionedHistory& result, Date at,
                        bool last)
    {
        Effects effects;
        {
            std::lock_guard lock(mutex);
            if (stop.stop_requested() || !request || request->id != id) return false;
            adoptLocked(result);
            revalueLocked(at);
            if (last) {
                request.reset();
                state.isLoadingHistory = false;
            }
            effects.changed = changedLocked();
        }
        finish(std::move(effects));
        return true;
    }

    void endRequest(std::uint64_t id)
    {
        Effects effects;
        {
            std::lock_guard lock(mutex);
            if (!request || request->id != id) return;
            request.reset();
            state.isLoadingHistory = false;
            effects.changed = changedLocked();
        }
        finish(std::move(effects));
    }
};

PortfolioModel::PortfolioModel(std::shared_ptr<PortfolioStore> store,
                               std::shared_ptr<PortfolioHistoryProvider> historyService)
    : PortfolioModel(std::move(store), std::move(historyService), Options{})
{
}

PortfolioModel::PortfolioModel(std::shared_ptr<PortfolioStore> store,
                               std::shared_ptr<PortfolioHistoryProvider> historyService, Options options)
{
    if (!store) store = std::make_shared<PortfolioStore>(SharedSpace::directory());
    if (!historyService) {
        PortfolioHistoryService::Options history;
        history.tellsCopiesSetAside = true; // the window's
        historyService = std::make_shared<PortfolioHistoryService>(
            SharedSpace::directory() / "portfolio-market-history.json", HttpClient::shared(), std::move(history));
    }
    core_ = std::make_shared<Core>(std::move(store), std::move(historyService), std::move(options));
    // The store hands over its current holdings at once, so a stored
    // portfolio is valued and its history asked for during creation.
    core_->storeToken = core_->store->subscribe([weak = std::weak_ptr<Core>(core_)](const PortfolioHoldings& holdings) {
        if (const auto core = weak.lock()) core->holdingsChanged(holdings);
    });
    // A file the store's first read set aside.
    core_->holdingsSetAside(core_->store->copyToTell());
}

PortfolioModel::~PortfolioModel()
{
    core_->store->unsubscribe(core_->storeToken);
    {
        std::lock_guard lock(core_->mutex);
        if (core_->request) core_->request->stop.request_stop();
    }
    // A task still finishing must not call anyone once the model is gone.
    std::lock_guard lock(core_->deliveryMutex);
    core_->subscribers.clear();
}

PortfolioStore& PortfolioModel::store() const { return *core_->store; }

PortfolioModel::State PortfolioModel::state() const
{
    std::lock_guard lock(core_->mutex);
    return core_->state;
}

PortfolioHoldings PortfolioModel::holdings() const { return state().holdings; }
PortfolioSummary PortfolioModel::summary() const { return state().summary; }
bool PortfolioModel::isLoadingHistory() const { return state().isLoadingHistory; }

PortfolioModel::SubscriptionToken PortfolioModel::subscribe(ChangeCallback callback)
{
    std::lock_guard lock(core_->deliveryMutex);
    const SubscriptionToken token = core_->nextToken++;
    core_->subscribers.emplace(token, std::make_shared<ChangeCallback>(std::move(callback)));
    return token;
}

void PortfolioModel::unsubscribe(SubscriptionToken token)
{
    std::lock_guard lock(core_->deliveryMutex);
    core_->subscribers.erase(token);
}

void PortfolioModel::save(const Decimal& amount, const MarketInstrument& item)
{
    // A file found unusable under the lock is set aside before the save goes on, whether it then succeeds or not.
    try {
        core_->store->save(amount, item);
    } catch (...) {
        core_->holdingsSetAside(core_->store->copyToTell());
        throw;
    }
    core_->holdingsSetAside(core_->store->copyToTell());
}

void PortfolioModel::updateQuotes(const MarketSnapshot& crypto, const FiatSnapshot& fiat, Date at)
{
    core_->updateQuotes(crypto, fiat, at);
}

void PortfolioModel::tellCopiesSetAside()
{
    core_->store->lookForCopiesSetAside();
    core_->holdingsSetAside(core_->store->copyToTell());
}

void PortfolioModel::noticeShown(const SetAsideFile& copy) { core_->markTold(copy, false); }

void PortfolioModel::noticeClosed(const SetAsideFile& copy) { core_->markTold(copy, true); }

} // namespace tirak
