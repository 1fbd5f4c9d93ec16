/*
 * Builds one AppState over fakes held as members, and page services whose callbacks point back
 * into the fixture. A test calls make() first, builds its pages over that state, and pumps events
 * with until() while background work finishes. The state shares the fakes with the fixture, so a
 * test can move the clock or change a fake's answer after the state exists.
 */
#pragma once

// An application state holding the fixture snapshots (every kind of price),
// with the page's services over fakes: a manual clock at the fixture's
// moment, a history loader that answers at once, no banner server and share
// hooks that record.

#include "TirakApp/pricepages/PricePageServices.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/history/MarketHistorySeries.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QElapsedTimer>

#include <thread>

#include <unistd.h>

namespace tirak::testing {

class PricePagesFixture {
public:
    PricePagesFixture() { viewtesting::application(); }
    // The order matters: the state is released while the preferences and fakes it was given still
    // exist, and background work is waited for before the members that callbacks touch are
    // destroyed.
    ~PricePagesFixture()
    {
        QApplication::closeAllWindows();
        state.reset();
        waitForBackgroundWork();
    }

    // Replaces the state, so pages over an earlier one must be gone before a second call. The
    // language is stored before the state is built, and the returned reference holds only until
    // the state is replaced or reset.
    AppState& make(bool fa)
    {
        preferences->set(AppState::languageKey, std::string(fa ? "fa" : "en"));
        AppState::Dependencies dependencies;
        dependencies.preferences = preferences.get();
        dependencies.tasks = board;
        dependencies.widgets = widgets;
        dependencies.clock = appClock;
        dependencies.followTaskChanges = false;

        PriceModel::Dependencies prices;
        prices.crypto = crypto;
        prices.rates = rates;
        prices.widgets = widgets;
        prices.clock = clock;
        // Crypto and fiat prices both start from one snapshot, so quotes are there without a
        // refresh.
        const auto snapshots = pricefixture::snapshots();
        prices.initial = snapshots->crypto;
        prices.initialFiat = snapshots->fiat;
        dependencies.prices = new PriceModel(std::move(prices));

        PersonalCalendars::Dependencies calendars;
        calendars.store = events;
        calendars.preferences = preferences.get();
        calendars.widgets = widgets;
        calendars.clock = appClock;
        calendars.noticeDelay = std::chrono::milliseconds(0);
        dependencies.calendars = new PersonalCalendars(std::move(calendars));

        state = std::make_unique<AppState>(std::move(dependencies));
        return *state;
    }

    // The history callback captures the fixture, so the returned services must not outlive it.
    PricePageServices services()
    {
        PricePageServices services;
        services.defaults = preferences.get();
        services.appearance = &appearance;
        services.clock = clock;
        // Gives the same dollar series whatever instrument or range is asked for. Its two points
        // are one day apart: 1765713600 - 1765627200 = 86400 seconds.
        services.history.fetch = [this](const MarketInstrument&, MarketHistoryRange, const std::optional<std::string>&,
                                        std::stop_token) {
            ++historyLoads;
            return MarketHistorySeries::decode(
                R"({"asset": "USD", "range": "1m", "unit": "IRT", "interval": "daily", "source": "nerkhara",
                    "points": [[1765627200, 58000], [1765713600, 58250.5]]})");
        };
        // Tracked, so the fixture outlives every load that calls back into it.
        services.history.runner = runNetworkJob;
        // An empty answer stands for no file chosen.
        services.share.chooseSaveFile = [](const QString&) { return std::optional<QString>(); };
        services.share.report = [](const QString&, const QString&) {};
        services.share.open = [](const QString&) { return true; };
        return services;
    }

    // Pumps events until `done` holds; false after ten seconds.
    static bool until(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 10'000) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Members are built in this order and destroyed in reverse: the folder has to precede the
    // preferences and the board that keep files in it, and the preferences have to precede the
    // appearance that refers to them.
    PrivateSessionBus bus;
    TempDir folder;
    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>(folder / "shared.json");
    AppearanceSettings appearance{*preferences,
                                  {QStringLiteral("app.tirak.test.NoPortal%1").arg(::getpid()),
                                   QStringLiteral("/org/freedesktop/portal/desktop")}};
    std::shared_ptr<SwitchableTaskBoard> board = std::make_shared<SwitchableTaskBoard>(folder / "tasks.sqlite");
    std::shared_ptr<RecordingWidgetReloads> widgets = std::make_shared<RecordingWidgetReloads>();
    std::shared_ptr<ManualAppClock> appClock =
        std::make_shared<ManualAppClock>(pricefixture::moment(), TimeZoneID{"Asia/Tehran"});
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(pricefixture::moment());
    std::shared_ptr<FakeCrypto> crypto = std::make_shared<FakeCrypto>();
    std::shared_ptr<FakeRates> rates = std::make_shared<FakeRates>();
    std::shared_ptr<FakeEventStore> events = std::make_shared<FakeEventStore>();
    // Atomic because the loader may count from another thread than the one that reads it.
    std::atomic<int> historyLoads{0};
    std::unique_ptr<AppState> state;
};

} // namespace tirak::testing
