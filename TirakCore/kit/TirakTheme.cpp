/*
 * Turns stored preference strings into the look's colour mode, theme and on/off switches, and
 * picks artwork names and widget scenes from them. The reverse lookups search fixed tables by each
 * value's own raw string, so spelling lives in one switch per type. Readers of the preferences
 * fall back to a default instead of failing. Widget scenes come from time alone: the scene for an
 * instant and the list of coming changes use the same three-hour slots, and must keep doing so or
 * a background would turn at the wrong moment.
 */
#include "TirakCore/kit/TirakTheme.h"

#include "TirakCore/platform/Preferences.h"

#include <array>
#include <cmath>

namespace tirak {

namespace {

// Linear search by the value's own rawValue(), case-sensitive. A value missing from its table
// cannot be read back from preferences, even if its switch has a string for it.
template <typename E, std::size_t N>
std::optional<E> findRaw(const std::array<E, N>& cases, std::string_view raw)
{
    for (const E value : cases) {
        if (value.rawValue() == raw)
            return value;
    }
    return std::nullopt;
}

constexpr std::array<TirakColorMode, 3> colorModes{TirakColorMode::system, TirakColorMode::light,
                                                    TirakColorMode::dark};
// The order matters here: widgetScene() indexes this table by slot number, so moving an entry
// changes which picture a given hour shows.
constexpr std::array<IranScene, 5> scenes{IranScene::damavand, IranScene::isfahan, IranScene::persepolis,
                                          IranScene::kashan, IranScene::dashboardPersepolis};
constexpr std::array<TirakTheme, 8> themes{TirakTheme::iran,  TirakTheme::technology, TirakTheme::world,
                                           TirakTheme::space, TirakTheme::teen,       TirakTheme::cars,
                                           TirakTheme::pink,  TirakTheme::business};

} // namespace

std::optional<TirakColorMode> TirakColorMode::fromRawValue(std::string_view raw) { return findRaw(colorModes, raw); }
std::span<const TirakColorMode> TirakColorMode::allCases() { return colorModes; }

std::string_view TirakColorMode::rawValue() const
{
    switch (value_) {
    case system: return "system";
    case light: return "light";
    case dark: return "dark";
    }
    // Reached only if value_ holds none of the enumerators; it gives the same answer as the
    // default mode.
    return "system";
}

std::string_view TirakColorMode::title(bool persian) const
{
    switch (value_) {
    case system: return persian ? "پیروی از دستگاه" : "Follow Device";
    case light: return persian ? "روشن" : "Light";
    case dark: return persian ? "تاریک" : "Dark";
    }
    return {};
}

std::optional<bool> TirakColorMode::prefersDark() const
{
    if (value_ == system)
        return std::nullopt;
    return value_ == dark;
}

std::optional<IranScene> IranScene::fromRawValue(std::string_view raw) { return findRaw(scenes, raw); }
std::span<const IranScene> IranScene::allCases() { return scenes; }

std::string_view IranScene::rawValue() const
{
    switch (value_) {
    case damavand: return "iran-damavand";
    case isfahan: return "iran-isfahan";
    case persepolis: return "iran-persepolis";
    case kashan: return "iran-kashan";
    case dashboardPersepolis: return "iran-dashboard-persepolis";
    }
    return "iran-damavand";
}

// resourceName() builds these words into file names for every theme but iran, so a changed word
// needs renamed artwork.
std::string_view IranScene::sceneWord() const
{
    switch (value_) {
    case damavand: return "calendar";
    case isfahan: return "prices";
    case persepolis: return "tasks";
    case kashan: return "settings";
    case dashboardPersepolis: return "dashboard";
    }
    return "calendar";
}

std::optional<TirakTheme> TirakTheme::fromRawValue(std::string_view raw) { return findRaw(themes, raw); }
std::span<const TirakTheme> TirakTheme::allCases() { return themes; }

std::string_view TirakTheme::rawValue() const
{
    switch (value_) {
    case iran: return "iran";
    case technology: return "technology";
    case world: return "world";
    case space: return "space";
    case teen: return "teen";
    case cars: return "cars";
    case pink: return "pink";
    case business: return "business";
    }
    return "iran";
}

std::string_view TirakTheme::title(bool persian) const
{
    switch (value_) {
    case iran: return persian ? "ایران" : "Iran";
    case technology: return persian ? "تکنولوژی" : "Technology";
    case world: return persian ? "جهان" : "World";
    case space: return persian ? "فضا" : "Space";
    case teen: return persian ? "نوجوان" : "Teen";
    case cars: return persian ? "ماشین" : "Cars";
    case pink: return persian ? "دخترانه" : "Girly";
    case business: return persian ? "انگیزشی" : "Motivation";
    }
    return {};
}

std::string TirakTheme::resourceName(IranScene scene) const
{
    // Iran's raw scene values are already complete resource names, so nothing is added to them.
    if (value_ == iran)
        return std::string(scene.rawValue());
    // For example, business with persepolis gives "scene-business-tasks".
    return "scene-" + std::string(rawValue()) + "-" + std::string(scene.sceneWord());
}

IranScene TirakTheme::widgetScene(Date date)
{
    // Floor, not truncation, so instants before the reference date fall in negative slots: -1
    // second is slot -1, not slot 0.
    const double slot = std::floor(secondsSinceReferenceDate(date) / widgetSceneSeconds);
    const auto count = static_cast<double>(scenes.size());
    double index = std::fmod(slot, count);
    // fmod keeps the sign of the slot. Slot -1 gives -1, which becomes 4, the last scene; slot 7
    // gives 2 and needs no change. Without this step the cast below would get a negative number.
    if (index < 0)
        index += count;
    return scenes[static_cast<std::size_t>(index)];
}

std::vector<Date> TirakTheme::widgetBackgroundChanges(Date start, Date end)
{
    std::vector<Date> changes;
    // Adding one to the slot of the start makes the first change strictly later, even from a
    // boundary: a start at 10800 gives 21600.
    double next = (std::floor(secondsSinceReferenceDate(start) / widgetSceneSeconds) + 1) * widgetSceneSeconds;
    const double last = secondsSinceReferenceDate(end);
    // An end exactly on a boundary is included: from 0 to 21600 the result is 10800 and 21600. An
    // end before the start gives an empty list.
    while (next <= last && changes.size() < maxBackgroundChanges) {
        changes.push_back(dateFromSecondsSinceReferenceDate(next));
        next += widgetSceneSeconds;
    }
    return changes;
}

TirakColorMode TirakAppearance::colorMode(const Preferences& defaults)
{
    const auto raw = defaults.string(std::string(colorModeKey));
    // Two fallbacks meet here: no stored string, and a stored string that matches no mode. Both
    // read as system.
    return raw ? TirakColorMode::fromRawValue(*raw).value_or(TirakColorMode::system) : TirakColorMode(TirakColorMode::system);
}

TirakTheme TirakAppearance::theme(const Preferences& defaults)
{
    const auto raw = defaults.string(std::string(themeKey));
    return raw ? TirakTheme::fromRawValue(*raw).value_or(TirakTheme::iran) : TirakTheme(TirakTheme::iran);
}

bool TirakAppearance::simpleApp(const Preferences& defaults)
{
    return defaults.boolValue(std::string(simpleAppKey)).value_or(false);
}

bool TirakAppearance::simplePriceCards(const Preferences& defaults)
{
    return defaults.boolValue(std::string(simplePriceCardsKey)).value_or(false);
}

bool TirakAppearance::simpleWidgets(const Preferences& defaults)
{
    return defaults.boolValue(std::string(simpleWidgetsKey)).value_or(false);
}

void TirakAppearance::migratePriceCardPreference(Preferences& defaults)
{
    defaults.transact([](Preferences::Dictionary& values) {
        // Mere presence of the key ends the migration, whatever type its value has, so a choice
        // already made is kept.
        if (values.count(std::string(simplePriceCardsKey)))
            return;
        bool simple = false;
        if (const auto it = values.find(std::string(simpleAppKey)); it != values.end()) {
            // A stored value that is not a bool is passed over and counts as false.
            if (const bool* stored = std::get_if<bool>(&it->second.data))
                simple = *stored;
        }
        // Written even when the result is false. The key then exists, so later changes to the app
        // switch no longer carry over to the price cards.
        values[std::string(simplePriceCardsKey)] = PreferenceValue(simple);
    });
}

} // namespace tirak
