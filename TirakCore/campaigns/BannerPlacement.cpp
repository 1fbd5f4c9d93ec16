/*
 * Maps placements to their server names and back, with rawValue as the single source of the
 * spellings.
 */
#include "TirakCore/campaigns/BannerPlacement.h"

namespace tirak {

std::string_view rawValue(BannerPlacement placement)
{
    switch (placement) {
    case BannerPlacement::dashboard: return "dashboard";
    case BannerPlacement::calendar: return "calendar";
    case BannerPlacement::priceDetail: return "price_detail";
    }
    return "dashboard";
}

// Compares exactly, including case; an unknown name gives none. A new placement must also be added
// to this list.
std::optional<BannerPlacement> bannerPlacement(std::string_view raw)
{
    for (const auto placement : {BannerPlacement::dashboard, BannerPlacement::calendar, BannerPlacement::priceDetail})
        if (rawValue(placement) == raw) return placement;
    return std::nullopt;
}

} // namespace tirak
