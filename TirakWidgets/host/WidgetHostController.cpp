/*
 * Keeps the list of placed widgets and carries each change to the store's file, to the timeline
 * scheduler and, through signals, to the windows. start() has to come before any edit: it fills
 * the list and decides whether saving is allowed at all. Kinds are looked up by name in a cache
 * that follows the legacy switch, and the scheduler resolves names through the same lookup.
 * Successful intents and the services' reload requests both end in the scheduler's reload calls.
 */
#include "TirakWidgets/host/WidgetHostController.h"

#include "TirakWidgets/host/ConfigurationForm.h"
#include "TirakWidgets/host/HostTexts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QUuid>

#include <algorithm>

namespace tirak::widgets {

// The scheduler gets a function instead of kind pointers, so each lookup it makes is answered from
// the set in use at that moment.
WidgetHostController::WidgetHostController(WidgetBundleInterface& bundle, HostServices& services,
                                           WidgetInstanceStore store, SchedulerOptions options, QObject* parent)
    : QObject(parent), bundle_(bundle), services_(services), store_(std::move(store)),
      scheduler_([this](const QString& name) { return kind(name); }, services.clock(), options)
{
    connect(&scheduler_, &TimelineScheduler::entryChanged, this, &WidgetHostController::entryChanged);
    services_.setReloadHandlers([this](const QString& name) { reloadTimelines(name); },
                                [this] { reloadAllTimelines(); });
}

// Problems with the whole file are logged and signalled, while single skipped entries are only
// logged. Connect to `problem` before calling this, or the report is seen only in the returned
// load.
InstanceLoad WidgetHostController::start()
{
    InstanceLoad load = store_.load();
    if (!load.problem.isEmpty()) {
        QString message = load.problem;
        if (load.setAside)
            message += hostText("; it was kept as %1 and the widgets start afresh",
                                QStringLiteral("؛ با نام %1 نگه داشته شد و ویجت\u200cها از نو شروع می\u200cشوند"))
                           .arg(QString::fromStdString(load.setAside->string()));
        qWarning().noquote() << "tirak-widget-host:" << message;
        Q_EMIT problem(message);
    }
    // Both values go in through one arg() call, which substitutes in a single pass, so a "%2"
    // inside the path is not mistaken for the second placeholder.
    for (const QString& why : load.unreadableWhy)
        qWarning().noquote() << "tirak-widget-host:"
                             << hostText("a widget of %1 is skipped: %2", QStringLiteral("ویجتی از %1 کنار گذاشته شد: %2"))
                                    .arg(QString::fromStdString(store_.file().string()), why);
    instances_ = load.instances;
    // Must be kept for save(), which writes the whole file anew; without it these entries would be
    // lost at the first change.
    unreadable_ = load.unreadable;
    // A file left in place (unreadable, or not movable) is never overwritten.
    saveBlocked_ = !load.problem.isEmpty() && !load.setAside;
    for (const auto& instance : instances_) {
        // Instances of kinds this plug-in lacks stay in the file for a later plug-in.
        if (!kind(instance.kind)) continue;
        scheduler_.addInstance(instance);
    }
    return load;
}

// Null entries are dropped here because callers such as the gallery dereference each pointer
// without a check.
std::vector<const WidgetKind*> WidgetHostController::kinds() const
{
    auto all = bundle_.kinds();
    std::erase(all, nullptr);
    return all;
}

const WidgetKind* WidgetHostController::kind(const QString& name) const
{
    const bool legacy = services_.legacyWidgets();
    // The remembered set starts as an empty optional, which differs from both true and false, so
    // the first lookup fills the map as well. Later lookups reuse the pointers until the switch
    // flips, so the bundle's kinds have to stay alive that long.
    if (kindsByNameLegacy_ != legacy) {
        kindsByName_.clear();
        // emplace() does not replace an existing key: if two kinds share a name, the first one
        // listed is found.
        for (const WidgetKind* candidate : bundle_.kinds())
            if (candidate) kindsByName_.emplace(candidate->description().kind, candidate);
        kindsByNameLegacy_ = legacy;
    }
    const auto found = kindsByName_.find(name);
    return found == kindsByName_.end() ? nullptr : found->second;
}

std::optional<WidgetInstance> WidgetHostController::instance(const QString& id) const
{
    for (const auto& instance : instances_)
        if (instance.id == id) return instance;
    return std::nullopt;
}

// Both checks come before any change, so a refused kind or family leaves the list, the file and
// the scheduler untouched. A failed save does not undo the addition; the widget still runs in this
// session.
QString WidgetHostController::addWidget(const QString& kindName, WidgetFamily family, QPoint position,
                                        std::optional<WidgetConfiguration> configuration)
{
    const WidgetKind* found = kind(kindName);
    if (!found) return {};
    const auto families = found->description().families;
    if (std::find(families.begin(), families.end(), family) == families.end()) return {};
    WidgetInstance instance;
    instance.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    instance.kind = kindName;
    instance.family = family;
    instance.configuration = configuration.value_or(ConfigurationForm::initialConfiguration(*found));
    instance.position = position;
    instances_.push_back(instance);
    // The instance is in the list before the scheduler starts it and before the signal goes out,
    // so a listener can already look it up by id.
    save();
    scheduler_.addInstance(instance);
    Q_EMIT instanceAdded(instance.id);
    return instance.id;
}

void WidgetHostController::removeWidget(const QString& id)
{
    const auto before = instances_.size();
    std::erase_if(instances_, [&](const WidgetInstance& instance) { return instance.id == id; });
    // An unchanged size means the id was unknown; nothing is written or signalled then.
    if (instances_.size() == before) return;
    scheduler_.removeInstance(id);
    save();
    Q_EMIT instanceRemoved(id);
}

void WidgetHostController::configureWidget(const QString& id, const WidgetConfiguration& configuration)
{
    for (auto& instance : instances_) {
        if (instance.id != id) continue;
        // An equal configuration ends here, which spares a file write and an update of the
        // timeline.
        if (instance.configuration == configuration) return;
        instance.configuration = configuration;
        save();
        scheduler_.updateInstance(instance);
        Q_EMIT instanceChanged(id);
        return;
    }
}

// Only the list and the file change: the scheduler is not told and no signal is sent. Moving to
// the position already stored writes nothing.
void WidgetHostController::moveWidget(const QString& id, QPoint position)
{
    for (auto& instance : instances_) {
        if (instance.id != id || instance.position == position) continue;
        instance.position = position;
        save();
        return;
    }
}

// An unknown id returns at once, without `intentFinished`. Otherwise the bundle answers through a
// callback that may run on another thread, so the callback only queues the real work to the
// application's thread.
void WidgetHostController::runIntent(const QString& id, const WidgetIntent& intent)
{
    const auto target = instance(id);
    if (!target) return;
    QPointer<WidgetHostController> self(this);
    // The name is copied now because the widget may be removed before the answer arrives; the
    // other widgets of its kind are still reloaded then.
    const QString kindName = target->kind;
    // Shared by all copies of the callback, so a second answer to the same intent is ignored, even
    // if two arrive at once on different threads.
    auto answered = std::make_shared<std::once_flag>();
    bundle_.perform(intent, [self, id, kindName, answered](IntentResult result) {
        std::call_once(*answered, [&] {
            // Back to the host's thread; the controller may be gone by then.
            QMetaObject::invokeMethod(
                qApp,
                [self, id, kindName, result] {
                    if (!self) return;
                    if (result.succeeded)
                        self->reloadTimelines(kindName);
                    else
                        qWarning().noquote() << "tirak-widget-host: the action failed:" << result.error;
                    Q_EMIT self->intentFinished(id, result.succeeded, result.error);
                },
                Qt::QueuedConnection);
        });
    });
}

void WidgetHostController::reloadTimelines(const QString& kind)
{
    scheduler_.reloadKind(kind); // unknown kinds are ignored
}

void WidgetHostController::reloadAllTimelines()
{
    scheduler_.reloadAll();
}

// The services' flag has to change before the loop, since kind() reads it to choose the set.
// Instances without a kind in the new set lose their timeline but stay in the list, so switching
// back revives them. The list itself does not change, so nothing is saved.
void WidgetHostController::setLegacyWidgets(bool legacy)
{
    if (services_.legacyWidgets() == legacy) return;
    services_.setLegacyWidgets(legacy);
    // The entries and placeholders came from the other set's providers.
    for (const auto& instance : instances_) {
        scheduler_.removeInstance(instance.id);
        if (kind(instance.kind)) scheduler_.addInstance(instance);
    }
    Q_EMIT widgetSetChanged();
}

// Writes the complete list each time. After a failure the change stays in memory, and the next
// save that succeeds includes it. While saving is blocked, every attempted change reports the
// problem again.
void WidgetHostController::save()
{
    if (saveBlocked_) {
        Q_EMIT problem(hostText("the widget list %1 cannot be read, so changes are not saved",
                                QStringLiteral("فهرست ویجت\u200cها در %1 خوانده نمی\u200cشود، پس تغییرها ذخیره نمی\u200cشوند"))
                           .arg(QString::fromStdString(store_.file().string())));
        return;
    }
    if (auto error = store_.save(instances_, unreadable_)) {
        const QString message = hostText("cannot save the widget list %1: %2",
                                         QStringLiteral("فهرست ویجت\u200cها در %1 ذخیره نمی\u200cشود: %2"))
                                    .arg(QString::fromStdString(store_.file().string()), *error);
        qWarning().noquote() << "tirak-widget-host:" << message;
        Q_EMIT problem(message);
    }
}

} // namespace tirak::widgets
