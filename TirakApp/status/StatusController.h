#pragma once

// The application's controller beside its windows: the tray item with today's
// date, the status panel under it, the day boundary, the system's sleep,
// clock and zone notices, activation, the hourly-move rotation, the widget
// reset after a new build and the orderly shutdown. One per process; it
// outlives every window.

#include "TirakApp/ahead/PreparedAhead.h"
#include "TirakApp/prices/StatusPriceChange.h"
#include "TirakApp/status/StatusTitle.h"
#include "TirakApp/status/WidgetResetAfterUpdate.h"
#include "TirakApp/state/AppClock.h"
#include "TirakCore/views/kit/LastDrawn.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
#include <QSystemTrayIcon>

namespace tirak {

class AppState;
class DayBoundary;
class PopoverShell;
class StatusMenuPanel;
class SystemTimeWatch;
class TrayClickPoint;

class StatusController : public QObject, public PreparedAhead {
    Q_OBJECT
public:
    // Focus moves between windows flip the application's state many times in a row.
    static constexpr std::chrono::milliseconds activationSettles{250};

    struct Options {
        // The compatibility mode: no panel; the tray item brings the window forward.
        bool legacy = false;
        // Whether to make a tray item at all (false in tests that need none).
        bool trayItem = true;
        // Watch logind, the wall clock and the zone (false in tests, which call the handlers).
        bool watchSystem = true;
        // The clock and zone of the day timer; the state's by default.
        std::shared_ptr<AppClock> appClock;
        // How long each hourly move is shown.
        std::chrono::milliseconds moveShownFor{10'000};
        // This build; the widgets are reset once per new build.
        std::string build;
        // The application's own preferences (not the shared ones).
        std::shared_ptr<Preferences> applicationPreferences;
        WidgetResetAfterUpdate::ReloadAll reloadAllWidgets;
        // The maker's activity report; defaults to the process's reporter.
        std::function<void(bool active)> reportActivity;
        // The colour mode of the whole application; defaults to the appearance settings.
        std::function<void()> applyColorMode;
        // The panel's content; a PopoverShell by default.
        std::function<QWidget*(AppState&)> makePanelContent;
        // Where the tray icon is on screen; by default the tray's own word, else the pointer.
        std::function<QRect()> trayAnchor;
        // How often the open panel looks whether the tray icon moved.
        std::chrono::milliseconds anchorWatchInterval{400};
    };

    StatusController(AppState& state, Options options, QObject* parent = nullptr);
    ~StatusController() override;

    // The start-up sequence; once, and not after a shutdown.
    void start();
    // The stored colour mode, applied to the whole application; once, before
    // any window is built, since pages read it as they are made.
    void applyColorMode();
    // Before the process ends: stops the timers, the polling and the rotation.
    void shutdown();

    // Rolls today over when needed, re-reads calendar access when it changed
    // and redraws the tray item.
    void update();
    // Places the open panel again under the tray item.
    void resizeMenu();
    // The tray item's click: opens or closes the panel (in the compatibility
    // mode, brings the window forward).
    void toggle();
    // Builds the panel's content ahead of its first opening (idle time after start).
    void preparePanel();
    void showHourlyMoves(const std::vector<StatusPriceChange>& moves);
    void updateStatusTitle();
    void scheduleDayBoundary();

    // The system told us something; public so tests can play the system.
    void dayNotice(bool activation);
    void wakeNotice();
    void sleepNotice();
    // The application became active or inactive; settles before it acts.
    void activationChanged(bool active);

    AppState& state() const { return state_; }
    StatusMenuPanel& menuPanel() const { return *menuPanel_; }
    DayBoundary& dayBoundary() const { return *dayBoundary_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* trayMenu() const;
    const StatusTitle& title() const { return title_; }
    const std::optional<StatusPriceChange>& activeMove() const { return activeMove_; }
    bool isRotating() const { return rotation_.isActive(); }
    bool isShutDown() const { return shutDown_; }

    // The panel's size limits for an anchor on a screen's usable area: at most
    // 520 x 668, at least 440 wide when the screen allows, narrower as the
    // icon nears an edge so the panel stays centred under it.
    static QSize panelLimits(const QRect& anchor, const QRect& visible);

Q_SIGNALS:
    // The tray item's menu asked for the main window or for quitting.
    void openWindowRequested();
    void quitRequested();

private:
    // Once the panel's content is made ahead, what it loads on coming on
    // screen is loaded, then it is laid out and drawn once off screen, so its
    // first opening finds its data, sizes, pictures, layers, glyphs and window ready.
    bool prepareAhead() override;
    void makeTrayItem();
    void dropTrayItem();
    void retitleTrayMenu();
    void rotationStep();
    void settleActivation();
    // The tray item's geometry when the tray tells it, else where the click was.
    QRect anchorRect(const std::optional<QRect>& tray) const;
    std::optional<QRect> trayGeometry() const;
    static std::optional<QRect> visibleAreaFor(const QRect& anchor);
    void anchorWatchStep();

    AppState& state_;
    Options options_;
    StatusMenuPanel* menuPanel_ = nullptr;
    DayBoundary* dayBoundary_ = nullptr;
    SystemTimeWatch* systemWatch_ = nullptr;
    QPointer<QSystemTrayIcon> tray_;
    // Where a StatusNotifier tray says its item was clicked.
    std::unique_ptr<TrayClickPoint> clickPoint_;
    std::unique_ptr<QMenu> trayMenu_;
    StatusTitle title_;
    struct TitleInputs {
        CivilDay today;
        std::optional<std::string> language;
        std::optional<StatusMove> move;

        bool operator==(const TitleInputs&) const = default;
    };
    // What title_ was made for.
    LastDrawn<TitleInputs> titleFor_;
    struct IconInputs {
        std::int64_t day = 0;
        bool persian = true;
        std::optional<QColor> move;

        bool operator==(const IconInputs&) const = default;
    };
    // Opening the panel redraws the tray icon only when these changed.
    LastDrawn<IconInputs> iconFor_;
    std::optional<StatusPriceChange> activeMove_;
    std::vector<StatusPriceChange> moves_;
    std::size_t nextMove_ = 0;
    QTimer rotation_;
    QTimer activationTimer_;
    QTimer anchorWatch_;
    std::optional<bool> pendingActive_;
    std::optional<bool> reportedActive_;
    enum class PanelAhead { load, draw };
    PanelAhead panelAhead_ = PanelAhead::load;
    bool started_ = false;
    bool colorModeApplied_ = false;
    bool shutDown_ = false;
};

} // namespace tirak
