/*
 * Joins each legacy widget's source of entries to the code that paints them. `LegacyKindBase`
 * passes the requests for a placeholder, snapshot or timeline to its provider and hands the
 * results on in a general form, so each `paint` has to cast the entry back to the type its
 * provider makes. `makeLegacyKinds` builds the whole set around one world and one rotation store.
 */
#include "TirakWidgets/legacy/LegacyKinds.h"

#include "TirakCore/widgetkit/TirakWidgetKind.h"
#include "TirakWidgets/catalog/ProvidedKind.h"
#include "TirakWidgets/catalog/WidgetTexts.h"
#include "TirakWidgets/faces/prices/PriceKindFaces.h"
#include "TirakWidgets/legacy/LegacyWidgetFace.h"

#include <QLoggingCategory>

#include <exception>

namespace tirak::widgets {

namespace {

Q_LOGGING_CATEGORY(legacyLog, "tirak.widgets.legacy")

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// The legacy widgets have no configuration; their entries come from `Provider`.
template <class Provider>
class LegacyKindBase : public ProvidedKind {
public:
    // The arguments after the description go to the provider's constructor unchanged and in order.
    // `world` is therefore given twice by the subclasses: once for the base class and once for the
    // provider.
    template <class... ProviderArguments>
    LegacyKindBase(std::shared_ptr<const WidgetWorld> world, QString kind, QString name, std::vector<WidgetFamily> families,
                   QString description, ProviderArguments&&... arguments)
        : ProvidedKind(legacyLog, world, std::move(kind), std::move(name), std::move(description), std::move(families))
        , provider_(std::forward<ProviderArguments>(arguments)...)
    {
    }

    WidgetEntryPtr placeholder(const TimelineContext&) const override { return shared(provider_.placeholder()); }

protected:
    WidgetEntryPtr makeSnapshot(const TimelineContext& context, const WidgetConfiguration&) const override
    {
        // The configuration is ignored; only the preview flag decides what the provider returns.
        return shared(provider_.snapshot(context.isPreview));
    }
    WidgetTimeline makeTimeline(const TimelineContext&, const WidgetConfiguration&) const override
    {
        // `erased` drops the entry type, so timelines of both providers fit the one return type.
        return provider_.timeline().erased();
    }

    Provider provider_;
};

// One class serves all seven kinds: `kind` picks the id, name, sizes, the data in the provider and
// the layout in `paint`.
class LegacyWidget final : public LegacyKindBase<LegacyProvider> {
public:
    LegacyWidget(LegacyKind kind, std::shared_ptr<const WidgetWorld> world, std::shared_ptr<PriceRotationStore> rotations)
        : LegacyKindBase(world, text(legacyKindID(kind)), legacyDisplayName(kind), legacyKindSizes(kind), {}, kind, world,
                         std::move(rotations))
        , kind_(kind)
    {
    }

    FaceResult paint(QPainter& painter, const WidgetEntry& base, const WidgetEnvironment& environment) const override
    {
        // Unchecked cast: it holds because `LegacyProvider` makes only `TirakEntry` values, so
        // this must be given entries of this kind alone.
        const auto& entry = static_cast<const TirakEntry&>(base);
        // Read at each paint rather than stored in the entry, so a timeline made earlier is
        // painted with the preferences of the moment.
        const auto preferences = world_->surfacePreferences();
        return paintLegacyWidgetFace(painter, kind_, entry, environment, {preferences.theme, preferences.simpleWidgets});
    }

private:
    LegacyKind kind_;
};

class LegacyClockWidget final : public LegacyKindBase<LegacyClockPriceProvider> {
public:
    // The style settles the id and the name here and the face in `paint`; the data is the same for
    // both clocks.
    LegacyClockWidget(ClockStyle style, std::shared_ptr<const WidgetWorld> world)
        : LegacyKindBase(world,
                         text(style == ClockStyle::analog ? TirakWidgetKind::analogClockPrices
                                                          : TirakWidgetKind::digitalClockPrices),
                         style == ClockStyle::analog ? QStringLiteral("Analog Clock & Prices")
                                                     : QStringLiteral("Digital Clock & Prices"),
                         {WidgetFamily::systemMedium}, QStringLiteral("Your device time and one to three market prices."),
                         world)
        , style_(style)
    {
    }

    FaceResult paint(QPainter& painter, const WidgetEntry& base, const WidgetEnvironment& environment) const override
    {
        // The same unchecked cast, here resting on `LegacyClockPriceProvider` making
        // `ClockPriceEntry` values.
        return paintClockKindFace(style_, true, painter, static_cast<const ClockPriceEntry&>(base), environment, *world_);
    }

private:
    ClockStyle style_;
};

} // namespace

// The order of the pushes is the order of the set: the kinds as listed in `allLegacyKinds`, then
// the digital and the analog clock, nine in all. Every `LegacyWidget` holds the same rotation
// store; the clocks get none.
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
