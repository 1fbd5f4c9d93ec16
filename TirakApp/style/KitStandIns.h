#pragma once

// Until the visual kit's theme and glyph types are on this branch: the same
// shapes, so the code that uses them does not change when they arrive.

#include <string_view>

namespace tirak {

class IranScene {
public:
    enum Value { damavand, isfahan, persepolis, kashan, dashboardPersepolis };
    constexpr IranScene(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }  // NOLINT(google-explicit-constructor)

private:
    Value value_;
};

class TirakTheme {
public:
    enum Value { iran, technology, world, space, teen, cars, pink, business };
    constexpr TirakTheme(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }   // NOLINT(google-explicit-constructor)

private:
    Value value_;
};

class NavigationGlyph {
public:
    enum Value { calendar, prices, dashboard, tasks, tools, settings, converter };
    constexpr NavigationGlyph(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }      // NOLINT(google-explicit-constructor)

private:
    Value value_;
};

} // namespace tirak
