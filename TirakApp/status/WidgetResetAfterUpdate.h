#pragma once

// After a new build is first launched every widget timeline is rebuilt once.
// The build is remembered only when the widget host answered the reload: a
// host that was not running gets the reset at a later launch instead of
// never.

#include "TirakCore/platform/Preferences.h"

#include <QObject>

#include <functional>
#include <string>

namespace tirak {

class WidgetResetAfterUpdate {
public:
    static constexpr const char* key = "widgets.lastLaunchedBuild";

    // Calls `done(true)` once the host acknowledged the reload, else `done(false)`.
    using ReloadAll = std::function<void(std::function<void(bool acknowledged)> done)>;

    // Does nothing for an empty build or one already stored.
    static void run(const std::string& build, std::shared_ptr<Preferences> preferences, ReloadAll reload);

    // ReloadAllTimelines on the widget host over the session bus, without
    // starting the host; `receiver` bounds the answer's lifetime.
    static ReloadAll overSessionBus(QObject* receiver);
};

} // namespace tirak
