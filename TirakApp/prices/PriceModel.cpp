/*
 * Everything here turns on two snapshots and the time of the last check. A single-shot timer calls
 * pollTurn, which either starts a pass or sleeps on. A pass runs three worker jobs that post their
 * results back to the GUI thread, and the last to arrive closes the pass in finishPass, which
 * works out the new check time and re-arms the timer if a turn was waiting. The jobs hold shared
 * pointers and values and leave the members to the posted functions, so the members need no lock.
 * Pass ids and the polling generation sort late results from current ones.
 */
#include "TirakApp/prices/PriceModel.h"

#include "TirakApp/prices/PricePolling.h"
#include "TirakApp/state/MainThread.h"
#include "TirakCore/platform/OrderedPool.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/widgetkit/TirakWidgetKind.h"

#include <QPointer>

#include <algorithm>

namespace tirak {

namespace {

// Rounds up so the timer is never set shorter than the wait: 1500 µs becomes 2 ms. A negative
// delay becomes 0.
std::chrono::milliseconds timerDelay(std::chrono::microseconds delay)
{
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::microseconds::zero()));
}

// Publishes a snapshot with the copy of its cache set aside, if any; a new
// copy alone changes what the popovers say. True when the prices changed.
template <class Publish, class Changed>
bool publishWith(std::optional<SetAsideFile>& shown, std::optional<SetAsideFile> unreadable, const Publish& publish,
                 const Changed& changed)
{
    // Compared before the move below, after which `shown` already holds the new value.
    const bool told = unreadable == shown;
    // Stored before publish() can emit, so a slot that reads the copy during the signal sees the
    // new one.
    shown = std::move(unreadable);
    // The signal of a price change already makes listeners read the copy again, so changed() would
    // only repeat it.
    if (publish()) return true;
    if (!told) changed();
    return false;
}

} // namespace

PriceModel::Dependencies PriceModel::Dependencies::production(std::shared_ptr<WidgetReloads> widgets)
{
    Dependencies dependencies;
    // The window tells the copies of the caches set aside, whichever program set them aside.
    MarketService::Options market;
    market.tellsCopiesSetAside = true;
    FiatRateService::Options rates;
    rates.tellsCopiesSetAside = true;
    dependencies.crypto = std::make_shared<MarketServicePrices>(
        std::make_shared<MarketService>(SharedSpace::marketURL(), HttpClient::shared(), std::move(market)));
    dependencies.rates = std::make_shared<FiatServicePrices>(
        std::make_shared<FiatRateService>(SharedSpace::fiatURL(), HttpClient::shared(), std::move(rates)));
    dependencies.portfolio = std::make_shared<PortfolioModelQuotes>(std::make_shared<PortfolioModel>());
    dependencies.widgets = std::move(widgets);
    return dependencies;
}

const std::vector<std::string_view>& PriceModel::priceWidgetKinds()
{
    static const std::vector<std::string_view> kinds{
        TirakWidgetKind::prices,        TirakWidgetKind::combined,           TirakWidgetKind::asset,
        TirakWidgetKind::priceRows,     TirakWidgetKind::rotatingPrice,      TirakWidgetKind::digitalClockPrices,
        TirakWidgetKind::analogClockPrices,
    };
    return kinds;
}

// snapshot_ and fiat_ are read from deps_ after it took over the argument, which works because
// deps_ is declared before them in the class.
PriceModel::PriceModel(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies))
    , snapshot_(deps_.initial)
    , fiat_(deps_.initialFiat)
{
    if (!deps_.clock) deps_.clock = Clock::system();
    // Single shot, because each turn works out its own next delay. A coarse timer may fire a
    // little early; pollTurn then finds nothing due and sleeps for the rest.
    pollTimer_.setSingleShot(true);
    pollTimer_.setTimerType(Qt::CoarseTimer);
    connect(&pollTimer_, &QTimer::timeout, this, &PriceModel::pollTurn);
    // Gives the portfolio the initial snapshots, so it has quotes before start() has read any
    // cache.
    if (deps_.portfolio) deps_.portfolio->updateQuotes(snapshot_, fiat_, deps_.clock->now());
}

// Destroying a stop_source does not request a stop, so it is asked for here explicitly.
PriceModel::~PriceModel()
{
    // Running service calls end early; their results find no model and are dropped.
    if (pass_) pass_->stop.request_stop();
}

