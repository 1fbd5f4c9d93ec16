/*
 * Turns sidebar glyphs into text and back, and builds image names from that text. rawValue() holds
 * the texts, and fromRawValue() finds a glyph by comparing against it, so a new glyph needs both a
 * case in the switch and an entry in the array.
 */
#include "TirakCore/kit/NavigationGlyph.h"

#include <array>

namespace tirak {

namespace {
// allCases() hands out a view of this array, so its order is the order callers see.
constexpr std::array<NavigationGlyph, 7> glyphs{
    NavigationGlyph::calendar, NavigationGlyph::prices,   NavigationGlyph::dashboard, NavigationGlyph::tasks,
    NavigationGlyph::tools,    NavigationGlyph::settings, NavigationGlyph::converter,
};
} // namespace

std::optional<NavigationGlyph> NavigationGlyph::fromRawValue(std::string_view raw)
{
    for (const NavigationGlyph glyph : glyphs) {
        if (glyph.rawValue() == raw)
            return glyph;
    }
    return std::nullopt;
}

std::span<const NavigationGlyph> NavigationGlyph::allCases() { return glyphs; }

std::string_view NavigationGlyph::rawValue() const
{
    switch (value_) {
    case calendar: return "calendar";
    case prices: return "prices";
    case dashboard: return "dashboard";
    case tasks: return "tasks";
    case tools: return "tools";
    case settings: return "settings";
    case converter: return "converter";
    }
    return "calendar";
}

std::string NavigationGlyph::imageName(bool selected) const
{
    return "nav-" + std::string(rawValue()) + (selected ? "-selected" : "");
}

} // namespace tirak
