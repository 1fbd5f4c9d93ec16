#pragma once

// The current metal prices, at most one row per asset, and the rule that
// merges a batch of fetched prices into them.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/rates/FiatRate.h"
#include "TirakCore/rates/MetalRate.h"

#include <iosfwd>
#include <optional>
#include <string_view>
#include <vector>

namespace tirak {

struct MetalSnapshot {
    std::vector<MetalRate> rows; // in MetalAsset order after a merge

    static const MetalSnapshot& empty();
    // Five fresh sample prices at `now`, the ounce converted with a sample dollar.
    static MetalSnapshot preview(Date now);

    // The first row of the asset.
    std::optional<MetalRate> row(MetalAsset asset) const;

    // The rows after merging `rates` (in the order the sources were joined),
    // with `dollar` attached to the world ounce. Never drops an asset it had.
    MetalSnapshot updating(const std::vector<MetalRate>& rates, const std::optional<FiatRate>& dollar, Date at) const;

    // {"rows": [...]}
    Json toJson() const;
    static std::optional<MetalSnapshot> fromJson(const Json& object);

    bool operator==(const MetalSnapshot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MetalSnapshot& snapshot);

} // namespace tirak
