/*
 * Binds a WidgetWorld to the running process: the clock, reloads and system language come from the
 * host, the rest from the shared space, the task store and the price services. Most members are
 * callbacks, so each call sees the state of that moment. The task board is the exception in that
 * it is kept between calls and brought up to date by revision.
 */
#include "TirakWidgets/timelines/WidgetWorld.h"

#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/market/MarketFavorites.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/tasks/TaskBoardMirror.h"
#include "TirakCore/tasks/TaskStore.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <mutex>

namespace tirak::widgets {

namespace {

// A preferences handle that does not own the process's shared suite.
std::shared_ptr<Preferences> sharedDefaults()
{
    return std::shared_ptr<Preferences>(&SharedSpace::defaults(), [](Preferences*) {});
}

// The board as this process last read it: every timeline asks the store only
// for what changed since, as the application does.
std::vector<BoardTask> sharedTasks()
{
    static std::mutex mutex;
    static TaskBoardMirror mirror;
    // Held from reading the revision to copying the tasks, so two timelines cannot apply the same
    // changes twice or copy a board halfway through an update.
    const std::lock_guard lock(mutex);
    mirror.apply(TaskStore::shared().changesSince(mirror.revision()));
    return mirror.board().tasks;
}

} // namespace

std::shared_ptr<WidgetWorld> WidgetWorld::ofHost(WidgetHostServices& host)
{
    auto world = std::make_shared<WidgetWorld>();
    // The host is captured by reference here and in the callbacks below, so it must outlive the
    // world.
    world->now = [&host] { return host.now(); };
    world->zone = [] { return TimeZoneID::current(); };
    world->defaults = sharedDefaults();
    world->tasks = sharedTasks;
    world->advanceTask = [](const Uuid& id, TaskColumn from) { TaskStore::shared().advance(id, from); };
    world->events = [](const CivilDay& day) { return SharedSpace::events(day); };
    world->prices = ServicePriceSource::shared();
    world->reloadKind = [&host](const QString& kind) { host.reloadTimelines(kind); };
    world->systemLanguage = [&host] { return host.systemLanguage(); };
    // Needs `defaults`, which is set above.
    world->facePreferences = std::make_shared<FacePreferences>(world->defaults);
    return world;
}

// A missing key gives an empty optional, which does not equal "fa" and so counts as not Persian.
bool WidgetWorld::isPersian() const { return defaults->string("language") == std::optional<std::string>("fa"); }

std::optional<QString> WidgetWorld::chosenLanguage() const
{
    const auto stored = defaults->string("language");
    if (stored == "fa" || stored == "en") return QString::fromStdString(*stored);
    return std::nullopt;
}

bool WidgetWorld::simpleWidgets() const { return TirakAppearance::simpleWidgets(*defaults); }

SurfacePreferences WidgetWorld::surfacePreferences() const
{
    return facePreferences ? facePreferences->current() : readSurfacePreferences(*defaults);
}

std::vector<MarketInstrument> WidgetWorld::favorites() const { return MarketFavorites(*defaults).items; }

} // namespace tirak::widgets
