#pragma once

// The desktop host without its windows: the plug-in's kinds, the stored
// instances, their timelines, reload requests and interactive intents. The
// windows only show what it says and forward the user's actions.

#include "TirakWidgets/host/HostServices.h"
#include "TirakWidgets/host/TimelineScheduler.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"
#include "TirakWidgets/host/WidgetInstanceStore.h"

#include <QObject>

#include <memory>
#include <map>
#include <optional>
#include <vector>

namespace tirak::widgets {

class WidgetHostController : public QObject {
    Q_OBJECT

public:
    // The bundle must already be initialised with `services`.
    WidgetHostController(WidgetBundleInterface& bundle, HostServices& services, WidgetInstanceStore store,
                         SchedulerOptions options = {}, QObject* parent = nullptr);

    // Reads the stored instances and starts their timelines. A damaged file
    // is reported through `problem` and the returned load.
    InstanceLoad start();

    std::vector<const WidgetKind*> kinds() const;
    const WidgetKind* kind(const QString& kind) const;
    const std::vector<WidgetInstance>& instances() const { return instances_; }
    std::optional<WidgetInstance> instance(const QString& id) const;
    TimelineScheduler& scheduler() { return scheduler_; }
    const std::shared_ptr<Clock>& clock() const { return services_.clock(); }

    // Returns the new instance's id, or an empty string for a kind or family the plug-in lacks.
    QString addWidget(const QString& kind, WidgetFamily family, QPoint position,
                      std::optional<WidgetConfiguration> configuration = std::nullopt);
    void removeWidget(const QString& id);
    void configureWidget(const QString& id, const WidgetConfiguration& configuration);
    void moveWidget(const QString& id, QPoint position);

    // Runs the intent of a click on the instance's face; when it succeeds
    // the instance's kind is reloaded, when it fails the timelines stay.
    void runIntent(const QString& id, const WidgetIntent& intent);

    void reloadTimelines(const QString& kind);
    void reloadAllTimelines();

    // Offers the plug-in's legacy set or its configurable one. On a change
    // every instance starts afresh on the new set's kind of the same string.
    void setLegacyWidgets(bool legacy);
    bool legacyWidgets() const { return services_.legacyWidgets(); }

Q_SIGNALS:
    // The plug-in now offers the other set: every window draws anew.
    void widgetSetChanged();
    void instanceAdded(const QString& id);
    void instanceRemoved(const QString& id);
    void instanceChanged(const QString& id);
    void entryChanged(const QString& id);
    void intentFinished(const QString& id, bool succeeded, const QString& error);
    void problem(const QString& message);

private:
    void save();

    WidgetBundleInterface& bundle_;
    HostServices& services_;
    WidgetInstanceStore store_;
    TimelineScheduler scheduler_;
    std::vector<WidgetInstance> instances_;
    QJsonArray unreadable_; // entries of the file this host cannot read, written back unchanged
    bool saveBlocked_ = false;
    // The kinds of the set in use by name. A description carries localized
    // texts read from the shared preferences, so looking a kind up through
    // every description cost a dozen file checks each time a face ticked.
    mutable std::map<QString, const WidgetKind*> kindsByName_;
    mutable std::optional<bool> kindsByNameLegacy_; // the set they were listed for
};

} // namespace tirak::widgets
