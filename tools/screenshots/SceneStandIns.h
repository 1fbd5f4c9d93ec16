#pragma once

// Quiet stand-ins the scenes build their application state on: no widget
// host, no price source, no calendar access and a clock that stands still.

#include "TirakApp/calendars/PersonalEventStore.h"
#include "TirakApp/prices/PriceSources.h"
#include "TirakApp/state/AppClock.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/widgets/WidgetReloads.h"
#include "TirakCore/views/prices/MarketPriceTile.h"

namespace tirak::screenshots {

class QuietWidgets final : public WidgetReloads {
public:
    void reloadTimelines(std::string_view) override {}
    void reloadAllTimelines() override {}
};

class NoCrypto final : public CryptoPriceSource {
public:
    MarketSnapshot cached() override { return MarketSnapshot::empty(); }
    MarketSnapshot refresh(bool, std::stop_token) override { return cached(); }
};

class NoRates final : public RatePriceSource {
public:
    FiatSnapshot cached() override { return FiatSnapshot::empty(); }
    FiatSnapshot refresh(bool, std::stop_token) override { return cached(); }
    FiatSnapshot refreshBoard(bool, std::stop_token) override { return cached(); }
};

// Calendars not connected yet: pages offer the connect button.
class NoEvents final : public PersonalEventStore {
public:
    CalendarAccess access() const override { return CalendarAccess::notDetermined; }
    std::vector<PersonalCalendar> calendars() const override { return {}; }
    std::optional<CalendarFailure> requestAccess() override { return std::nullopt; }
    std::optional<std::vector<SharedEvent>> read(const CivilDay&, const CivilDay&, const std::set<std::string>&,
                                                 const TimeZoneID&, std::stop_token) const override
    {
        return std::vector<SharedEvent>{};
    }
    Token subscribe(std::function<void()>) override { return 1; }
    void unsubscribe(Token) override {}
};

class FixedClock final : public AppClock {
public:
    explicit FixedClock(Date now) : now_(now) {}
    Date now() const override { return now_; }
    TimeZoneID zone() const override { return TimeZoneID{"Asia/Tehran"}; }

private:
    Date now_;
};

// An application state's dependencies over the stand-ins above, the given
// preferences and task board, standing still at `now`.
// `prices`, when given, are what the price model starts from (and keeps: the sources never answer).
inline AppState::Dependencies quietDependencies(Preferences* preferences, std::shared_ptr<TaskBoardStore> tasks, Date now,
                                                std::shared_ptr<const PriceSnapshots> prices = nullptr)
{
    auto widgets = std::make_shared<QuietWidgets>();
    auto clock = std::make_shared<FixedClock>(now);
    AppState::Dependencies dependencies;
    dependencies.preferences = preferences;
    dependencies.tasks = std::move(tasks);
    dependencies.widgets = widgets;
    dependencies.clock = clock;
    dependencies.followTaskChanges = false;
    PriceModel::Dependencies market;
    market.crypto = std::make_shared<NoCrypto>();
    market.rates = std::make_shared<NoRates>();
    market.widgets = widgets;
    if (prices) {
        market.clock = std::make_shared<ManualClock>(now);
        market.initial = prices->crypto;
        market.initialFiat = prices->fiat;
    }
    dependencies.prices = new PriceModel(std::move(market));
    PersonalCalendars::Dependencies calendars;
    calendars.store = std::make_shared<NoEvents>();
    calendars.preferences = preferences;
    calendars.widgets = widgets;
    calendars.clock = std::move(clock);
    calendars.noticeDelay = std::chrono::milliseconds(0);
    dependencies.calendars = new PersonalCalendars(std::move(calendars));
    return dependencies;
}

} // namespace tirak::screenshots
