#include "TirakWidgets/legacy/LegacyKinds.h"

#include "TirakCore/widgetkit/TirakWidgetKind.h"
#include "TirakWidgets/catalog/ProviderRun.h"
#include "TirakWidgets/catalog/WidgetTexts.h"
#include "TirakWidgets/faces/prices/PriceKindFaces.h"
#include "TirakWidgets/legacy/LegacyWidgetFace.h"

#include <QLoggingCategory>

#include <exception>

namespace tirak::widgets {

namespace {

Q_LOGGING_CATEGORY(legacyLog, "tirak.widgets.legacy")

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

template <class Entry>
WidgetEntryPtr shared(Entry entry)
{
    return std::make_shared<Entry>(std::move(entry));
}

// The legacy widgets have no configuration; a provider that throws answers
// with the placeholder, off the host's thread like every provider.
class LegacyKindBase : public WidgetKind {
public:
    LegacyKindBase(std::shared_ptr<const WidgetWorld> world, QString kind, QString name, std::vector<WidgetFamily> families)
        : world_(std::move(world))
        , kind_(std::move(kind))
        , name_(std::move(name))
        , families_(std::move(families))
    {
    }

    WidgetKindDescription description() const override
    {
        return {kind_, widgetGalleryText(*world_, name_), {}, families_};
    }

    void snapshot(const TimelineContext& context, const WidgetConfiguration&, EntryCallback done) const override
    {
        run([this, context] { return makeSnapshot(context.isPreview); }, [this, context] { return placeholder(context); },
            std::move(done));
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
        run([this] { return makeTimeline(); },
            [this, context] { return WidgetTimeline{{placeholder(context)}, ReloadPolicy::atEnd()}; }, std::move(done));
    }

protected:
    virtual WidgetEntryPtr makeSnapshot(bool preview) const = 0;
    virtual WidgetTimeline makeTimeline() const = 0;

    std::shared_ptr<const WidgetWorld> world_;

private:
    template <class Work, class Fallback, class Done>
    static void run(Work work, Fallback fallback, Done done)
    {
        runProvider(legacyLog, std::move(work), std::move(fallback), std::move(done));
    }

    QString kind_;
    QString name_;
    std::vector<WidgetFamily> families_;
};

class LegacyWidget final : public LegacyKindBase {
public:
    LegacyWidget(LegacyKind kind, std::shared_ptr<const WidgetWorld> world, std::shared_ptr<PriceRotationStore> rotations)
        : LegacyKindBase(world, text(legacyKindID(kind)), legacyDisplayName(kind), legacyKindSizes(kind))
        , kind_(kind)
        , provider_(kind, world, std::move(rotations))
    {
    }

    WidgetEntryPtr placeholder(const TimelineContext&) const override { return shared(provider_.placeholder()); }

    FaceResult paint(QPainter& painter, const WidgetEntry& base, const WidgetEnvironment& environment) const override
    {
        const auto& entry = static_cast<const TirakEntry&>(base);
        const auto preferences = surfacePreferences(*world_);
        return paintLegacyWidgetFace(painter, kind_, entry, environment, {preferences.theme, preferences.simpleWidgets});
    }

protected:
    WidgetEntryPtr makeSnapshot(bool preview) const override { return shared(provider_.snapshot(preview)); }
    WidgetTimeline makeTimeline() const override { return provider_.timeline().erased(); }

private:
    LegacyKind kind_;
    LegacyProvider provider_;
};

class LegacyClockWidget final : public LegacyKindBase {
public:
    LegacyClockWidget(ClockStyle style, std::shared_ptr<const WidgetWorld> world)
        : LegacyKindBase(world,
                         text(style == ClockStyle::analog ? TirakWidgetKind::analogClockPrices
                                                          : TirakWidgetKind::digitalClockPrices),
                         style == ClockStyle::analog ? QStringLiteral("Analog Clock & Prices")
                                                     : QStringLiteral("Digital Clock & Prices"),
                         {WidgetFamily::systemMedium})
        , style_(style)
        , provider_(world)
    {
    }

    WidgetKindDescription description() const override
    {
        auto description = LegacyKindBase::description();
        description.description = widgetGalleryText(*world_, QStringLiteral("Your device time and one to three market prices."));
        return description;
    }

    WidgetEntryPtr placeholder(const TimelineContext&) const override { return shared(provider_.placeholder()); }

    FaceResult paint(QPainter& painter, const WidgetEntry& base, const WidgetEnvironment& environment) const override
    {
        return paintClockKindFace(style_, true, painter, static_cast<const ClockPriceEntry&>(base), environment, *world_);
    }

protected:
    WidgetEntryPtr makeSnapshot(bool preview) const override { return shared(provider_.snapshot(preview)); }
    WidgetTimeline makeTimeline() const override { return provider_.timeline().erased(); }

private:
    ClockStyle style_;
    LegacyClockPriceProvider provider_;
};

} // namespace

std::vector<std::unique_ptr<WidgetKind>> makeLegacyKinds(std::shared_ptr<const WidgetWorld> world,
                                                         std::shared_ptr<PriceRotationStore> rotations)
{
    std::vector<std::unique_ptr<WidgetKind>> kinds;
    for (const auto kind : allLegacyKinds) kinds.push_back(std::make_unique<LegacyWidget>(kind, world, rotations));
    kinds.push_back(std::make_unique<LegacyClockWidget>(ClockStyle::digital, world));
    kinds.push_back(std::make_unique<LegacyClockWidget>(ClockStyle::analog, world));
    return kinds;
}

} // namespace tirak::widgets
