#pragma once

// The state behind the price-history chart of a price detail: the chosen
// range, the load phase and the loaded series. It loads when the chart comes
// on screen and whenever the range or the price's preferred history provider
// changes; leaving the screen cancels the load. A load started before a newer
// one never replaces it.
//
// Free of any toolkit: every method may be called from any thread, the state
// sits behind one lock, and each change is announced through a callback that
// may run on a worker thread (a view forwards it to its own thread).

#include "TirakCore/history/LatestLoad.h"
#include "TirakCore/history/HistoryReadout.h"
#include "TirakCore/history/MarketHistoryRange.h"
#include "TirakCore/history/MarketHistorySeries.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/market/MarketPriceDisplay.h"
#include "TirakCore/platform/Clock.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tirak {

class MarketHistoryChartModel {
public:
    enum class Phase { loaded, loading, failed };

    using Fetch = std::function<MarketHistoryResult(const MarketInstrument&, MarketHistoryRange,
                                                    const std::optional<std::string>& provider, std::stop_token)>;
    using ChangeCallback = std::function<void()>;

    struct Options {
        Fetch fetch;                                     // none: the live history service
        LatestLoad<MarketHistoryResult>::TaskRunner runner; // none: a thread per load
    };

    struct State {
        MarketHistoryRange range = MarketHistoryRange::month;
        Phase phase = Phase::loading;
        std::optional<MarketHistorySeries> series; // only when loaded
        // Grows with every new range or provider: the readings start unselected again.
        std::uint64_t query = 0;
        std::uint64_t version = 0; // grows with every change
    };

    // What the chart area shows.
    struct Content {
        enum class Kind { loading, failed, empty, readings };
        Kind kind = Kind::loading;
        std::optional<HistoryReadout> readout; // only for `readings`
    };

    explicit MarketHistoryChartModel(MarketInstrument item);
    MarketHistoryChartModel(MarketInstrument item, Options options);
    ~MarketHistoryChartModel();
    MarketHistoryChartModel(const MarketHistoryChartModel&) = delete;
    MarketHistoryChartModel& operator=(const MarketHistoryChartModel&) = delete;

    const MarketInstrument& item() const { return item_; }

    // Called after every change, possibly on a worker thread; must neither
    // block nor call back into the model.
    void setChangeCallback(ChangeCallback callback);

    // Comes on screen with the price's preferred provider: loads.
    void appear(const std::optional<std::string>& provider);
    // Leaves the screen: the load stops; the phase stays as it is.
    void disappear();
    // A new range or provider reloads while on screen.
    void setRange(MarketHistoryRange range);
    void setProvider(const std::optional<std::string>& provider);
    // "Try again": the same range and provider.
    void retry();

    State state() const;

    // The content for a state, with the live price appended when it fits.
    static Content content(const State& state, const MarketPriceDisplay& quote, bool fa, Date now);

    // Texts of the chart, English or Persian.
    static std::string rangeTitle(MarketHistoryRange range, bool fa);
    static std::string_view pickerLabel(bool fa);
    static std::string_view loadingText(bool fa);
    static std::string_view failureText(bool fa);
    static std::string_view retryTitle(bool fa);
    static std::string_view emptyText(bool fa);

private:
    void load(); // with the lock held
    void notify(std::unique_lock<std::mutex>& lock); // releases the lock, then calls back

    MarketInstrument item_;
    Fetch fetch_;

    // Guarded by load_.mutex():
    State state_;
    std::optional<std::string> provider_;
    bool onScreen_ = false;
    ChangeCallback callback_;

    LatestLoad<MarketHistoryResult> load_; // last: stopped before the state above goes
};

} // namespace tirak
