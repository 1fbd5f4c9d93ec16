#pragma once

// Tells a window when the look of its surfaces changed: the desktop's
// appearance or accessibility wishes, the theme or the simple-appearance
// preference (also when the other program wrote them).

#include "TirakApp/style/SurfaceLook.h"

#include <QObject>

#include <cstdint>
#include <functional>

namespace tirak {

class SurfaceLookWatch : public QObject {
    Q_OBJECT
public:
    // `changed` runs on the GUI thread with the new look.
    SurfaceLookWatch(QObject* owner, std::function<void(const SurfaceLook& before, const SurfaceLook& now)> changed);
    ~SurfaceLookWatch() override;

private:
    void check();

    std::function<void(const SurfaceLook&, const SurfaceLook&)> changed_;
    SurfaceLook last_;
    std::uint64_t subscription_ = 0;
};

} // namespace tirak
