#pragma once

// The application's prices: the latest crypto and rate snapshots, kept fresh
// by a poll every 300 s for the life of the application, by activation and
// wake (refreshIfDue) and by the pages' refresh buttons (refresh(true)). Each
// pass runs the crypto refresh, the rate board and the full rate refresh at
// once on the network pool; every result that arrives is shown at once when it
// is newer than what is shown, so the board appears before the slower
// listings. A pass that changed something reloads the price widgets and may
// hand one-hour moves to the status item.
//
// Lives on the GUI thread; every property has its own change signal.

#include "TirakApp/prices/PriceSources.h"
#include "TirakApp/prices/StatusPriceChange.h"
#include "TirakApp/widgets/WidgetReloads.h"
#include "TirakCore/market/MarketInstrument.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

namespace tirak {

class PriceModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    struct Dependencies {
        std::shared_ptr<CryptoPriceSource> crypto;
        std::shared_ptr<RatePriceSource> rates;
        std::shared_ptr<PortfolioQuotes> portfolio;
        std::shared_ptr<WidgetReloads> widgets;
        std::shared_ptr<Clock> clock = Clock::system();
        MarketSnapshot initial = MarketSnapshot::empty();
        FiatSnapshot initialFiat = FiatSnapshot::empty();
        // The services over the shared cache files and a portfolio over the shared folder.
        static Dependencies production(std::shared_ptr<WidgetReloads> widgets);
    };

    // The seven kinds a changed price reloads, in the order they are asked for.
    static const std::vector<std::string_view>& priceWidgetKinds();

    explicit PriceModel(Dependencies dependencies, QObject* parent = nullptr);
    ~PriceModel() override;

    const MarketSnapshot& snapshot() const { return snapshot_; }
    const FiatSnapshot& fiat() const { return fiat_; }
    bool loading() const { return loading_; }
    // Null when the model was made without the real portfolio (tests).
    std::shared_ptr<PortfolioModel> portfolio() const;

    // Receives every non-empty set of moves, largest first.
    void setHourlyMovesHandler(std::function<void(const std::vector<StatusPriceChange>&)> handler);

    // Starts the polling once; later calls do nothing while it runs.
    void start();
    // Stops the polling; a running pass ends early and hands nothing out.
    void stopPolling();
    bool isPolling() const { return polling_; }

    // A pass when the last check is due.
    void refreshIfDue();
    // One pass. While a pass runs a plain refresh is dropped, and a forced one
    // runs once right after it (loading stays on meanwhile).
    void refresh(bool force);

    // The check time behind an instrument's price.
    std::optional<Date> lastChecked(const MarketInstrument& instrument) const;
    // The rates cache set aside that the rate service tells this session (it
    // set it aside at the start's first read or later, or found it set aside
    // by the widget host or an earlier start); told with fiatChanged().
    const std::optional<SetAsideFile>& unreadableRates() const { return unreadableRates_; }
    // The same of the crypto prices' cache; told with snapshotChanged().
    const std::optional<SetAsideFile>& unreadablePrices() const { return unreadablePrices_; }
    // A notice of `copy` was on screen: no later start says it, nor an older
    // copy of its cache (SetAsideCopies::markTold, on the ordered pool). The popovers
    // go on saying it for the rest of the run.
    void noticeShown(const SetAsideFile& copy);

    // For tests and diagnostics: the check time the next poll is due from,
    // and the delay of the pending poll (none when no poll is scheduled).
    std::optional<Date> lastCheck() const { return lastCheck_; }
    std::optional<std::chrono::milliseconds> scheduledPoll() const;

Q_SIGNALS:
    void snapshotChanged();
    void fiatChanged();
    void loadingChanged(bool loading);
    // After every pass, once loading is off (or a queued forced pass started).
    void passFinished();

private:
    struct Pass {
        std::uint64_t id = 0;
        Date start;
        std::stop_source stop;
        int pending = 0;
        bool cryptoChanged = false;
        bool fiatChanged = false;
        bool fromPoll = false;
    };

    void setLoading(bool loading);
    void startPass(bool force);
    void cryptoArrived(std::uint64_t pass, MarketSnapshot snapshot);
    void fiatArrived(std::uint64_t pass, FiatSnapshot snapshot);
    void partDone();
    void finishPass();
    void startupRead(MarketSnapshot crypto, FiatSnapshot fiat, std::optional<SetAsideFile> unreadablePrices,
                     std::optional<SetAsideFile> unreadableRates);
    void pollTurn();
    void scheduleTurn(std::chrono::microseconds delay);
    bool publishCrypto(MarketSnapshot snapshot);
    // publishCrypto, and the prices file set aside; true when the prices changed.
    bool publishCryptoWith(MarketSnapshot snapshot, std::optional<SetAsideFile> unreadable);
    bool publishFiat(FiatSnapshot snapshot);
    // publishFiat, and the rates file set aside; true when the rates changed.
    bool publishFiatWith(FiatSnapshot snapshot, std::optional<SetAsideFile> unreadable);

    Dependencies deps_;
    MarketSnapshot snapshot_;
    FiatSnapshot fiat_;
    std::optional<SetAsideFile> unreadableRates_;
    std::optional<SetAsideFile> unreadablePrices_;
    std::set<std::filesystem::path> markedTold_;
    bool loading_ = false;
    bool polling_ = false;
    bool forcedQueued_ = false;
    bool turnWaitsForPass_ = false;
    std::optional<Pass> pass_;
    std::uint64_t passCounter_ = 0;
    std::uint64_t pollingGeneration_ = 0;
    std::optional<Date> lastCheck_;
    std::optional<Date> lastHandOut_;
    std::function<void(const std::vector<StatusPriceChange>&)> onHourlyMoves_;
    QTimer pollTimer_;
};

} // namespace tirak
