#include "TirakApp/style/SurfaceLook.h"

#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/views/kit/AppColorScheme.h"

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
    look.dark = AppColorScheme::isDark();
    look.simpleApp = SharedSpace::defaults().boolValue("appearance.simpleApp").value_or(false);
    return look;
}

void SurfaceLook::setOverride(std::optional<SurfaceLook> look)
{
    override() = look;
}

} // namespace tirak
