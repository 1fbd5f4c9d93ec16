/*
 * Builds the catalogue of widget kinds, each joining a settings form, a provider of entries and a
 * painter. A kind describes its form through configurationSchema, options and, where it overrides
 * it, defaultValue. An intent or selection then reads the filled-in configuration, the provider
 * turns it into a snapshot or timeline, and paint casts the entry back to the provider's type and
 * draws it. The kinds share one WidgetWorld, from which they read the language, favorites and
 * surface preferences at each call, while the rotation store goes to the rotating kind alone.
 */
#include "TirakWidgets/catalog/CatalogKinds.h"

#include "TirakCore/market/MarketPriceDisplay.h"
#include "TirakCore/widgetkit/TirakWidgetKind.h"
#include "TirakWidgets/catalog/ProvidedKind.h"
#include "TirakWidgets/catalog/WidgetTexts.h"
#include "TirakWidgets/faces/board/BoardFace.h"
#include "TirakWidgets/faces/calendar/CalendarFace.h"
#include "TirakWidgets/configuration/ConfigurationIntents.h"
#include "TirakWidgets/faces/prices/PriceKindFaces.h"
#include "TirakWidgets/intents/WidgetIntents.h"
#include "TirakWidgets/timelines/CalendarBoardTimeline.h"
#include "TirakWidgets/timelines/ClockPriceTimeline.h"
#include "TirakWidgets/timelines/PriceProviders.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <exception>

namespace tirak::widgets {

namespace {

Q_LOGGING_CATEGORY(catalogLog, "tirak.widgets.catalog")

using Families = std::vector<WidgetFamily>;
constexpr auto small = WidgetFamily::systemSmall;
constexpr auto medium = WidgetFamily::systemMedium;
constexpr auto large = WidgetFamily::systemLarge;

// The size is passed along because a string_view need not end in a null character. The result is a
// copy, so the viewed text may go away afterwards.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// ---- Configuration schemas -------------------------------------------------

// As the gallery's texts and the host's own: the language chosen in the
// application, before a choice the system's. A form in the system's language
// inside a host in the chosen one would mix the two.
bool configurationPersian(const WidgetWorld& world)
{
    // systemLanguage may be unset, which leaves an empty string and so the English form. With no
    // choice made and a system language of "fa" the form is Persian; with "en" chosen on the same
    // system it is English.
    const QString system = world.systemLanguage ? world.systemLanguage() : QString();
    return world.chosenLanguage().value_or(system) == QStringLiteral("fa");
}

// Only the titles depend on the language. The parameter id, the option values and the default are
// raw values, so a configuration means the same after the language changes.
ConfigurationParameter appearanceParameter(bool fa)
{
    ConfigurationParameter parameter;
    parameter.id = parameter::appearance;
    parameter.title = configurationText(QStringLiteral("Appearance"), fa);
    for (const auto appearance : allWidgetAppearances)
        parameter.options.push_back({rawValue(appearance), configurationText(displayText(appearance), fa), {}});
    parameter.defaultValue = rawValue(WidgetAppearance::system);
    return parameter;
}

// Built like the appearance parameter, with raw values kept apart from translated titles; here the
// default follows the application's background.
ConfigurationParameter backgroundParameter(bool fa)
{
    ConfigurationParameter parameter;
    parameter.id = parameter::background;
    parameter.title = configurationText(QStringLiteral("Background style"), fa);
    for (const auto style : allWidgetBackgroundStyles)
        parameter.options.push_back({rawValue(style), configurationText(displayText(style), fa), {}});
    parameter.defaultValue = rawValue(WidgetBackgroundStyle::followApp);
    return parameter;
}

// For Persian, the instrument behind the choice names it first. A choice without one is looked up
// as a crypto asset by its raw value, and if that fails too the plain display text is used, so an
// option does not go without a title for want of a Persian name.
QString choiceTitle(const WidgetInstrumentChoice& choice, bool fa)
{
    if (!fa) return choice.displayText();
    if (const auto instrument = choice.instrument()) return QString::fromStdString(instrument->name(true));
    if (const auto coin = CryptoAsset::fromRawValue(choice.rawValue())) return text(coin->name(true));
    return choice.displayText();
}

ConfigurationOption choiceOption(const WidgetInstrumentChoice& choice, bool fa)
{
    return {choice.rawText(), choiceTitle(choice, fa), {}};
}

// The schema lists all cases, while dynamicOptions goes with the options methods below, which
// return the available choices instead. Without a fixedDefault the default value stays unset; the
// three-price kinds then supply one through defaultValue.
ConfigurationParameter instrumentParameter(const QString& id, const QString& title, bool optional,
                                           std::optional<WidgetInstrumentChoice> fixedDefault, bool fa)
{
    ConfigurationParameter parameter;
    parameter.id = id;
    parameter.title = configurationText(title, fa);
    parameter.optional = optional;
    for (const auto& choice : WidgetInstrumentChoice::allCases()) parameter.options.push_back(choiceOption(choice, fa));
    parameter.dynamicOptions = true;
    if (fixedDefault) parameter.defaultValue = fixedDefault->rawText();
    return parameter;
}

// Asks for the available choices anew at each call, so nothing here has to be refreshed when that
// set or the language changes.
std::vector<ConfigurationOption> availableOptions(bool fa)
{
    std::vector<ConfigurationOption> options;
    for (const auto& choice : WidgetInstrumentChoice::available()) options.push_back(choiceOption(choice, fa));
    return options;
}

// ---- Kinds -----------------------------------------------------------------

// A kind of the catalogue, its provider's failures logged under the catalogue.
class CatalogKind : public ProvidedKind {
public:
    // The world is taken by value and moved on to the base. Derived constructors therefore pass a
    // copy, since they hand the same world to their provider afterwards.
    CatalogKind(std::shared_ptr<const WidgetWorld> world, std::string_view kind, const char* name,
                const char* description, Families families)
        : ProvidedKind(catalogLog, std::move(world), text(kind), QString::fromUtf8(name),
                       QString::fromUtf8(description), std::move(families))
    {
    }
};

// Serves both the calendar and the task board. The data kind picks the texts, the sizes and the
// face, and tells the shared provider type which entries to make, so a change here has to be
// considered for both.
class TirakKind final : public CatalogKind {
public:
    // The same test is repeated for each base argument because data_ is not yet initialized while
    // the base is being constructed. The board leaves out the small size, which the calendar
    // offers.
    TirakKind(std::shared_ptr<const WidgetWorld> world, TirakProvider::DataKind data)
        : CatalogKind(world, data == TirakProvider::DataKind::calendar ? TirakWidgetKind::calendar : TirakWidgetKind::board,
                      data == TirakProvider::DataKind::calendar ? "Lomarin! Calendar" : "Task Board",
                      data == TirakProvider::DataKind::calendar
                          ? "See this week or month in the Persian calendar, with your agenda in larger sizes."
                          : "See your tasks and move them to the next stage.",
                      data == TirakProvider::DataKind::calendar ? Families{small, medium, large} : Families{medium, large})
        , data_(data)
        , provider_(data, world)
    {
    }