// The cast fails for any other PortfolioQuotes, and for a null one, and the result is then null.
std::shared_ptr<PortfolioModel> PriceModel::portfolio() const
{
    if (const auto* quotes = dynamic_cast<const PortfolioModelQuotes*>(deps_.portfolio.get())) return quotes->model();
    return nullptr;
}

void PriceModel::setHourlyMovesHandler(std::function<void(const std::vector<StatusPriceChange>&)> handler)
{
    onHourlyMoves_ = std::move(handler);
}

// Signals real changes only, so a forced pass started straight after another emits nothing and
// loading appears unbroken.
void PriceModel::setLoading(bool loading)
{
    if (loading_ == loading) return;
    loading_ = loading;
    Q_EMIT loadingChanged(loading_);
}

// An equal or older result leaves both the snapshot and the signal alone, so a slow read of the
// cache cannot overwrite what a pass has already shown.
bool PriceModel::publishCrypto(MarketSnapshot snapshot)
{
    if (!PricePolling::isNewer(snapshot, snapshot_)) return false;
    snapshot_ = std::move(snapshot);
    Q_EMIT snapshotChanged();
    return true;
}

bool PriceModel::publishCryptoWith(MarketSnapshot snapshot, std::optional<SetAsideFile> unreadable)
{
    return publishWith(
        unreadablePrices_, std::move(unreadable), [&] { return publishCrypto(std::move(snapshot)); },
        [this] { Q_EMIT snapshotChanged(); });
}

// The board and the full refresh of one pass both end here, in either order; the one that is not
// newer is dropped.
bool PriceModel::publishFiat(FiatSnapshot snapshot)
{
    if (!PricePolling::isNewer(snapshot, fiat_)) return false;
    fiat_ = std::move(snapshot);
    Q_EMIT fiatChanged();
    return true;
}

bool PriceModel::publishFiatWith(FiatSnapshot snapshot, std::optional<SetAsideFile> unreadable)
{
    return publishWith(
        unreadableRates_, std::move(unreadable), [&] { return publishFiat(std::move(snapshot)); },
        [this] { Q_EMIT fiatChanged(); });
}

void PriceModel::start()
{
    if (polling_) return;
    polling_ = true;
    // Marks this start's read. With start, stop, start the counter goes 1, 2, 3, so the first read
    // still carries 1 and is dropped although polling is on again.
    const std::uint64_t generation = ++pollingGeneration_;
    runInBackground([self = QPointer<PriceModel>(this), crypto = deps_.crypto, rates = deps_.rates,
                     portfolio = deps_.portfolio, generation] {
        MarketSnapshot snapshot = crypto->cached();
        FiatSnapshot fiat = rates->cached();
        // The first read sets a damaged file aside, or finds one the widget host
        // set aside: said before any refresh reaches the network.
        auto unreadablePrices = crypto->unreadableCache();
        auto unreadableRates = rates->unreadableCache();
        postToMainThread(self, [generation, snapshot = std::move(snapshot), fiat = std::move(fiat),
                                unreadablePrices = std::move(unreadablePrices),
                                unreadableRates = std::move(unreadableRates)](PriceModel& model) mutable {
            // A stop (and perhaps a new start) since then makes this read stale.
            if (!model.polling_ || model.pollingGeneration_ != generation) return;
            model.startupRead(std::move(snapshot), std::move(fiat), std::move(unreadablePrices),
                              std::move(unreadableRates));
        });
        if (portfolio) portfolio->tellCopiesSetAside();
    });
}

// Publishes the cached prices, then decides when the first turn comes: after the catalogue wait,
// or at once through pollTurn, which itself sleeps if the caches are still fresh.
void PriceModel::startupRead(MarketSnapshot crypto, FiatSnapshot fiat, std::optional<SetAsideFile> unreadablePrices,
                             std::optional<SetAsideFile> unreadableRates)
{
    // A pass may have come first and told of them already.
    if (!unreadablePrices) unreadablePrices = unreadablePrices_;
    publishCryptoWith(std::move(crypto), std::move(unreadablePrices));
    if (!unreadableRates) unreadableRates = unreadableRates_;
    publishFiatWith(std::move(fiat), std::move(unreadableRates));
    const Date now = deps_.clock->now();
    if (deps_.portfolio) deps_.portfolio->updateQuotes(snapshot_, fiat_, now);
    // With a check 20 s ago and an old catalogue this gives 40 s; without an old catalogue it
    // gives zero and the turn runs now.
    const auto wait = PricePolling::catalogueWait(fiat_, now);
    if (wait > std::chrono::microseconds::zero()) {
        // lastCheck stays unknown, so the first turn after the wait refreshes.
        scheduleTurn(wait);
        return;
    }
    // A cache of an older catalogue is refreshed by the first turn, however old its check.
    if (!lastCheck_ && !fiat_.needsCatalogUpgrade()) lastCheck_ = PricePolling::startingLastCheck(snapshot_, fiat_);
    pollTurn();
}

