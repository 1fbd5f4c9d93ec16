/*
 * Builds the application state behind a scene's pictures and ties its life to the scene's outer
 * widget. makeSceneState fills the folder, the preferences and the board before it constructs the
 * AppState, so the callbacks in the options work on data the state has not read yet. showScene
 * gives a finished widget the scene's locale and direction, and fixtureHistory writes a price
 * series as JSON and has the series' own decoder read it.
 */
#include "tools/screenshots/SceneState.h"

#include "tools/screenshots/SceneStandIns.h"

#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/testing/StandInDependencies.h"
#include "TirakCore/tasks/TaskStore.h"

#include <cmath>
#include <cstdio>


namespace tirak::screenshots {

// Defined here because the header only forward-declares AppearanceSettings, and unique_ptr needs
// the full type to delete it.
SceneState::SceneState() = default;
SceneState::~SceneState() = default;

SceneState& makeSceneState(const SceneContext& c, QWidget& owner, const SceneStateOptions& options)
{
    auto* scene = new SceneState;
    // The wait comes before the delete, which removes the folder with the preferences and the
    // board's file.
    QObject::connect(&owner, &QObject::destroyed, [scene] {
        waitForBackgroundWork();
        delete scene;
    });
    scene->preferences = std::make_unique<Preferences>(scene->folder.filePath("shared.json").toStdString());
    scene->preferences->set("language", std::string(c.persian() ? "fa" : "en"));
    if (options.prepare)
        options.prepare(*scene);

    auto board = std::make_shared<SqliteTaskBoard>(TaskStore(scene->folder.filePath("tasks.sqlite").toStdString()));
    if (options.tasks)
        options.tasks(*board);
    testing::StandIns parts;
    parts.preferences = scene->preferences.get();
    parts.tasks = board;
    parts.widgets = std::make_shared<QuietWidgets>();
    parts.clock = std::make_shared<FixedClock>(c.now);
    parts.events = options.events;
    parts.prices.crypto = std::make_shared<NoCrypto>();
    parts.prices.rates = std::make_shared<NoRates>();
    if (options.prices)
        options.prices(parts.prices);
    // The owner deletes the state as its child; scene->state is only a plain pointer to it.
    scene->state = new AppState(testing::standInDependencies(std::move(parts)), &owner);
    return *scene;
}

void showScene(const SceneContext& c, QWidget& outer, QSize size)
{
    outer.setLocale(c.locale());
    outer.setLayoutDirection(c.direction());
    presentScene(outer, size);
}

MarketHistoryResult fixtureHistory(const MarketInstrument& item, MarketHistoryRange range, Date now)
{
    // The fixture's prices (PriceFixture.cpp) of the instruments the detail scenes show.
    const bool index = item.isIndex();
    // Toman prices as the cards show them, rounded to hundreds.
    const double last = index ? 3012345.68 : item.id() == "EUR" ? 118400 : 101300;
    const long long end = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    std::string points;
    for (int day = 0; day < 30; ++day) {
        const double rise = 1 - 0.035 * (29 - day) / 29.0;
        // The last day has no wobble and a rise of 1, so the series ends on `last` itself. EUR on
        // day 0: 118400 × (0.965 − 0.006) = 113545.6, written as 113546.
        const double wobble = day == 29 ? 0 : 0.004 * ((day % 4) - 1.5);
        // Whole toman, index points to the hundredth.
        const double scale = index ? 100 : 1;
        const double value = std::round(last * (rise + wobble) * scale) / scale;
        char number[32];
        std::snprintf(number, sizeof number, index ? "%.2f" : "%.0f", value);
        points += (day ? ", [" : "[") + std::to_string(end - (29 - day) * 86400LL) + ", " + number + "]";
    }
    return MarketHistorySeries::decode(R"({"asset": ")" + item.id() + R"(", "range": ")" + std::string(range.rawValue())
                                       + R"(", "unit": ")" + (index ? "POINTS" : "IRT")
                                       + R"(", "interval": "daily", "source": "nerkhara", "points": [)" + points + "]}");
}

} // namespace tirak::screenshots