    ConfigurationSchema configurationSchema() const override
    {
        // Read at each call, not kept from construction, so the form follows a change of language
        // while the kind lives on.
        const bool fa = configurationPersian(*world_);
        return {configurationText(QStringLiteral("Widget appearance"), fa), {appearanceParameter(fa), backgroundParameter(fa)}};
    }

    WidgetEntryPtr placeholder(const TimelineContext&) const override { return shared(provider_.placeholder()); }

    FaceResult paint(QPainter& painter, const WidgetEntry& base, const WidgetEnvironment& environment) const override
    {
        // The cast is unchecked: the entry must come from this kind's own placeholder, snapshot or
        // timeline. The same holds for the casts in the other kinds' paint methods.
        const auto& entry = static_cast<const TirakEntry&>(base);
        const bool calendar = data_ == TirakProvider::DataKind::calendar;
        // The entry brings the language, appearance, background and time it was made with; the
        // world adds the surface preferences current at painting. Both have to be in place before
        // the surface is built from the inputs.
        face::SurfaceInputs inputs{entry.persian, entry.appearance, entry.background, entry.when};
        inputs.use(world_->surfacePreferences());
        const face::WidgetSurface surface(inputs, {.themeBackground = true, .brandTab = !calendar}, environment);
        // The calendar face also needs the shared occasions, which the board has no use for.
        const face::FaceContent content = calendar ? face::calendarFace(entry, surface.context(), face::sharedOccasions())
                                                   : face::boardFace(entry, surface.context());
        face::FacePlan plan = surface.plan(content);
        // The plan is painted before its regions are moved into the result; the other way round,
        // the painter would get a plan already emptied of them.
        face::paintPlan(painter, plan);
        return {std::move(plan.regions), LiveRefresh::none};
    }

protected:
    WidgetEntryPtr makeSnapshot(const TimelineContext& context, const WidgetConfiguration& configuration) const override
    {
        // The family is passed on because this provider takes it for both snapshots and timelines;
        // the price and clock providers are not given it.
        return shared(provider_.snapshot(context.isPreview, context.family, WidgetAppearanceIntent::from(configuration)));
    }
    WidgetTimeline makeTimeline(const TimelineContext& context, const WidgetConfiguration& configuration) const override
    {
        // The provider's timeline is typed by its entry; erased turns it into the common
        // WidgetTimeline, and paint recovers the type by its cast.
        return provider_.timeline(context.family, WidgetAppearanceIntent::from(configuration)).erased();
    }

private:
    TirakProvider::DataKind data_;
    TirakProvider provider_;
};

// Follows a single instrument. Its parameter is required and has a fixed default, Tether, so
// unlike the three-price kinds it needs no defaultValue of its own.
class AssetKind final : public CatalogKind {
public:
    explicit AssetKind(std::shared_ptr<const WidgetWorld> world)
        : CatalogKind(world, TirakWidgetKind::asset, "Single Price",
                      "Follow one currency, cryptocurrency, gold or coin price.", {small, medium})
        , provider_(world)
    {
    }

