#include "TirakWidgets/catalog/TirakWidgetCatalog.h"

#include "TirakCore/platform/OrderedPool.h"
#include "TirakWidgets/catalog/CatalogKinds.h"
#include "TirakWidgets/intents/WidgetIntents.h"
#include "TirakWidgets/legacy/LegacyKinds.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace tirak::widgets {

TirakWidgetCatalog::TirakWidgetCatalog(std::shared_ptr<WidgetWorld> world)
    : world_(std::move(world))
{
    if (world_) build();
}

TirakWidgetCatalog::~TirakWidgetCatalog()
{
    // The providers and intents still running use the kinds, the world and
    // the rotations: they finish before those go. In the host this waits for
    // nothing: its quit has written the intents and given the providers their
    // bound already (NetworkExecutor::shutDownOrLeave), and left the process
    // when one was still reading. The ordered pool lives with the
    // application; after the application is gone there is no global pool.
    if (QCoreApplication::instance()) orderedPool().waitForDone();
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->waitForDone();
}

void TirakWidgetCatalog::build()
{
    rotations_ = std::make_shared<PriceRotationStore>(world_);
    kinds_ = makeCatalogKinds(world_, rotations_);
    legacyKinds_ = makeLegacyKinds(world_, rotations_);
}

void TirakWidgetCatalog::initialize(WidgetHostServices& host)
{
    host_ = &host;
    if (!world_) {
        world_ = WidgetWorld::ofHost(host);
        build();
    }
}

std::vector<const WidgetKind*> TirakWidgetCatalog::kinds() const
{
    std::vector<const WidgetKind*> result;
    // Never both sets: the legacy widgets share the configurable ones' kinds.
    const bool legacy = host_ && host_->legacyWidgets();
    for (const auto& kind : legacy ? legacyKinds_ : kinds_) result.push_back(kind.get());
    return result;
}

void TirakWidgetCatalog::perform(const WidgetIntent& intent, IntentCallback done)
{
    if (!world_) return done({false, QStringLiteral("the widgets are not ready")});
    // Intents write the task board or the preferences: off the host's thread,
    // in the order clicked, and never behind a provider's read, since a quit
    // waits for every write.
    auto world = world_;
    auto rotations = rotations_;
    runInOrder([intent, done = std::move(done), world, rotations] {
        if (intent.name == AdvanceTask::name) return done(AdvanceTask::from(intent).perform(*world));
        if (intent.name == NextWidgetPrice::name) return done(NextWidgetPrice::from(intent).perform(*rotations));
        done({false, QStringLiteral("unknown intent %1").arg(intent.name)});
    });
}

} // namespace tirak::widgets