// Ends the loop but not every pass: one started by refresh() runs on and still publishes.
void PriceModel::stopPolling()
{
    polling_ = false;
    // Makes a startup read still under way stale, even if start() is called again before it lands.
    ++pollingGeneration_;
    pollTimer_.stop();
    turnWaitsForPass_ = false;
    if (pass_ && pass_->fromPoll) pass_->stop.request_stop();
}

// Starting a running timer replaces its delay, so at most one turn is pending.
void PriceModel::scheduleTurn(std::chrono::microseconds delay)
{
    if (!polling_) return;
    pollTimer_.start(timerDelay(delay));
}

// Gives the whole delay the timer was started with, not the time still left.
std::optional<std::chrono::milliseconds> PriceModel::scheduledPoll() const
{
    if (!pollTimer_.isActive()) return std::nullopt;
    return std::chrono::milliseconds(pollTimer_.interval());
}

// One turn of the loop. Either it sleeps until the check falls due, or it leaves the timer off and
// lets finishPass schedule the next turn.
void PriceModel::pollTurn()
{
    if (!polling_) return;
    if (PricePolling::isDue(lastCheck_, deps_.clock->now())) {
        // The next sleep is measured once this pass (or the one already running) is over.
        turnWaitsForPass_ = true;
        if (!loading_) {
            startPass(false);
            pass_->fromPoll = true;
        }
        return;
    }
    scheduleTurn(PricePolling::sleepAfterTurn(lastCheck_, deps_.clock->now()));
}

// lastCheck_ moves only when a pass ends, so this can find a check due during a pass;
// refresh(false) then drops the request.
void PriceModel::refreshIfDue()
{
    if (PricePolling::isDue(lastCheck_, deps_.clock->now())) refresh(false);
}

void PriceModel::refresh(bool force)
{
    // Several forced requests during one pass set the same flag and so lead to a single extra
    // pass.
    if (loading_) {
        if (force) forcedQueued_ = true;
        return;
    }
    startPass(force);
}

void PriceModel::startPass(bool force)
{
    setLoading(true);
    Pass pass;
    pass.id = ++passCounter_;
    // Taken before the jobs start: lastCheckAfterPass treats check times from this moment on as
    // renewed by the pass.
    pass.start = deps_.clock->now();
    // Must equal the number of jobs started below, each of which posts one result. Too high a
    // count would leave loading on for good; too low a one would close the pass early.
    pass.pending = 3;
    pass_ = std::move(pass);

    const std::uint64_t id = pass_->id;
    const std::stop_token stop = pass_->stop.get_token();
    const QPointer<PriceModel> self(this);
    runNetworkJob([self, crypto = deps_.crypto, force, stop, id] {
        MarketSnapshot snapshot = crypto->refresh(force, stop);
        postToMainThread(self, [id, snapshot = std::move(snapshot)](PriceModel& model) mutable {
            model.cryptoArrived(id, std::move(snapshot));
        });
    });
    runNetworkJob([self, rates = deps_.rates, force, stop, id] {
        FiatSnapshot board = rates->refreshBoard(force, stop);
        postToMainThread(self, [id, board = std::move(board)](PriceModel& model) mutable {
            model.fiatArrived(id, std::move(board));
        });
    });
    runNetworkJob([self, rates = deps_.rates, force, stop, id] {
        FiatSnapshot full = rates->refresh(force, stop);
        postToMainThread(self, [id, full = std::move(full)](PriceModel& model) mutable {
            model.fiatArrived(id, std::move(full));
        });
    });
}

