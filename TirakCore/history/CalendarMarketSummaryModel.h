#pragma once

// The state behind the day-prices panel of the calendar agendas: what each
// favourite instrument cost on the selected day. It loads when the panel comes
// on screen and whenever the day or the favourites change; only the newest
// load may finish, so the prices of a day no longer selected are dropped, and
// leaving the screen cancels the load. A future day or no favourites shows
// nothing and asks nothing. A view made ahead of its showing may load while
// off screen, so that it comes on screen with its rows.
//
// Free of any toolkit, like the chart's model: state behind one lock, changes
// announced through a callback that may run on a worker thread.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/history/CalendarMarketPrices.h"
#include "TirakCore/history/LatestLoad.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

class CalendarMarketSummaryModel {
public:
    using Fetch = std::function<CalendarMarketPrices::Prices(const CivilDay&, const std::vector<MarketInstrument>&,
                                                             std::stop_token)>;
    using ChangeCallback = std::function<void()>;

    struct Options {
        Fetch fetch;                                                 // none: the rate site's prices
        LatestLoad<CalendarMarketPrices::Prices>::TaskRunner runner; // none: a thread per load
        std::shared_ptr<Clock> clock = Clock::system();              // "today" in Tehran
    };

    struct Selection {
        CivilDay day;
        std::vector<MarketInstrument> items;

        bool operator==(const Selection&) const = default;
    };

    struct Row {
        std::string id;
        std::string name;
        std::optional<CalendarMarketPrices::Value::Parts> amount; // none: "Unavailable"
        std::optional<std::string> method;                        // "Daily close" …; none for an average
        std::string accessibilityLabel;                           // name, then number and unit

        bool operator==(const Row&) const = default;
    };

    struct State {
        bool visible = false; // false: the panel shows nothing
        bool loading = false; // heading and activity indicator
        std::vector<Row> rows;
        std::uint64_t version = 0;

        bool operator==(const State&) const = default;
    };

    CalendarMarketSummaryModel(Selection selection, bool persian);
    CalendarMarketSummaryModel(Selection selection, bool persian, Options options);
    ~CalendarMarketSummaryModel();
    CalendarMarketSummaryModel(const CalendarMarketSummaryModel&) = delete;
    CalendarMarketSummaryModel& operator=(const CalendarMarketSummaryModel&) = delete;

    // Called after every change, possibly on a worker thread; must neither
    // block nor call back into the model.
    void setChangeCallback(ChangeCallback callback);

    void appear();
    void disappear();
    // While off screen: loads the current selection unless it is loaded or
    // loading; false when it starts nothing. Coming on screen then shows the
    // rows at once, and loads afresh.
    bool loadAhead();
    // Another day, or favourites changed in content or order: loads while on screen.
    void setSelection(Selection selection);

    State state() const;
    bool persian() const { return persian_; }

    static std::string_view heading(bool persian);
    static std::string_view loadingLabel(bool persian);
    static std::string_view unavailableText(bool persian);
    static std::optional<std::string> methodLabel(CalendarMarketPrices::Value::Method method, bool persian);

private:
    bool isVisible() const; // the day is not after today and there are favourites
    void fetch();           // with the lock held
    void notify(std::unique_lock<std::mutex>& lock);

    bool persian_ = false;
    Fetch fetch_;
    std::shared_ptr<Clock> clock_;

    // Guarded by load_.mutex():
    Selection selection_;
    std::optional<Selection> loaded_;
    std::optional<Selection> requested_; // the selection of the load started last
    std::optional<CalendarMarketPrices::Prices> prices_;
    bool onScreen_ = false;
    std::uint64_t version_ = 0;
    ChangeCallback callback_;

    LatestLoad<CalendarMarketPrices::Prices> load_; // last: stopped before the state above goes
};

} // namespace tirak