    ConfigurationSchema configurationSchema() const override
    {
        const bool fa = configurationPersian(*world_);
        return {configurationText(QStringLiteral("Choose a price"), fa),
                {instrumentParameter(parameter::asset, QStringLiteral("Market instrument"), false, WidgetAsset::tether(), fa),
                 appearanceParameter(fa), backgroundParameter(fa)}};
    }
    std::vector<ConfigurationOption> options(const QString& id, const QString&) const override
    {
        // Appearance and background already carry their complete options in the schema, so other
        // ids get an empty list. The search text is ignored because this list is not searchable.
        return id == parameter::asset ? availableOptions(configurationPersian(*world_)) : std::vector<ConfigurationOption>{};
    }

    WidgetEntryPtr placeholder(const TimelineContext&) const override { return shared(provider_.placeholder()); }

    FaceResult paint(QPainter& painter, const WidgetEntry& base, const WidgetEnvironment& environment) const override
    {
        return paintPriceKindFace(PriceFaceKind::single, painter, static_cast<const TirakEntry&>(base), environment,
                                  world_->surfacePreferences());
    }

protected:
    WidgetEntryPtr makeSnapshot(const TimelineContext& context, const WidgetConfiguration& configuration) const override
    {
        return shared(provider_.snapshot(context.isPreview, AssetSelection::from(configuration)));
    }
    WidgetTimeline makeTimeline(const TimelineContext&, const WidgetConfiguration& configuration) const override
    {
        return provider_.timeline(AssetSelection::from(configuration)).erased();
    }

private:
    AssetProvider provider_;
};

// Serves the price list, the market prices and the combined calendar. They share the settings form
// and the provider; only the kind string, texts, sizes and face differ, and those come in through
// the constructor.
class ThreePriceKind final : public CatalogKind {
public:
    ThreePriceKind(std::shared_ptr<const WidgetWorld> world, std::string_view kind, const char* name,
                   const char* description, Families families, PriceFaceKind face)
        : CatalogKind(world, kind, name, description, std::move(families))
        , face_(face)
        , provider_(world)
    {
    }

    ConfigurationSchema configurationSchema() const override
    {
        const bool fa = configurationPersian(*world_);
        // The three prices are optional and have no fixed default, because their defaults depend
        // on the user's favorites and are worked out in defaultValue.
        return {configurationText(QStringLiteral("Choose three prices"), fa),
                {instrumentParameter(parameter::first, QStringLiteral("First price"), true, std::nullopt, fa),
                 instrumentParameter(parameter::second, QStringLiteral("Second price"), true, std::nullopt, fa),
                 instrumentParameter(parameter::third, QStringLiteral("Third price"), true, std::nullopt, fa),
                 appearanceParameter(fa), backgroundParameter(fa)}};
    }
    std::vector<ConfigurationOption> options(const QString& id, const QString&) const override
    {
        if (id != parameter::first && id != parameter::second && id != parameter::third) return {};
        return availableOptions(configurationPersian(*world_));
    }
    QJsonValue defaultValue(const QString& id) const override
    {
        // Maps the parameter to its place among the three prices: second becomes 1, so the default
        // for position 1 is looked up from the favorites. Any other id becomes -1 and gets a null
        // value.
        const int position = id == parameter::first ? 0 : id == parameter::second ? 1 : id == parameter::third ? 2 : -1;
        if (position < 0) return {};
        const auto choice = ThreePricesIntent::defaultResult(world_->favorites(), position);
        // There may be no default for a position; a null value then leaves the choice open.
        return choice ? QJsonValue(choice->rawText()) : QJsonValue();
    }

    WidgetEntryPtr placeholder(const TimelineContext&) const override { return shared(provider_.placeholder()); }

