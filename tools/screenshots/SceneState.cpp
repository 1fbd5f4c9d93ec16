#include "tools/screenshots/SceneState.h"

#include "tools/screenshots/SceneStandIns.h"

#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakApp/state/MainThread.h"
#include "TirakApp/testing/StandInDependencies.h"
#include "TirakCore/tasks/TaskStore.h"


namespace tirak::screenshots {

SceneState::SceneState() = default;
SceneState::~SceneState() = default;

SceneState& makeSceneState(const SceneContext& c, QWidget& owner, const SceneStateOptions& options)
{
    auto* scene = new SceneState;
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
    scene->state = new AppState(testing::standInDependencies(std::move(parts)), &owner);
    return *scene;
}

void showScene(const SceneContext& c, QWidget& outer, QSize size)
{
    outer.setLocale(c.locale());
    outer.setLayoutDirection(c.direction());
    presentScene(outer, size);
}

} // namespace tirak::screenshots
