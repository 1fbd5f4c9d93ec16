#pragma once

// The user's look, chosen once for both programs: colour mode, background
// theme and the three plain-surface switches, all in the shared preferences.

#include "TirakCore/platform/Clock.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

class Preferences;

class TirakColorMode {
public:
    enum Value { system, light, dark };
    constexpr TirakColorMode(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }   // NOLINT(google-explicit-constructor)

    static std::optional<TirakColorMode> fromRawValue(std::string_view raw); // exact match
    static std::span<const TirakColorMode> allCases();
    std::string_view rawValue() const;
    std::string_view title(bool persian) const;
    // None for system (follow the desktop), else whether the mode is dark.
    std::optional<bool> prefersDark() const;

private:
    Value value_;
};

// The five places of the application that have an illustration of their own.
class IranScene {
public:
    enum Value { damavand, isfahan, persepolis, kashan, dashboardPersepolis };
    constexpr IranScene(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }  // NOLINT(google-explicit-constructor)

    static std::optional<IranScene> fromRawValue(std::string_view raw); // "iran-damavand" …
    static std::span<const IranScene> allCases();
    std::string_view rawValue() const;
    // The word the other themes use for the place: calendar, prices, tasks, settings, dashboard.
    std::string_view sceneWord() const;

private:
    Value value_;
};

class TirakTheme {
public:
    enum Value { iran, technology, world, space, teen, cars, pink, business };
    constexpr TirakTheme(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }   // NOLINT(google-explicit-constructor)

    static std::optional<TirakTheme> fromRawValue(std::string_view raw); // exact match
    static std::span<const TirakTheme> allCases();
    std::string_view rawValue() const;
    std::string_view title(bool persian) const;

    // "iran-kashan" for iran, else "scene-<theme>-<scene word>" (scene-space-settings).
    std::string resourceName(IranScene scene) const;

    // Widget backgrounds turn every three hours, counted from 2001-01-01 UTC.
    static constexpr double widgetSceneSeconds = 10800;
    static IranScene widgetScene(Date date);
    // The turning instants strictly after `start` and up to `end`, ascending;
    // at most one day's worth (eight), however far apart the two are.
    static std::vector<Date> widgetBackgroundChanges(Date start, Date end);
    static constexpr std::size_t maxBackgroundChanges = 8;

private:
    Value value_;
};

struct TirakAppearance {
    static constexpr std::string_view colorModeKey = "appearance.colorMode";
    static constexpr std::string_view themeKey = "appearance.theme";
    static constexpr std::string_view simpleAppKey = "appearance.simpleApp";
    static constexpr std::string_view simplePriceCardsKey = "appearance.simplePriceCards";
    static constexpr std::string_view simpleWidgetsKey = "appearance.simpleWidgets";

    // Each read from the given suite (the shared one in the programs); an
    // absent or unknown value reads as the default.
    static TirakColorMode colorMode(const Preferences& defaults);
    static TirakTheme theme(const Preferences& defaults);
    static bool simpleApp(const Preferences& defaults);
    static bool simplePriceCards(const Preferences& defaults);
    static bool simpleWidgets(const Preferences& defaults);

    // Once: when "appearance.simplePriceCards" was never written, it takes the
    // value of "appearance.simpleApp". Read and write happen under one lock of
    // the preferences file, so a value written meanwhile by the other program
    // is never overwritten.
    static void migratePriceCardPreference(Preferences& defaults);
};

} // namespace tirak
