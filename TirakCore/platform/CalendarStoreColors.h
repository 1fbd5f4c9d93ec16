#pragma once

// The colours of calendars that name none of their own. Each gets a palette
// colour no other listed calendar shows while the palette has one left, and
// keeps it: what was given is remembered by identifier in the shared
// preferences, so that a calendar added or removed leaves the others' colours
// as they were, and both programs show the same ones.

#include "TirakCore/platform/CalendarStore.h"
#include "TirakCore/platform/Preferences.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tirak::calendarcolors {

// 0xRRGGBB.
using RGB = std::uint32_t;

// The colours given out, in the order tried.
std::span<const RGB> palette();

CalendarColor colorOf(RGB rgb);
RGB rgbOf(const CalendarColor& color);

// The palette colour given to each calendar, by identifier.
using Given = std::map<std::string, RGB>;

struct Listed {
    std::string identifier;
    std::optional<RGB> own; // the colour its file names
};

struct Assigned {
    std::vector<RGB> colors; // one for each calendar listed, in its order
    Given given;             // what is remembered from now on
};

// Every listed calendar's colour. One with its own keeps it, and takes the
// palette colour it looks like; one given a colour before keeps that. Any
// other gets a palette colour no listed calendar shows, one no calendar gone
// from the list was given if it can, else the one the fewest show. What is
// remembered of calendars gone from the list is their colour while no listed
// calendar took it, one per colour, so that a calendar that comes back (a
// file rewritten, a folder mounted again) finds its own colour.
Assigned assign(const std::vector<Listed>& listed, const Given& given, std::span<const RGB> colors = palette());

// What the preferences hold of what was given; entries that are not a colour are skipped.
Given givenFrom(const std::optional<PreferenceValue>& stored);
PreferenceValue::Dictionary storedFrom(const Given& given);

} // namespace tirak::calendarcolors
