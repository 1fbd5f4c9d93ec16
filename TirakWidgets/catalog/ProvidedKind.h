#pragma once

// The ground of the catalogue's kinds and the legacy ones: a kind's gallery
// description, and snapshots and timelines made by its provider off the
// host's thread, answered by the placeholder when the provider throws. A
// preview never touches the network nor writes an anchor.

#include "TirakWidgets/catalog/ProviderRun.h"
#include "TirakWidgets/catalog/WidgetTexts.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

#include <memory>
#include <vector>

namespace tirak::widgets {

template <class Entry>
WidgetEntryPtr shared(Entry entry)
{
    return std::make_shared<Entry>(std::move(entry));
}

class ProvidedKind : public WidgetKind {
public:
    using Log = const QLoggingCategory& (*)();

    // An empty `description` leaves the gallery's description empty.
    ProvidedKind(Log log, std::shared_ptr<const WidgetWorld> world, QString kind, QString name, QString description,
                 std::vector<WidgetFamily> families)
        : world_(std::move(world))
        , log_(log)
        , kind_(std::move(kind))
        , name_(std::move(name))
        , description_(std::move(description))
        , families_(std::move(families))
    {
    }

    WidgetKindDescription description() const override
    {
        return {kind_, widgetGalleryText(*world_, name_),
                description_.isEmpty() ? QString() : widgetGalleryText(*world_, description_), families_};
    }

    void snapshot(const TimelineContext& context, const WidgetConfiguration& configuration,
                  EntryCallback done) const override
    {
        faceWillChange();
        runProvider(
            log_, [this, context, configuration] { return makeSnapshot(context, configuration); },
            [this, context] { return placeholder(context); }, std::move(done));
    }

    void timeline(const TimelineContext& context, const WidgetConfiguration& configuration,
                  TimelineCallback done) const override
    {
        if (context.isPreview) {
            snapshot(context, configuration, [done = std::move(done)](WidgetEntryPtr entry) {
                done({{entry}, ReloadPolicy::never()});
            });
            return;
        }
        faceWillChange();
        runProvider(
            log_, [this, context, configuration] { return makeTimeline(context, configuration); },
            [this, context] { return WidgetTimeline{{placeholder(context)}, ReloadPolicy::atEnd()}; },
            std::move(done));
    }

protected:
    virtual WidgetEntryPtr makeSnapshot(const TimelineContext& context, const WidgetConfiguration& configuration) const = 0;
    virtual WidgetTimeline makeTimeline(const TimelineContext& context, const WidgetConfiguration& configuration) const = 0;

    const QString& name() const { return name_; }
    // A reload follows a change the application made: its faces read their
    // preferences again rather than wait to notice the change.
    void faceWillChange() const
    {
        if (world_->facePreferences) world_->facePreferences->invalidate();
    }

    std::shared_ptr<const WidgetWorld> world_;

private:
    Log log_;
    QString kind_;
    QString name_;
    QString description_;
    std::vector<WidgetFamily> families_;
};

} // namespace tirak::widgets
