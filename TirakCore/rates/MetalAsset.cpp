/*
 * Holds the raw, English and Persian names of the metal assets in one table indexed by the enum
 * value, and builds the list of assets from that table's size. Lookup by raw name scans the list
 * for an exact match, so a new asset needs its row before it can be parsed or listed.
 */
#include "TirakCore/rates/MetalAsset.h"

#include "TirakCore/market/EnumCases.h"

#include <ostream>

namespace tirak {

namespace {

struct MetalText {
    std::string_view raw;
    std::string_view english;
    std::string_view persian;
};

// Indexed by MetalAsset::Value. The coin names take a non-joiner, not a space.
constexpr std::array<MetalText, 5> metalTexts{{
    {"gold18k", "18K gold", "طلای ۱۸ عیار"},
    {"emami", "Full Emami coin", "سکهٔ تمام امامی"},
    {"halfCoin", "Half gold coin", "نیم\u200cسکه"},
    {"quarterCoin", "Quarter gold coin", "ربع\u200cسکه"},
    {"worldOunce", "World gold ounce", "اونس جهانی طلا"},
}};

constexpr auto allMetals = detail::enumCases<MetalAsset, metalTexts.size()>();

} // namespace

std::optional<MetalAsset> MetalAsset::fromRawValue(std::string_view text)
{
    for (MetalAsset asset : allMetals)
        if (asset.rawValue() == text) return asset;
    return std::nullopt;
}

// The span views a constant with static storage, so callers may keep it for the whole run.
std::span<const MetalAsset> MetalAsset::allCases() { return allMetals; }

std::string_view MetalAsset::rawValue() const { return metalTexts[value_].raw; }

std::string_view MetalAsset::name(bool isPersian) const
{
    return isPersian ? metalTexts[value_].persian : metalTexts[value_].english;
}

std::ostream& operator<<(std::ostream& out, MetalAsset asset) { return out << asset.rawValue(); }

} // namespace tirak
