#pragma once

// Everything the providers and intents read or change outside themselves:
// the host's clock, the current zone, the shared preferences, the task board,
// the personal calendars, the price services and the host's reloads. The
// plug-in builds it over the shared space; tests build it over fakes.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/events/SharedEvent.h"
#include "TirakCore/market/MarketInstrument.h"
#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/storage/Uuid.h"
#include "TirakCore/tasks/BoardTask.h"
#include "TirakWidgets/timelines/FacePreferences.h"
#include "TirakWidgets/timelines/WidgetPriceSource.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tirak::widgets {

class WidgetHostServices;

struct WidgetWorld {
    std::function<Date()> now;
    std::function<TimeZoneID()> zone;
    std::shared_ptr<Preferences> defaults; // never null
    // Throw when the board cannot be read or written.
    std::function<std::vector<BoardTask>()> tasks;
    std::function<void(const Uuid& id, TaskColumn from)> advanceTask;
    std::function<std::vector<SharedEvent>(const CivilDay& day)> events;
    std::shared_ptr<WidgetPriceSource> prices;
    std::function<void(const QString& kind)> reloadKind;
    std::function<QString()> systemLanguage; // two-letter code
    // The faces' preferences over `defaults`, kept in memory; a world without
    // it (one made for a single picture) reads them at each draw.
    std::shared_ptr<FacePreferences> facePreferences;

    // The shared space, the task board, the calendars and the price services
    // of this process, on the host's clock.
    static std::shared_ptr<WidgetWorld> ofHost(WidgetHostServices& host);

    CivilDay dayOf(Date date) const { return CivilDay::from(date, zone()); }
    Date dayEnd(Date date) const { return dayOf(date).interval(zone()).end; }
    // "language" is exactly "fa".
    bool isPersian() const;
    // The stored "language" when it is "fa" or "en"; none otherwise.
    std::optional<QString> chosenLanguage() const;
    // "appearance.simpleWidgets", false when absent.
    bool simpleWidgets() const;
    // The theme and "appearance.simpleWidgets" the faces draw with.
    SurfacePreferences surfacePreferences() const;
    std::vector<MarketInstrument> favorites() const;
};

} // namespace tirak::widgets
