#include "TirakApp/style/SurfaceLook.h"

#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/AppearanceSettings.h"

namespace tirak {
namespace {

std::optional<SurfaceLook>& override()
{
    static std::optional<SurfaceLook> look;
    return look;
}

} // namespace

SurfaceLook SurfaceLook::current()
{
    if (override())
        return *override();
    SurfaceLook look;
    // The palette in use decides light or dark, so surfaces match the text on them.
    look.dark = AppColorScheme::isDark();
    look.simpleApp = TirakAppearance::simpleApp(SharedSpace::defaults());
    const AppearanceState& desktop = AppearanceSettings::instance().state();
    look.reduceTransparency = desktop.reduceTransparency;
    look.increasedContrast = desktop.increasedContrast;
    return look;
}

void SurfaceLook::setOverride(std::optional<SurfaceLook> look)
{
    override() = look;
}

} // namespace tirak
