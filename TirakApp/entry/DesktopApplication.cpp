#include "TirakApp/entry/DesktopApplication.h"

#include "TirakApp/commands/TirakCommands.h"
#include "TirakApp/entry/ApplicationLook.h"
#include "TirakApp/shell/FirstPaint.h"
#include "TirakApp/shell/MainWindow.h"
#include "TirakApp/shell/BackgroundShow.h"
#include "TirakApp/shell/StatusMenuPanel.h"
#include "TirakApp/style/ControlStyle.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/LaunchOverlay.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace tirak {

DesktopApplication::DesktopApplication(AppState& state, Options options, QObject* parent)
    : QObject(parent)
    , state_(state)
    , options_(std::move(options))
{
    options_.controller.legacy = options_.legacy;
    // Pages read the colour mode and the direction as they are built, so both
    // are in place before the first window exists.
    applyControlStyle();
    controller_ = std::make_unique<StatusController>(state_, options_.controller);
    controller_->applyColorMode();
    // Either window is titled with the name in the language on show; the
    // desktop adds the application's name to a title that lacks it.
    const auto followLanguage = [this] {
        applyApplicationDirection(state_.fa());
        applyApplicationName(state_.fa());
    };
    followLanguage();
    connect(&state_, &AppState::languageChanged, this, followLanguage);
    // The launch animation covers the whole window at first: its page area
    // (sidebar and page) is built once that first frame is on the screen.
    if (!options_.legacy && options_.launchAnimation)
        FirstPaint::hold();
    window_ = options_.legacy ? makeCompatibilityWindow(state_) : makeMainWindow(state_);
    commands_ = std::make_unique<TirakCommands>(state_, *window_.window, window_.currentPage);
    connect(controller_.get(), &StatusController::openWindowRequested, this, &DesktopApplication::activate);
    connect(controller_.get(), &StatusController::quitRequested, this, [this] { commands_->quit(); });
    commands_->offerQuit(controller_->menuPanel());
    state_.activateApplication = [window = QPointer<QMainWindow>(window_.window)] {
        if (window)
            window->activateWindow();
    };
}

DesktopApplication::~DesktopApplication()
{
    controller_->shutdown();
    state_.activateApplication = nullptr;
    controller_.reset();
    commands_.reset();
    delete window_.window;
}

void DesktopApplication::start()
{
    if (!options_.legacy && options_.launchAnimation) {
        // After the animation, never during it: building takes longer than a frame.
        overlay_ = new LaunchOverlay(window_.window, AppearanceSettings::instance().state().reduceMotion,
                                     [this] { AheadQueue::instance().add(this); });
        overlay_->show();
    }
    // From its mapping on, the window shows the colour its first frame is
    // mostly made of: the animation's backdrop, or the window's own.
    showWithBackground(window_.window, overlay_ ? launchBackdropColour() : window_.window->palette().color(QPalette::Window));
    // The first frame draws none of these; looking up the icon theme, drawing
    // the tray icon and starting the price passes took about a third of the
    // time to it.
    FirstPaint::await(window_.window);
    FirstPaint::then(this, [this] {
        applyApplicationIcon();
        controller_->start();
        // With a tray item the application lives on when its window closes;
        // without one, closing the window is the only way to end it.
        QApplication::setQuitOnLastWindowClosed(controller_->trayIcon() == nullptr);
    });
}

bool DesktopApplication::prepareAhead()
{
    if (options_.legacy)
        return false;
    controller_->preparePanel();
    if (auto* main = qobject_cast<MainWindow*>(window_.window))
        main->root()->preparePages();
    return false;
}

void DesktopApplication::open(const QString& link)
{
    endLaunchAnimation();
    state_.open(link);
}

void DesktopApplication::activate()
{
    endLaunchAnimation();
    if (state_.showWindow)
        state_.showWindow();
}

void DesktopApplication::endLaunchAnimation()
{
    if (!overlay_)
        return;
    delete overlay_.data();
    // Nothing covers the window any more: its page is built now, not after a paint.
    FirstPaint::release();
}

} // namespace tirak
