#pragma once

// Where a banner slot stands; the raw value is what the server is told.

#include <optional>
#include <string_view>

namespace tirak {

enum class BannerPlacement { dashboard, calendar, priceDetail };

std::string_view rawValue(BannerPlacement placement);
std::optional<BannerPlacement> bannerPlacement(std::string_view raw);

} // namespace tirak
