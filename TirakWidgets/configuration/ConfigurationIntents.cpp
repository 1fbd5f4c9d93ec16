/*
 * Turns the stored configuration of a widget instance into typed settings and then into the list
 * of instruments to show. Each from() reads the shared appearance fields first and its own
 * parameters after them, and values that are not recognised stay unset or keep the member's
 * default. The instruments() methods do the second step, where choices without an instrument drop
 * out and the fallbacks apply. The query functions at the end serve the clock widgets, which store
 * identifiers instead of fixed slots.
 */
#include "TirakWidgets/configuration/ConfigurationIntents.h"

#include "TirakCore/market/MarketFavorites.h"
#include "TirakCore/market/MarketSearch.h"

#include <QJsonArray>

#include <algorithm>

namespace tirak::widgets {

namespace {

// A value of another type, such as a number or an array, counts as unset and is not converted to
// text.
std::optional<QString> stringValue(const WidgetConfiguration& configuration, const QString& key)
{
    const auto value = configuration.value(key);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// Accepts every code of the choice table. Whether that code still has a market instrument is
// settled later by instrument(), so a retired coin passes here.
std::optional<WidgetInstrumentChoice> choiceValue(const WidgetConfiguration& configuration, const QString& key)
{
    const auto raw = stringValue(configuration, key);
    return raw ? WidgetInstrumentChoice::fromRawValue(*raw) : std::nullopt;
}

bool contains(const std::vector<MarketInstrument>& list, const MarketInstrument& instrument)
{
    return std::find(list.begin(), list.end(), instrument) != list.end();
}

} // namespace

WidgetAppearanceIntent WidgetAppearanceIntent::from(const WidgetConfiguration& configuration)
{
    WidgetAppearanceIntent intent;
    // An unknown text gives an empty optional, so it ends the same as a missing key:
    // resolvedAppearance() then answers system, and resolvedBackground() followApp.
    if (const auto raw = stringValue(configuration, parameter::appearance))
        intent.appearance = widgetAppearanceFromRaw(*raw);
    if (const auto raw = stringValue(configuration, parameter::background))
        intent.background = widgetBackgroundStyleFromRaw(*raw);
    return intent;
}

AssetSelection AssetSelection::from(const WidgetConfiguration& configuration)
{
    AssetSelection selection;
    // Assigns only the base part, so the asset keeps its Tether default unless the next line finds
    // a known choice.
    static_cast<WidgetAppearanceIntent&>(selection) = WidgetAppearanceIntent::from(configuration);
    if (const auto choice = choiceValue(configuration, parameter::asset)) selection.asset = *choice;
    return selection;
}

MarketInstrument AssetSelection::instrument() const
{
    return asset.instrument().value_or(MarketInstrument::crypto(CryptoAsset::usdt));
}

ThreePricesIntent ThreePricesIntent::from(const WidgetConfiguration& configuration)
{
    ThreePricesIntent intent;
    static_cast<WidgetAppearanceIntent&>(intent) = WidgetAppearanceIntent::from(configuration);
    // The slots stay optional, so that instruments() can tell an empty slot, which it refills,
    // from a chosen one.
    intent.first = choiceValue(configuration, parameter::first);
    intent.second = choiceValue(configuration, parameter::second);
    intent.third = choiceValue(configuration, parameter::third);
    return intent;
}

// Favourites keep their order and come first. With favourites B and initial items A, B, C the
// result is B, A, C. Repeats are checked against the favourites only, and the result is shorter
// than three when both lists together are.
std::vector<MarketInstrument> ThreePricesIntent::defaults(const std::vector<MarketInstrument>& favorites)
{
    std::vector<MarketInstrument> trio = favorites;
    for (const auto& instrument : MarketFavorites::initial().items)
        if (!contains(favorites, instrument)) trio.push_back(instrument);
    if (trio.size() > 3) trio.erase(trio.begin() + 3, trio.end());
    return trio;
}

// Works in two passes, choices first and defaults second. With the trio A, B, C and the slots
// empty, A, A, the first pass keeps A in the second slot and drops the repeat. The second pass
// then puts B in the first slot, as A is taken, and C in the third, giving B, A, C.
std::vector<MarketInstrument> ThreePricesIntent::instruments(const std::vector<MarketInstrument>& favorites) const
{
    const auto trio = defaults(favorites);
    std::vector<MarketInstrument> used;
    std::array<std::optional<MarketInstrument>, 3> slots;
    const std::array<std::optional<WidgetMarketInstrument>, 3> chosen{first, second, third};
    // All choices are placed before any default, otherwise a default in an early slot could take
    // an instrument that the user chose for a later one.
    for (std::size_t i = 0; i < 3; ++i) {
        if (!chosen[i]) continue;
        const auto instrument = chosen[i]->instrument();
        if (!instrument || contains(used, *instrument)) continue;
        used.push_back(*instrument);
        slots[i] = instrument;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (slots[i]) continue;
        std::vector<MarketInstrument> candidates;
        // The default of the same position is tried first, so an untouched slot shows its usual
        // instrument; the rest of the trio follows in order.
        if (i < trio.size()) candidates.push_back(trio[i]);
        candidates.insert(candidates.end(), trio.begin(), trio.end());
        for (const auto& candidate : candidates) {
            if (contains(used, candidate)) continue;
            used.push_back(candidate);
            slots[i] = candidate;
            break;
        }
    }
    // A slot can stay empty only when the trio has too few different instruments; it is then left
    // out and the later ones move up.
    std::vector<MarketInstrument> result;
    for (const auto& slot : slots)
        if (slot) result.push_back(*slot);
    return result;
}

std::optional<WidgetMarketInstrument> ThreePricesIntent::defaultResult(const std::vector<MarketInstrument>& favorites,
                                                                       int position)
{
    const auto trio = defaults(favorites);
    // The sign is tested before the cast, since a negative position would turn into a huge index.
    // A position past a short trio also gives no value.
    if (position < 0 || static_cast<std::size_t>(position) >= trio.size()) return std::nullopt;
    return WidgetMarketInstrument::fromRawValue(std::string_view(trio[static_cast<std::size_t>(position)].id()));
}

ClockPricesIntent ClockPricesIntent::from(const WidgetConfiguration& configuration)
{
    ClockPricesIntent intent;
    static_cast<WidgetAppearanceIntent&>(intent) = WidgetAppearanceIntent::from(configuration);
    const auto value = configuration.value(parameter::prices);
    // Without an array the prices stay unset, while an array without any strings gives an empty
    // list. Both end as the default instrument in instruments().
    if (value.isArray()) {
        std::vector<std::string> ids;
        for (const auto& element : value.toArray())
            if (element.isString()) ids.push_back(element.toString().toStdString());
        intent.prices = std::move(ids);
    }
    return intent;
}

// Repeats go before the cut to three, so USD, USD, EUR, BTC shows USD, EUR and BTC. The default is
// added only when no identifier was known.
std::vector<MarketInstrument> ClockPricesIntent::instruments() const
{
    std::vector<MarketInstrument> result;
    for (const auto& instrument : ClockPriceQuery::entities(prices.value_or(std::vector<std::string>{})))
        if (!contains(result, instrument)) result.push_back(instrument);
    if (result.empty()) result.push_back(ClockPriceQuery::defaultResult());
    if (result.size() > 3) result.erase(result.begin() + 3, result.end());
    return result;
}

RotatingPricesIntent RotatingPricesIntent::from(const WidgetConfiguration& configuration)
{
    RotatingPricesIntent intent;
    static_cast<WidgetAppearanceIntent&>(intent) = WidgetAppearanceIntent::from(configuration);
    // The first three slots are overwritten only by a known choice and otherwise keep their
    // defaults; the last two may stay empty.
    if (const auto choice = choiceValue(configuration, parameter::first)) intent.first = *choice;
    if (const auto choice = choiceValue(configuration, parameter::second)) intent.second = *choice;
    if (const auto choice = choiceValue(configuration, parameter::third)) intent.third = *choice;
    intent.fourth = choiceValue(configuration, parameter::fourth);
    intent.fifth = choiceValue(configuration, parameter::fifth);
    return intent;
}

// The first three are wrapped as optionals so that one loop can handle all five. The list can be
// shorter than three, or even empty, when chosen coins have no instrument.
std::vector<MarketInstrument> RotatingPricesIntent::instruments() const
{
    std::vector<MarketInstrument> result;
    for (const auto& slot : {std::optional(first), std::optional(second), std::optional(third), fourth, fifth})
        if (slot)
            if (const auto instrument = slot->instrument()) result.push_back(*instrument);
    return result;
}

namespace ClockPriceQuery {

std::vector<MarketInstrument> entities(const std::vector<std::string>& identifiers)
{
    std::vector<MarketInstrument> result;
    for (const auto& id : identifiers)
        if (const auto instrument = MarketInstrument::fromID(id)) result.push_back(*instrument);
    return result;
}

// The favourites are turned back into identifiers because MarketFavorites is built from those; its
// catalog() then supplies each category's part, joined in category order.
std::vector<MarketInstrument> suggestedEntities(const std::vector<MarketInstrument>& favorites)
{
    std::vector<std::string> ids;
    for (const auto& instrument : favorites) ids.push_back(instrument.id());
    const MarketFavorites stored{std::optional<std::vector<std::string>>(ids)};
    std::vector<MarketInstrument> result;
    for (const auto category : MarketCategory::allCases()) {
        const auto part = stored.catalog(category);
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

std::vector<MarketInstrument> entities(const QString& matching)
{
    // Built once outside the loop, so the query text is prepared a single time for the whole
    // catalogue.
    const MarketSearch search(matching.toStdString());
    std::vector<MarketInstrument> result;
    for (const auto& instrument : MarketInstrument::allCases())
        if (search.matches(instrument)) result.push_back(instrument);
    return result;
}

MarketInstrument defaultResult() { return MarketInstrument::fiat(FiatCurrency::usd); }

} // namespace ClockPriceQuery

} // namespace tirak::widgets
