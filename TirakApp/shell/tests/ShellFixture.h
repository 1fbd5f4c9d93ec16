/*
 * Assembles an AppState whose prices, events and clock are fakes, while preferences and tasks are
 * kept in a temporary folder. A test may set `portfolio` first, then calls make(), which stores
 * the language and wires the dependencies; `state` is null until then. The fakes stay reachable as
 * members, so a test can drive or inspect them after the state is built.
 */
#pragma once

// An AppState over fakes and a temporary folder, inside the views' QApplication.

#include "TirakApp/state/AppState.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/testing/AppFakes.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QThreadPool>

#include <memory>

namespace tirak::testing {

class ShellFixture {
public:
    ShellFixture()
    {
        viewtesting::application();
        SurfaceLook::setOverride(SurfaceLook{});
    }
    // The state goes first, so nothing in it starts further work; the wait then ends before the
    // folder and the fakes are destroyed with the other members.
    ~ShellFixture()
    {
        state.reset();
        waitForBackgroundWork();
        SurfaceLook::setOverride(std::nullopt);
    }

    AppState& make(const char* language = nullptr)
    {
        // Null leaves the language unset, as on a first run.
        if (language)
            preferences->set("language", language);
        AppState::Dependencies dependencies;
        // A borrowed pointer: `preferences` is declared before `state`, so it is destroyed after
        // it.
        dependencies.preferences = preferences.get();
        dependencies.tasks = std::make_shared<SqliteTaskBoard>(TaskStore(folder / "tasks.sqlite"));
        dependencies.widgets = widgets;
        dependencies.clock = clock;
        dependencies.followTaskChanges = false;

        PriceModel::Dependencies prices;
        prices.crypto = crypto;
        prices.rates = rates;
        prices.widgets = widgets;
        // A portfolio assigned after this point does not reach the PriceModel built here.
        if (portfolio) prices.portfolio = std::make_shared<PortfolioModelQuotes>(portfolio);
        dependencies.prices = new PriceModel(std::move(prices));

        PersonalCalendars::Dependencies calendars;
        calendars.store = std::make_shared<FakeEventStore>();
        calendars.preferences = preferences.get();
        calendars.widgets = widgets;
        calendars.clock = clock;
        calendars.noticeDelay = std::chrono::milliseconds(0);
        dependencies.calendars = new PersonalCalendars(std::move(calendars));

        state = std::make_unique<AppState>(std::move(dependencies));
        return *state;
    }

    // Declared first because the path of the preferences is built from it; it is therefore also
    // destroyed last.
    TempDir folder;
    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>(folder / "shared.json");
    std::shared_ptr<FakeCrypto> crypto = std::make_shared<FakeCrypto>();
    std::shared_ptr<FakeRates> rates = std::make_shared<FakeRates>();
    std::shared_ptr<RecordingWidgetReloads> widgets = std::make_shared<RecordingWidgetReloads>();
    // 2026-05-12 09:30 in Tehran: 22 Ordibehesht 1405.
    std::shared_ptr<ManualAppClock> clock =
        std::make_shared<ManualAppClock>(dateFromSecondsSince1970(1778563800), TimeZoneID{"Asia/Tehran"});
    // The real portfolio behind the prices page, when a test gives one.
    std::shared_ptr<PortfolioModel> portfolio;
    std::unique_ptr<AppState> state;
};

} // namespace tirak::testing
