#pragma once

// The glyphs of the main window's sidebar and the images they are drawn from.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tirak {

class NavigationGlyph {
public:
    enum Value { calendar, prices, dashboard, tasks, tools, settings, converter };
    constexpr NavigationGlyph(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }      // NOLINT(google-explicit-constructor)

    static std::optional<NavigationGlyph> fromRawValue(std::string_view raw); // exact match
    static std::span<const NavigationGlyph> allCases();
    std::string_view rawValue() const;
    // "nav-calendar", or "nav-calendar-selected".
    std::string imageName(bool selected) const;

private:
    Value value_;
};

} // namespace tirak