// The copy set aside is asked for on arrival, so it is the service's current answer, and none
// clears the one shown.
void PriceModel::cryptoArrived(std::uint64_t pass, MarketSnapshot snapshot)
{
    if (!pass_ || pass_->id != pass) return;
    if (publishCryptoWith(std::move(snapshot), deps_.crypto->unreadableCache())) pass_->cryptoChanged = true;
    partDone();
}

// Called twice in a pass, for the board and the full refresh; fiatChanged stays set if either was
// newer.
void PriceModel::fiatArrived(std::uint64_t pass, FiatSnapshot snapshot)
{
    if (!pass_ || pass_->id != pass) return;
    if (publishFiatWith(std::move(snapshot), deps_.rates->unreadableCache())) pass_->fiatChanged = true;
    partDone();
}

void PriceModel::partDone()
{
    if (--pass_->pending == 0) finishPass();
}

void PriceModel::finishPass()
{
    // Moved out and reset first, so that startPass below can put a new pass in place while this
    // one is still being read.
    const Pass pass = std::move(*pass_);
    pass_.reset();

    // Runs even when nothing changed or the pass was stopped.
    if (deps_.portfolio) deps_.portfolio->updateQuotes(snapshot_, fiat_, deps_.clock->now());

    if (!pass.stop.stop_requested() && (pass.cryptoChanged || pass.fiatChanged)) {
        if (deps_.widgets)
            for (const auto kind : priceWidgetKinds()) deps_.widgets->reloadTimelines(kind);
        const Date now = deps_.clock->now();
        if (PricePolling::movesAllowed(lastHandOut_, now)) {
            std::vector<StatusPriceChange> moves;
            // Only the side that changed is asked, so moves of unchanged prices are not handed out
            // again.
            if (pass.cryptoChanged)
                for (auto& move : snapshot_.hourlyAlerts(now)) moves.emplace_back(std::move(move));
            if (pass.fiatChanged)
                for (auto& move : fiat_.hourlyAlerts(now)) moves.emplace_back(std::move(move));
            if (!moves.empty()) {
                // Set only when there are moves, so a pass without any does not hold back the next
                // hand-out.
                lastHandOut_ = now;
                PricePolling::sortBySize(moves);
                if (onHourlyMoves_) onHourlyMoves_(moves);
            }
        }
    }

    lastCheck_ = PricePolling::lastCheckAfterPass(snapshot_, fiat_, pass.start, deps_.clock->now());

    if (forcedQueued_) {
        // A forced refresh asked for during the pass: once, right now, loading still on.
        forcedQueued_ = false;
        // turnWaitsForPass_ is left set, so a waiting poll turn is scheduled after this second
        // pass.
        startPass(true);
        Q_EMIT passFinished();
        return;
    }
    setLoading(false);
    if (turnWaitsForPass_) {
        turnWaitsForPass_ = false;
        scheduleTurn(PricePolling::sleepAfterTurn(lastCheck_, deps_.clock->now()));
    }
    Q_EMIT passFinished();
}

// The set lets each copy be written once per run, however often its notice is shown.
void PriceModel::noticeShown(const SetAsideFile& copy)
{
    if (!markedTold_.insert(copy.keptAs).second) return;
    // The user's data: written in order with its other writes, and waited for at quit.
    runInOrder([copy] { SetAsideCopies(copy.original).markTold(copy.keptAs); });
}

// Picks the time of whichever check supplies the price: listed instruments outside the commodities
// follow the listings, other commodities the board's time.
std::optional<Date> PriceModel::lastChecked(const MarketInstrument& instrument) const
{
    switch (instrument.kind()) {
    case MarketInstrument::Kind::crypto: return snapshot_.updatedAt;
    case MarketInstrument::Kind::fiat:
    case MarketInstrument::Kind::metal: return fiat_.checkedAt;
    case MarketInstrument::Kind::listed: break;
    }
    const ListedInstrument& listed = *instrument.asListed();
    if (listed.group != ListedGroup::commodity) return fiat_.listedCheckedAt;
    // Takes the later of the two times, or the one that is known.
    if (listed.id == "XAG") {
        if (fiat_.checkedAt && fiat_.listedCheckedAt) return std::max(*fiat_.checkedAt, *fiat_.listedCheckedAt);
        return fiat_.checkedAt ? fiat_.checkedAt : fiat_.listedCheckedAt;
    }
    return fiat_.checkedAt;
}

} // namespace tirak
