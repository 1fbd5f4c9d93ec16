#pragma once

// The dependencies of an AppState over stand-ins: the given board, widget
// reloads, clock, price sources and personal-event store, for the tests of
// TirakApp and the screenshots.

#include "TirakApp/state/AppState.h"

#include <chrono>
#include <memory>

namespace tirak::testing {

struct StandIns {
    Preferences* preferences = nullptr;
    std::shared_ptr<TaskBoardStore> tasks;
    std::shared_ptr<WidgetReloads> widgets;
    std::shared_ptr<AppClock> clock;
    // None: the state builds its personal calendars itself.
    std::shared_ptr<PersonalEventStore> events;
    // The price model's sources and start; its widget reloads are the ones above.
    PriceModel::Dependencies prices;
    bool followTaskChanges = false;
    bool legacyWidgets = false;
    // Board reads and card writes away from the GUI thread, as the application does.
    bool tasksInBackground = false;
};

inline AppState::Dependencies standInDependencies(StandIns parts)
{
    AppState::Dependencies dependencies;
    dependencies.preferences = parts.preferences;
    dependencies.tasks = std::move(parts.tasks);
    dependencies.widgets = parts.widgets;
    dependencies.clock = parts.clock;
    dependencies.followTaskChanges = parts.followTaskChanges;
    dependencies.legacyWidgets = parts.legacyWidgets;
    dependencies.readTasksInBackground = parts.tasksInBackground;
    dependencies.writeTasksInBackground = parts.tasksInBackground;
    parts.prices.widgets = parts.widgets;
    dependencies.prices = new PriceModel(std::move(parts.prices));
    if (parts.events) {
        PersonalCalendars::Dependencies calendars;
        calendars.store = std::move(parts.events);
        calendars.preferences = parts.preferences;
        calendars.widgets = std::move(parts.widgets);
        calendars.clock = std::move(parts.clock);
        calendars.noticeDelay = std::chrono::milliseconds(0);
        dependencies.calendars = new PersonalCalendars(std::move(calendars));
    }
    return dependencies;
}

} // namespace tirak::testing
