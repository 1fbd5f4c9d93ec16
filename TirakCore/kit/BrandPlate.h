#pragma once

// The brand images (wordmarks, the signature and its brows, the launch
// backdrop) and the timeline of the launch animation.

#include <chrono>
#include <span>
#include <string>
#include <string_view>

namespace tirak {

class BrandPlate {
public:
    enum Value { en, enBase, enBrowLeft, enBrowRight, fa, backdrop };
    constexpr BrandPlate(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }  // NOLINT(google-explicit-constructor)

    std::string_view suffix() const;       // "en", "en-brow-left", "backdrop" …
    std::string resourceName() const;      // "lomarin-" + suffix, a png
    int defaultMaxPixels() const;          // 1536 for the backdrop, else 1024
    // Cache key of the plate at a largest side: "en-144", "backdrop-1536".
    std::string cacheKey(int maxPixels) const;

    static constexpr std::size_t cacheCostLimit = 13'631'488; // 13 MiB

private:
    Value value_;
};

// Wordmark aspect ratios (width over height).
inline constexpr double persianWordmarkAspect = 400.0 / 179.0;
inline constexpr double latinWordmarkAspect = 3.0;
inline constexpr int widgetWordmarkPixels = 144;

// One step of the launch animation, at a time from its start.
struct LaunchStep {
    enum class Change { liftLeftBrow, liftRightBrow, lowerLeftBrowShowCurrencies, lowerRightBrow, fade, finish };
    std::chrono::milliseconds at;
    Change change;
};

struct LaunchTimeline {
    // The brand mark's width in a window: 55 % of it, at most 350.
    static double markWidth(double windowWidth);
    // The full animation, or with reduce motion a still mark for 160 ms.
    static std::span<const LaunchStep> steps(bool reduceMotion);
};

} // namespace tirak
