/*
 * Sets the application-wide look and price options for a test, owns the fakes, and builds an
 * AppState over them on request. make() must come first, since state is null until then and
 * indexEvents() uses it. until() keeps the event loop running while a test waits for a result. The
 * destructor takes the overrides back, so they don't leak into the next test.
 */
#pragma once

// An AppState over fakes, a real board in a temporary folder and a fake
// calendar store, inside the views' QApplication, on a fixed day of 1405.

#include "TirakApp/calendar/DayPricesSlot.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakApp/testing/AppStateFixture.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QApplication>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tirak::testing {

class CalendarPagesFixture {
public:
    CalendarPagesFixture()
    {
        // The QApplication has to exist before the colour scheme is applied to it.
        viewtesting::application();
        SurfaceLook::setOverride(SurfaceLook{});
        AppColorScheme::applyToApplication(false);
        // The day-prices panels ask no outside service here.
        CalendarMarketSummaryModel::Options prices;
        prices.fetch = [](const CivilDay&, const std::vector<MarketInstrument>&, std::stop_token) {
            return CalendarMarketPrices::Prices{};
        };
        // The same instant as the application's clock below, so prices and calendar agree on the
        // current day.
        prices.clock = std::make_shared<ManualClock>(dateFromSecondsSince1970(1779868800));
        DayPricesSlot::options() = prices;
    }
    ~CalendarPagesFixture()
    {
        // The order matters: the state goes first, then the work still running is waited for, and
        // only then are the overrides it might use removed.
        state.reset();
        waitForBackgroundWork();
        SurfaceLook::setOverride(std::nullopt);
        DayPricesSlot::options().reset();
    }

    // The language is stored before the state is built from the preferences. A second call
    // replaces the state, so references from the first one become invalid.
    AppState& make(const char* language = "en")
    {
        preferences->set("language", std::string(language));
        state = makeFakeAppState(preferences.get(), board, widgets, clock, events);
        return *state;
    }

    // Waits up to 20 seconds, with a 5 ms pause between rounds. The condition is tested once more
    // at the end, so one met just at the deadline still counts.
    static bool until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    // Grants access and waits for the personal-event index of the shown month.
    bool indexEvents(std::vector<SharedEvent> list)
    {
        {
            // The inner block releases the lock before refresh() is called, so code that takes the
            // same mutex isn't blocked by this function.
            std::lock_guard lock(events->mutex);
            events->events = std::move(list);
            PersonalCalendar calendar;
            calendar.identifier = "cal";
            calendar.title = "Personal";
            events->calendarList = {calendar};
        }
        events->accessState = CalendarAccess::fullAccess;
        state->calendars().refresh(false);
        // Not building is no proof by itself, as it can also hold before a build has started; an
        // index must exist too.
        return until([&] { return !state->calendars().isBuilding() && state->calendars().dayIndex().has_value(); });
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the
    // preferences and the board whose files lie in it.
    TempDir folder;
    std::shared_ptr<Preferences> preferences = std::make_shared<Preferences>(folder / "shared.json");
    std::shared_ptr<SqliteTaskBoard> board = std::make_shared<SqliteTaskBoard>(TaskStore(folder / "tasks.sqlite"));
    std::shared_ptr<RecordingWidgetReloads> widgets = std::make_shared<RecordingWidgetReloads>();
    // 2026-05-27 08:00 UTC: 6 Khordad 1405 (Eid al-Adha, a public holiday) in Tehran.
    std::shared_ptr<ManualAppClock> clock =
        std::make_shared<ManualAppClock>(dateFromSecondsSince1970(1779868800), TimeZoneID{"Asia/Tehran"});
    std::shared_ptr<FakeEventStore> events = std::make_shared<FakeEventStore>();
    std::unique_ptr<AppState> state;
};

} // namespace tirak::testing