    FaceResult paint(QPainter& painter, const WidgetEntry& base, const WidgetEnvironment& environment) const override
    {
        return paintPriceKindFace(face_, painter, static_cast<const TirakEntry&>(base), environment,
                                  world_->surfacePreferences());
    }

protected:
    WidgetEntryPtr makeSnapshot(const TimelineContext& context, const WidgetConfiguration& configuration) const override
    {
        return shared(provider_.snapshot(context.isPreview, ThreePricesIntent::from(configuration)));
    }
    WidgetTimeline makeTimeline(const TimelineContext&, const WidgetConfiguration& configuration) const override
    {
        return provider_.timeline(ThreePricesIntent::from(configuration)).erased();
    }

private:
    PriceFaceKind face_;
    ThreePriceProvider provider_;
};

// The only kind here with state beyond the world: its provider holds the store of rotations,
// shared with whoever else owns it.
class RotatingKind final : public CatalogKind {
public:
    RotatingKind(std::shared_ptr<const WidgetWorld> world, std::shared_ptr<PriceRotationStore> rotations)
        : CatalogKind(world, TirakWidgetKind::rotatingPrice, "Rotating Prices",
                      "Cycle through three to five prices, or tap the arrow to advance.", {small})
        , provider_(world, std::move(rotations))
    {
    }

    ConfigurationSchema configurationSchema() const override
    {
        const bool fa = configurationPersian(*world_);
        // The first three prices are required and have defaults, and the last two may stay empty,
        // which matches the three to five items a WidgetPriceRotation keeps. Choosing the same
        // instrument twice is not prevented here; a rotation drops duplicates and tops itself up.
        return {configurationText(QStringLiteral("Choose rotating prices"), fa),
                {instrumentParameter(parameter::first, QStringLiteral("First price"), false, WidgetMarketInstrument::usd(), fa),
                 instrumentParameter(parameter::second, QStringLiteral("Second price"), false, WidgetMarketInstrument::tether(), fa),
                 instrumentParameter(parameter::third, QStringLiteral("Third price"), false, WidgetMarketInstrument::bitcoin(), fa),
                 instrumentParameter(parameter::fourth, QStringLiteral("Fourth price"), true, std::nullopt, fa),
                 instrumentParameter(parameter::fifth, QStringLiteral("Fifth price"), true, std::nullopt, fa),
                 appearanceParameter(fa), backgroundParameter(fa)}};
    }
    std::vector<ConfigurationOption> options(const QString& id, const QString&) const override
    {
        // Tests for the two parameters that are not prices, the reverse of the other kinds. A new
        // parameter added to this schema would receive the instrument list unless it is excluded
        // here as well.
        if (id == parameter::appearance || id == parameter::background) return {};
        return availableOptions(configurationPersian(*world_));
    }

    WidgetEntryPtr placeholder(const TimelineContext&) const override { return shared(provider_.placeholder()); }

    FaceResult paint(QPainter& painter, const WidgetEntry& base, const WidgetEnvironment& environment) const override
    {
        return paintPriceKindFace(PriceFaceKind::rotating, painter, static_cast<const TirakEntry&>(base), environment,
                                  world_->surfacePreferences());
    }

protected:
    WidgetEntryPtr makeSnapshot(const TimelineContext& context, const WidgetConfiguration& configuration) const override
    {
        return shared(provider_.snapshot(context.isPreview, RotatingPricesIntent::from(configuration)));
    }
    WidgetTimeline makeTimeline(const TimelineContext&, const WidgetConfiguration& configuration) const override
    {
        return provider_.timeline(RotatingPricesIntent::from(configuration)).erased();
    }

private:
    RotatingPriceProvider provider_;
};

// Serves the digital and the analog clock, which share the form, the provider and the entries. The
// flag matters in two places: the kind string and name at construction, and the clock style when
// painting.
class ClockKind final : public CatalogKind {
public:
    ClockKind(std::shared_ptr<const WidgetWorld> world, bool analog)
        : CatalogKind(world, analog ? TirakWidgetKind::analogClockPrices : TirakWidgetKind::digitalClockPrices,
                      analog ? "Analog Clock & Prices" : "Digital Clock & Prices",
                      "Your device time and one to three market prices.", {medium})
        , analog_(analog)
        , provider_(world)
    {
    }

