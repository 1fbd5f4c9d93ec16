/*
 * Builds a LegacyWindow for a test in two steps: make fills the dependencies of an AppState from
 * the fixture's members, and open calls make, lays the window over that state and shows it.
 * Stores, fakes and the clock are members, so a test can drive and read them, and they keep their
 * contents while state and window are reset and opened again. Teardown runs the other way: the
 * window, the state, the background work, and then the members in reverse order of declaration.
 */
#pragma once

// A legacy window over an AppState of fakes: a temporary board, recorded
// widget reloads, the fixture prices, a portfolio in a temporary folder, a
// calendar store driven by the test, no banners (or, when asked, the house
// banner of an offline slot) and a chart that never loads.

#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/campaigns/tests/FakeBannerBackend.h"
#include "TirakApp/legacy/LegacyWindow.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/note/QuickNote.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakApp/testing/AppFakes.h"
#include "TirakCore/history/MarketHistorySeries.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/prices/PriceFixture.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QThreadPool>
#include <QWidget>

#include <memory>

namespace tirak::testing {

// Answers every call with an empty history and ignores the arguments, so the portfolio model has a
// provider but no past values.
class NoHistory final : public PortfolioHistoryProvider {
public:
    VersionedHistory cached() override { return {}; }
    VersionedHistory refresh(const InstrumentSet&, Date, std::stop_token) override { return {}; }
    VersionedHistory record(const FiatSnapshot&, Date) override { return {}; }
};

class LegacyFixture {
public:
    // The member initialisers run before this body, so a new member cannot count on the
    // application made here. The look set here holds for the fixture's lifetime.
    LegacyFixture()
    {
        viewtesting::application();
        SurfaceLook::setOverride(SurfaceLook{});
    }
    // The window goes before the state it was built on. Background work is awaited while the fakes
    // it may still use are alive, since members are destroyed only after this body.
    ~LegacyFixture()
    {
        window.reset();
        state.reset();
        waitForBackgroundWork();
        SurfaceLook::setOverride(std::nullopt);
    }

    // With no language given, the one already in the preferences stays, even one from an earlier
    // call.
    AppState& make(const char* language = nullptr)
    {
        if (language) preferences->set("language", language);
        AppState::Dependencies dependencies;
        dependencies.preferences = preferences.get();
        dependencies.tasks = board;
        dependencies.widgets = widgets;
        dependencies.clock = clock;
        dependencies.followTaskChanges = false;

        PriceModel::Dependencies prices;
        prices.crypto = crypto;
        prices.rates = std::make_shared<FakeRates>();
        prices.widgets = widgets;
        prices.portfolio = std::make_shared<PortfolioModelQuotes>(portfolio);
        // A separate clock started at the same moment: moving the fixture's clock later does not
        // move this one.
        prices.clock = std::make_shared<ManualClock>(clock->now());
        const auto fixture = pricefixture::snapshots(clock->now());
        prices.initial = fixture->crypto;
        prices.initialFiat = fixture->fiat;
        dependencies.prices = new PriceModel(std::move(prices));

        PersonalCalendars::Dependencies calendars;
        calendars.store = events;
        calendars.preferences = preferences.get();
        calendars.widgets = widgets;
        calendars.clock = clock;
        calendars.noticeDelay = std::chrono::milliseconds(0);
        dependencies.calendars = new PersonalCalendars(std::move(calendars));

        state = std::make_unique<AppState>(std::move(dependencies));
        return *state;
    }

    // A window from an earlier call must be reset first, because make replaces the state under it.
    LegacyWindow& open(const char* language = nullptr)
    {
        AppState& appState = make(language);
        LegacyWorkspace::Options options;
        options.sharedDefaults = preferences.get();
        options.note = note.get();
        options.clock = clock;
        options.campaignBanners = houseBanner;
        // The slot's clock is started when the slot is made, from the time the fixture's clock
        // shows then.
        options.banner = [this](BannerPlacement placement, bool fa, QWidget* parent) {
            auto* slot = new AppCampaignBanner(placement, fa, std::make_shared<FakeBannerBackend>(),
                                               std::make_shared<ManualClock>(clock->now()),
                                               MainTimers::qt(), parent);
            slot->setDefaultBannerEnabled(true);
            slot->model().setConnected(false);
            return slot;
        };
        options.historyChart.model.fetch = [](const MarketInstrument&, MarketHistoryRange,
                                              const std::optional<std::string>&, std::stop_token) {
            return MarketHistoryResult(MarketHistoryError{MarketHistoryError::Kind::transport, {}, "offline"});
        };
        window = std::make_unique<LegacyWindow>(appState, options);
        window->resize(720, 640);
        window->show();
        // Lets the show and layout events run, so a test can measure and click at once.
        QCoreApplication::processEvents();
        return *window;
    }

    // Needs a window from open; there is no check for null.
    LegacyWorkspace& workspace() const { return *window->workspace(); }

    template <typename T>
    T* find(const QString& name) const
    {
        return window->findChild<T*>(name);
    }

    // Pages show their banner slots, offline, so they hold the house banner.
    bool houseBanner = false;

    PrivateSessionBus bus;
    // Declared before the stores whose files lie in it, as their initialisers use its path.
    TempDir folder;
    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>(folder / "shared.json");
    std::shared_ptr<Preferences> appPreferences = std::make_shared<Preferences>(folder / "app.json");
    std::shared_ptr<QuickNote> note = std::make_shared<QuickNote>(appPreferences);
    std::shared_ptr<SqliteTaskBoard> board = std::make_shared<SqliteTaskBoard>(TaskStore(folder / "tasks.sqlite"));
    // One recorder serves the state, the prices and the calendars, so its calls mix reloads from
    // all three.
    std::shared_ptr<RecordingWidgetReloads> widgets = std::make_shared<RecordingWidgetReloads>();
    // The moment of the fixture prices: 2026-12-14 13:30 in Tehran, 23 Azar 1405.
    std::shared_ptr<ManualAppClock> clock =
        std::make_shared<ManualAppClock>(pricefixture::moment(), TimeZoneID{"Asia/Tehran"});
    std::shared_ptr<FakeCrypto> crypto = std::make_shared<FakeCrypto>();
    std::shared_ptr<FakeEventStore> events = std::make_shared<FakeEventStore>();
    // Kept by the fixture, so holdings outlive a reset of state. The second option runs each task
    // at once on the calling thread.
    std::shared_ptr<PortfolioModel> portfolio = std::make_shared<PortfolioModel>(
        std::make_shared<PortfolioStore>(folder.path()), std::make_shared<NoHistory>(),
        PortfolioModel::Options{std::make_shared<ManualClock>(pricefixture::moment()), [](auto task) { task(); }});
    std::unique_ptr<AppState> state;
    std::unique_ptr<LegacyWindow> window;
};

} // namespace tirak::testing
