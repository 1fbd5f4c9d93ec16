#pragma once

// Asking the widget host to rebuild widget timelines, by kind or all of them.
// A reload is a request, never part of a write: it reports nothing back, and a
// host that is not running (or fails) leaves the caller's work as it is.

#include <QString>

#include <memory>
#include <string_view>

namespace tirak {

class WidgetReloads {
public:
    virtual ~WidgetReloads() = default;
    virtual void reloadTimelines(std::string_view kind) = 0;
    virtual void reloadAllTimelines() = 0;
};

// Calls the widget host over the session bus, without waiting for its answer
// and without starting it. Requests reach the host in the order they were made.
// Must be used on the GUI thread.
class WidgetHostReloads final : public WidgetReloads {
public:
    static constexpr const char* service = "app.tirak.WidgetHost";
    static constexpr const char* path = "/app/tirak/WidgetHost";
    static constexpr const char* interface = "app.tirak.WidgetHost";

    void reloadTimelines(std::string_view kind) override;
    void reloadAllTimelines() override;

    static std::shared_ptr<WidgetHostReloads> shared();
};

} // namespace tirak
