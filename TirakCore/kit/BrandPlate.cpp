/*
 * Names the brand images and times the launch animation. suffix() feeds both the file name and the
 * cache key, so a changed text there moves both together.
 */
#include "TirakCore/kit/BrandPlate.h"

#include <algorithm>
#include <array>

namespace tirak {

using namespace std::chrono_literals;

std::string_view BrandPlate::suffix() const
{
    switch (value_) {
    case en: return "en";
    case enBase: return "en-base";
    case enBrowLeft: return "en-brow-left";
    case enBrowRight: return "en-brow-right";
    case fa: return "fa";
    case backdrop: return "backdrop";
    }
    return "en";
}

std::string BrandPlate::resourceName() const { return "lomarin-" + std::string(suffix()); }

int BrandPlate::defaultMaxPixels() const { return value_ == backdrop ? 1536 : 1024; }

std::string BrandPlate::cacheKey(int maxPixels) const { return std::string(suffix()) + "-" + std::to_string(maxPixels); }

// The cap takes over at a width of about 636: a window of 600 gives 330, one of 1000 gives 350
// instead of 550.
double LaunchTimeline::markWidth(double windowWidth) { return std::min(0.55 * windowWidth, 350.0); }

std::span<const LaunchStep> LaunchTimeline::steps(bool reduceMotion)
{
    using C = LaunchStep::Change;
    // Static storage keeps the returned span valid after the call. Times count from the start of
    // the animation, not from the step before.
    static constexpr std::array<LaunchStep, 6> full{{
        {100ms, C::liftLeftBrow},
        {280ms, C::liftRightBrow},
        {480ms, C::lowerLeftBrowShowCurrencies},
        {620ms, C::lowerRightBrow},
        {1550ms, C::fade},
        {1850ms, C::finish},
    }};
    static constexpr std::array<LaunchStep, 1> still{{{160ms, C::finish}}};
    if (reduceMotion)
        return still;
    return full;
}

} // namespace tirak
