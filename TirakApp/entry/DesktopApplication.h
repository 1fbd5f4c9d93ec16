#pragma once

// The running application: the state's window, its menu commands, the
// controller with the tray item and the panel, the launch animation, and
// where the links and activations of later starts go.

#include "TirakApp/ahead/PreparedAhead.h"
#include "TirakApp/entry/AppWindows.h"
#include "TirakApp/status/StatusController.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace tirak {

class AppState;
class TirakCommands;

class DesktopApplication : public QObject, public PreparedAhead {
    Q_OBJECT
public:
    struct Options {
        bool legacy = false;
        // The short animation over the main window at start (full application only).
        bool launchAnimation = true;
        StatusController::Options controller;
    };

    DesktopApplication(AppState& state, Options options, QObject* parent = nullptr);
    ~DesktopApplication() override;

    // Shows the window; the controller and the tray item start once it has
    // been painted.
    void start();
    // A link of our schemes: the launch animation ends at once and the link is routed.
    void open(const QString& link);
    // Another start without a link: the window comes forward.
    void activate();

    QMainWindow* window() const { return window_.window; }
    StatusController& controller() const { return *controller_; }
    TirakCommands& commands() const { return *commands_; }
    QWidget* launchOverlay() const { return overlay_; }

private:
    // Once the launch animation is over: the panel and the pages reached
    // first are built ahead, so their first opening only shows them.
    bool prepareAhead() override;
    // A link or an activation ends the launch animation at once.
    void endLaunchAnimation();

    AppState& state_;
    Options options_;
    AppWindow window_;
    std::unique_ptr<StatusController> controller_;
    std::unique_ptr<TirakCommands> commands_;
    QPointer<QWidget> overlay_;
};

} // namespace tirak
