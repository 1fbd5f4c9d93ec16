#include "TirakCore/platform/CalendarStoreColors.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

namespace tirak::calendarcolors {

namespace {

// Blue, green, deep orange, purple, red, teal, yellow, brown.
constexpr RGB paletteColors[] = {0x1E88E5, 0x43A047, 0xF4511E, 0x8E24AA, 0xE53935, 0x00897B, 0xF6BF26, 0x6D4C41};

// Where a calendar's search for a colour starts: the colour its identifier
// hashed to before colours were remembered, which it keeps when it is free.
std::size_t firstTried(std::string_view identifier, std::size_t count)
{
    std::uint32_t hash = 2166136261u; // FNV-1a: the same on every machine
    for (const unsigned char c : identifier) hash = (hash ^ c) * 16777619u;
    return hash % count;
}

// Distance in RGB weighted as the eye weighs it ("redmean").
double distance(RGB a, RGB b)
{
    const auto channel = [](RGB rgb, int shift) { return static_cast<double>((rgb >> shift) & 0xFF); };
    const double meanRed = (channel(a, 16) + channel(b, 16)) / 2;
    const double red = channel(a, 16) - channel(b, 16);
    const double green = channel(a, 8) - channel(b, 8);
    const double blue = channel(a, 0) - channel(b, 0);
    return std::sqrt((2 + meanRed / 256) * red * red + 4 * green * green + (2 + (255 - meanRed) / 256) * blue * blue);
}

// Closer than this, a calendar's own colour reads as the palette colour in a
// day list's bar (dodger blue and the palette's blue are 47 apart; the
// palette's nearest two, its red and deep orange, 64).
constexpr double sameToTheEye = 48;

std::optional<RGB> lookalike(RGB own, std::span<const RGB> colors)
{
    std::optional<RGB> nearest;
    for (const RGB color : colors)
        if (distance(own, color) < sameToTheEye && (!nearest || distance(own, color) < distance(own, *nearest)))
            nearest = color;
    return nearest;
}

} // namespace

std::span<const RGB> palette() { return paletteColors; }

CalendarColor colorOf(RGB rgb)
{
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

RGB rgbOf(const CalendarColor& color)
{
    const auto channel = [](double value) {
        return static_cast<RGB>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    return channel(color.red) << 16 | channel(color.green) << 8 | channel(color.blue);
}

Assigned assign(const std::vector<Listed>& listed, const Given& given, std::span<const RGB> colors)
{
    Assigned result;
    result.colors.resize(listed.size());
    std::map<RGB, int> shown; // by the listed calendars
    std::set<std::string> listedIdentifiers;
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Listed& calendar = listed[i];
        listedIdentifiers.insert(calendar.identifier);
        if (calendar.own) {
            result.colors[i] = *calendar.own;
            if (const auto taken = lookalike(*calendar.own, colors)) ++shown[*taken];
        } else if (const auto found = given.find(calendar.identifier); found != given.end()) {
            result.colors[i] = found->second;
            ++shown[found->second];
            result.given.insert(*found);
        } else {
            waiting.push_back(i);
        }
    }
    std::set<RGB> ofGone;
    for (const auto& [identifier, color] : given)
        if (!listedIdentifiers.contains(identifier)) ofGone.insert(color);

    for (const std::size_t i : waiting) {
        if (colors.empty()) break;
        const std::string& identifier = listed[i].identifier;
        const std::size_t start = firstTried(identifier, colors.size());
        // The fewest shown first, then one no calendar gone from the list was given; the first tried on a tie.
        std::optional<std::pair<int, bool>> bestRank;
        RGB color = 0;
        for (std::size_t step = 0; step < colors.size(); ++step) {
            const RGB candidate = colors[(start + step) % colors.size()];
            const auto shownBy = shown.find(candidate);
            const std::pair rank{shownBy == shown.end() ? 0 : shownBy->second, ofGone.contains(candidate)};
            if (!bestRank || rank < *bestRank) {
                bestRank = rank;
                color = candidate;
            }
        }
        result.colors[i] = color;
        ++shown[color];
        result.given[identifier] = color;
    }

    std::set<RGB> remembered;
    for (const auto& [identifier, color] : given) {
        if (listedIdentifiers.contains(identifier) || shown.contains(color) || !remembered.insert(color).second)
            continue;
        result.given[identifier] = color;
    }
    return result;
}

Given givenFrom(const std::optional<PreferenceValue>& stored)
{
    Given given;
    const auto* dictionary = stored ? std::get_if<PreferenceValue::Dictionary>(&stored->data) : nullptr;
    if (!dictionary) return given;
    for (const auto& [identifier, value] : *dictionary)
        if (const auto* rgb = std::get_if<std::int64_t>(&value.data); rgb && *rgb >= 0 && *rgb <= 0xFFFFFF)
            given[identifier] = static_cast<RGB>(*rgb);
    return given;
}

PreferenceValue::Dictionary storedFrom(const Given& given)
{
    PreferenceValue::Dictionary stored;
    for (const auto& [identifier, color] : given) stored[identifier] = static_cast<std::int64_t>(color);
    return stored;
}

} // namespace tirak::calendarcolors
