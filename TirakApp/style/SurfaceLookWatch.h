#pragma once

// Tells a window when the look of its surfaces changed: light or dark (its
// palette changed), the desktop's accessibility wishes, the theme or the
// simple-appearance preference (also when the other program wrote them).

#include "TirakApp/style/SurfaceLook.h"

#include <QObject>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace tirak {

class SurfaceLookWatch : public QObject {
    Q_OBJECT
public:
    // `changed` runs on the GUI thread with the new look.
    SurfaceLookWatch(QWidget* owner, std::function<void(const SurfaceLook& before, const SurfaceLook& now)> changed);
    ~SurfaceLookWatch() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();
    void checkSoon();

    std::function<void(const SurfaceLook&, const SurfaceLook&)> changed_;
    SurfaceLook last_;
    std::uint64_t subscription_ = 0;
    bool checkPending_ = false;
};

} // namespace tirak
