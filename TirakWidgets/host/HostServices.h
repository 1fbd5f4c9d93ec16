#pragma once

// The services the host lends the plug-in: reloads, the clock and the
// system's language. Reload requests from any thread are carried to the
// scheduler's thread.

#include "TirakCore/platform/Clock.h"
#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

namespace tirak::widgets {

class HostServices final : public QObject, public WidgetHostServices {
    Q_OBJECT

public:
    explicit HostServices(std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    // Where reloads go; unset, they are ignored (the render command).
    void setReloadHandlers(std::function<void(const QString&)> kind, std::function<void()> all);

    void reloadTimelines(const QString& kind) override;
    void reloadAllTimelines() override;
    WidgetDate now() const override;
    QString systemLanguage() const override;
    bool legacyWidgets() const override { return legacy_; }
    // Set before the plug-in is initialised, and again when the desktop's
    // tray comes or goes (on the host's thread).
    void setLegacyWidgets(bool legacy) { legacy_ = legacy; }

    const std::shared_ptr<Clock>& clock() const { return clock_; }

private:
    std::shared_ptr<Clock> clock_;
    std::function<void(const QString&)> kind_;
    std::function<void()> all_;
    std::atomic<bool> legacy_{false};
};

// A clock pinned to one instant (the render command's --at).
class PinnedClock final : public Clock {
public:
    explicit PinnedClock(Date at) : at_(at) {}
    Date now() const override { return at_; }
    Uptime uptime() const override { return std::chrono::steady_clock::now(); }

private:
    Date at_;
};

} // namespace tirak::widgets
