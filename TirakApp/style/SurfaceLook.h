#pragma once

// What decides how the desktop surfaces are drawn right now: light or dark,
// the simple-appearance preference and the desktop's accessibility wishes.
// Read at paint time, so a change shows at the next repaint.

#include <optional>

namespace tirak {

struct SurfaceLook {
    bool dark = false;
    bool simpleApp = false;
    bool reduceTransparency = false;
    bool increasedContrast = false;

    // The translucent backdrop turns into flat paper; contrast is not consulted.
    bool plainBackdrop() const { return simpleApp || reduceTransparency; }
    // Glass cards vanish and scenic headings lose their shadow.
    bool plainGlass() const { return simpleApp || reduceTransparency || increasedContrast; }
    bool plainHeading() const { return plainGlass(); }

    bool operator==(const SurfaceLook&) const = default;

    static SurfaceLook current();
    // Tests and screenshots fix the look; none returns to the live settings.
    static void setOverride(std::optional<SurfaceLook> look);
};

} // namespace tirak
