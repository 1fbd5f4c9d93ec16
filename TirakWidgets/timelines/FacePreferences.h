#pragma once

// The two shared preferences every face draws with, "appearance.theme" and
// "appearance.simpleWidgets", kept in memory: read at the first draw, and
// again only after the preferences report a change to either of them or a
// timeline is reloaded, so a face that ticks every second does not check the
// preferences file on each draw.

#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/platform/Preferences.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tirak::widgets {

struct SurfacePreferences {
    TirakTheme theme = TirakTheme::iran;
    bool simpleWidgets = false;

    bool operator==(const SurfacePreferences&) const = default;
};

// Both read from `defaults` now.
SurfacePreferences readSurfacePreferences(const Preferences& defaults);

class FacePreferences {
public:
    using Reader = std::function<SurfacePreferences(const Preferences&)>;

    explicit FacePreferences(std::shared_ptr<Preferences> defaults, Reader read = readSurfacePreferences);
    ~FacePreferences();
    FacePreferences(const FacePreferences&) = delete;
    FacePreferences& operator=(const FacePreferences&) = delete;

    // Any thread.
    SurfacePreferences current() const;
    // Read again at the next draw: the application asks for reloads right
    // after it changes a preference, before this process may have noticed.
    void invalidate();

private:
    std::shared_ptr<Preferences> defaults_;
    Reader read_;
    Preferences::SubscriptionToken subscription_ = 0;
    mutable std::mutex mutex_;
    mutable std::optional<SurfacePreferences> values_; // none: to be read
    std::uint64_t generation_ = 0;                     // counts invalidations
};

} // namespace tirak::widgets