    ConfigurationSchema configurationSchema() const override
    {
        const bool fa = configurationPersian(*world_);
        // Built by hand because it is one list of instruments, not a single choice like those from
        // instrumentParameter. It carries no options of its own; they come from the options
        // method, which also handles the search.
        ConfigurationParameter prices;
        prices.id = parameter::prices;
        prices.title = configurationText(QStringLiteral("Prices"), fa);
        prices.type = ConfigurationParameter::Type::entityList;
        // Together with the maximum this bounds the list to one to three prices. The default value
        // holds one id, so an untouched form already meets the minimum.
        prices.minimumCount = 1;
        prices.maximumCount = 3;
        prices.searchable = true;
        return {configurationText(QStringLiteral("Choose clock prices"), fa),
                {prices, appearanceParameter(fa), backgroundParameter(fa)}};
    }
    std::vector<ConfigurationOption> options(const QString& id, const QString& search) const override
    {
        if (id != parameter::prices) return {};
        // Trimming only decides whether there is a search at all: blanks alone bring the
        // suggestions drawn from the favorites, while " bt" is handed to the query with its
        // leading space.
        const auto instruments = search.trimmed().isEmpty() ? ClockPriceQuery::suggestedEntities(world_->favorites())
                                                            : ClockPriceQuery::entities(search);
        const bool fa = world_->isPersian(); // entity titles follow the application's language
        std::vector<ConfigurationOption> options;
        // The id is both the value and the third field of the option, so it stays the same in
        // either language while the name changes.
        for (const auto& instrument : instruments)
            options.push_back({QString::fromStdString(instrument.id()), QString::fromStdString(instrument.name(fa)),
                               QString::fromStdString(instrument.id())});
        return options;
    }
    QJsonValue defaultValue(const QString& id) const override
    {
        if (id != parameter::prices) return {};
        // An array even for a single id, since the parameter is a list.
        return QJsonArray{QString::fromStdString(ClockPriceQuery::defaultResult().id())};
    }

    WidgetEntryPtr placeholder(const TimelineContext&) const override { return shared(provider_.placeholder()); }

    FaceResult paint(QPainter& painter, const WidgetEntry& base, const WidgetEnvironment& environment) const override
    {
        // Clock entries have their own type, so the cast differs from the price kinds, and the
        // face receives the whole world instead of just the surface preferences.
        return paintClockKindFace(analog_ ? ClockStyle::analog : ClockStyle::digital, false, painter,
                                  static_cast<const ClockPriceEntry&>(base), environment, *world_);
    }

protected:
    WidgetEntryPtr makeSnapshot(const TimelineContext& context, const WidgetConfiguration& configuration) const override
    {
        return shared(provider_.snapshot(context.isPreview, ClockPricesIntent::from(configuration)));
    }
    WidgetTimeline makeTimeline(const TimelineContext&, const WidgetConfiguration& configuration) const override
    {
        return provider_.timeline(ClockPricesIntent::from(configuration)).erased();
    }

private:
    bool analog_;
    ClockPriceProvider provider_;
};

} // namespace

// Creates nine kinds and returns them in the order they are added. The world is copied into each,
// so they keep it alive together, and the caller owns the kinds.
std::vector<std::unique_ptr<WidgetKind>> makeCatalogKinds(std::shared_ptr<const WidgetWorld> world,
                                                          std::shared_ptr<PriceRotationStore> rotations)
{
    std::vector<std::unique_ptr<WidgetKind>> kinds;
    kinds.push_back(std::make_unique<TirakKind>(world, TirakProvider::DataKind::calendar));
    kinds.push_back(std::make_unique<AssetKind>(world));
    kinds.push_back(std::make_unique<ThreePriceKind>(world, TirakWidgetKind::priceRows, "Price List",
                                                     "Three prices over rotating artwork from your Lomarin theme.",
                                                     Families{small}, PriceFaceKind::rows));
    // The store is moved because no other kind takes it. The parameter is empty from here on, so
    // another kind that needs it would have to be given a copy before this line.
    kinds.push_back(std::make_unique<RotatingKind>(world, std::move(rotations)));
    kinds.push_back(std::make_unique<ThreePriceKind>(world, TirakWidgetKind::prices, "Market Prices",
                                                     "Three market prices you choose for this widget.",
                                                     Families{medium, large}, PriceFaceKind::market));
    kinds.push_back(std::make_unique<ThreePriceKind>(world, TirakWidgetKind::combined, "Calendar and Markets",
                                                     "The Persian month and three market prices you choose.",
                                                     Families{large}, PriceFaceKind::combined));
    kinds.push_back(std::make_unique<TirakKind>(world, TirakProvider::DataKind::board));
    // The flag selects the clock: false is the digital one, true the analog one.
    kinds.push_back(std::make_unique<ClockKind>(world, false));
    kinds.push_back(std::make_unique<ClockKind>(world, true));
    return kinds;
}

} // namespace tirak::widgets
