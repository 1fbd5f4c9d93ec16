#include "TirakApp/status/StatusController.h"

#include "TirakApp/shell/PanelPlacement.h"
#include "TirakApp/shell/PopoverShell.h"
#include "TirakApp/shell/StatusMenuPanel.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/status/DayBoundary.h"
#include "TirakApp/status/SystemTimeWatch.h"
#include "TirakApp/status/TrayClickPoint.h"
#include "TirakApp/status/TrayIconArt.h"
#include "TirakCore/campaigns/AppActivityReporter.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

namespace tirak {
namespace {

// The desktop's tray host on the session bus; a panel that restarts brings it back.
const QString trayWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

constexpr int widest = 520;
constexpr int narrowest = 440;
constexpr int tallest = 668;
constexpr int edgeMargin = 12;
constexpr int gapBelow = 6;

// The day timer counts on the same clock and zone as the state.
class ClockOfState final : public Clock {
public:
    explicit ClockOfState(std::shared_ptr<AppClock> clock) : clock_(std::move(clock)) {}
    Date now() const override { return clock_->now(); }
    Uptime uptime() const override { return std::chrono::steady_clock::now(); }

private:
    std::shared_ptr<AppClock> clock_;
};

} // namespace

QSize StatusController::panelLimits(const QRect& anchor, const QRect& visible)
{
    // Exclusive right and bottom edges, as in targetFrame().
    const double mid = anchor.x() + anchor.width() / 2.0;
    const double room = std::min(mid - visible.x(), visible.x() + visible.width() - mid);
    const int wanted = int(std::floor(2 * room - edgeMargin));
    const int upper = std::max(1, std::min(widest, visible.width() - edgeMargin));
    const int lower = std::min(narrowest, upper);
    const int width = std::min(std::max(wanted, lower), upper);

    // All the room on the side the panel opens to, less a small gap.
    const int anchorTop = anchor.y();
    const int anchorBottom = anchor.y() + anchor.height();
    const int visibleTop = visible.y();
    const int visibleBottom = visible.y() + visible.height();
    const bool sideBar = anchor.x() + anchor.width() <= visible.x() || anchor.x() >= visible.x() + visible.width();
    int room2 = visible.height();
    if (!sideBar) {
        const int below = visibleBottom - std::max(visibleTop, anchorBottom);
        const int above = std::min(visibleBottom, anchorTop) - visibleTop;
        room2 = std::max(below, above);
    }
    const int height = std::min(std::max(room2 - gapBelow, 1), tallest);
    return {width, height};
}

StatusController::StatusController(AppState& state, Options options, QObject* parent)
    : QObject(parent)
    , state_(state)
    , options_(std::move(options))
{
    if (!options_.appClock)
        options_.appClock = state_.clock();
    menuPanel_ = new StatusMenuPanel();
    const std::shared_ptr<AppClock> appClock = options_.appClock;
    dayBoundary_ = new DayBoundary(std::make_shared<ClockOfState>(appClock), [appClock] { return appClock->zone(); },
                                   this);
    rotation_.setSingleShot(true);
    connect(&rotation_, &QTimer::timeout, this, &StatusController::rotationStep);
    activationTimer_.setSingleShot(true);
    activationTimer_.setInterval(activationSettles);
    anchorWatch_.setInterval(options_.anchorWatchInterval);
    connect(&anchorWatch_, &QTimer::timeout, this, &StatusController::anchorWatchStep);
    connect(&activationTimer_, &QTimer::timeout, this, &StatusController::settleActivation);
}

StatusController::~StatusController()
{
    shutdown();
    state_.dismissMenu = nullptr;
    dropTrayItem();
    delete menuPanel_;
}

QMenu* StatusController::trayMenu() const
{
    return trayMenu_.get();
}

void StatusController::start()
{
    // A shutdown before the start (the program ended while its window was
    // first painted) leaves nothing to start.
    if (started_ || shutDown_)
        return;
    started_ = true;

    // 1. The colour mode; the appearance settings follow the preference from here on.
    applyColorMode();
    // 2. The maker's activity report.
    if (options_.reportActivity)
        options_.reportActivity(true);
    else
        AppActivityReporter::shared().setActive(true);
    reportedActive_ = true;

    // 3. The tray item, made again when the desktop's tray comes back.
    if (options_.trayItem) {
        makeTrayItem();
        auto* watcher = new QDBusServiceWatcher(trayWatcherService, QDBusConnection::sessionBus(),
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
            dropTrayItem();
            if (QSystemTrayIcon::isSystemTrayAvailable() || options_.legacy)
                makeTrayItem();
        });
    }

    // 4. The language: the date text, the panel's size and the tray menu follow it.
    connect(&state_, &AppState::languageChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            update();
            resizeMenu();
            retitleTrayMenu();
        });
    });
    // 5. A new tab asks for another height.
    connect(&state_, &AppState::menuTabChanged, this, [this] { QTimer::singleShot(0, this, &StatusController::resizeMenu); });
    // 6. The hooks.
    menuPanel_->onAnchorMoved = [this] { resizeMenu(); };
    state_.dismissMenu = [panel = QPointer<StatusMenuPanel>(menuPanel_)] {
        if (panel)
            panel->dismiss();
    };
    QPointer<StatusController> self(this);
    state_.prices().setHourlyMovesHandler([self](const std::vector<StatusPriceChange>& moves) {
        if (self)
            self->showHourlyMoves(moves);
    });
    // 7. Prices.
    state_.prices().start();

    // 8. Every widget is rebuilt once after a new build.
    std::shared_ptr<Preferences> appPreferences =
        options_.applicationPreferences ? options_.applicationPreferences : Preferences::standard();
    WidgetResetAfterUpdate::run(options_.build, appPreferences,
                                options_.reloadAllWidgets ? options_.reloadAllWidgets
                                                          : WidgetResetAfterUpdate::overSessionBus(this));

    // 9. Today and its boundary.
    update();
    scheduleDayBoundary();
    connect(dayBoundary_, &DayBoundary::dayMayHaveChanged, this, [this] { dayNotice(false); });

    // 10. The system: clock and zone changes, activation, wake and sleep.
    if (options_.watchSystem) {
        systemWatch_ = new SystemTimeWatch(this);
        connect(systemWatch_, &SystemTimeWatch::clockChanged, this, [this] { dayNotice(false); });
        connect(systemWatch_, &SystemTimeWatch::zoneChanged, this, [this] { dayNotice(false); });
        connect(systemWatch_, &SystemTimeWatch::woke, this, &StatusController::wakeNotice);
        connect(systemWatch_, &SystemTimeWatch::goingToSleep, this, &StatusController::sleepNotice);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState appState) { activationChanged(appState == Qt::ApplicationActive); });
    }
}

void StatusController::applyColorMode()
{
    if (colorModeApplied_)
        return;
    colorModeApplied_ = true;
    if (options_.applyColorMode)
        options_.applyColorMode();
    else
        AppearanceSettings::instance().applyToApplication();
}

void StatusController::shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    if (!started_)
        return;
    if (options_.reportActivity)
        options_.reportActivity(false);
    else
        AppActivityReporter::shared().setActive(false);
    menuPanel_->dismiss();
    state_.prices().stopPolling();
    state_.prices().setHourlyMovesHandler({});
    rotation_.stop();
    activationTimer_.stop();
    anchorWatch_.stop();
    dayBoundary_->stop();
    if (tray_)
        tray_->hide();
}

void StatusController::update()
{
    state_.checkDay();
    PersonalCalendars& calendars = state_.calendars();
    if (calendars.status() != calendars.storeAccess())
        calendars.refresh(false);
    updateStatusTitle();
}

void StatusController::resizeMenu()
{
    if (!menuPanel_->isOpen())
        return;
    // The icon may have moved since the panel opened: read where it is now.
    if (const std::optional<QRect> anchor = trayGeometry(); anchor && anchor != menuPanel_->anchor()) {
        menuPanel_->place(*anchor, menuPanel_->size());
        if (const std::optional<QRect> visible = visibleAreaFor(*anchor))
            state_.setMenuPanelSize(panelLimits(*anchor, *visible));
    }
    menuPanel_->resizeTo(QSize(state_.menuPanelSize().width(), state_.menuPanelHeight()));
}

std::optional<QRect> StatusController::trayGeometry() const
{
    if (options_.trayAnchor)
        return options_.trayAnchor();
    // A tray that embeds the icon knows where it is; a StatusNotifier tray does not say.
    if (tray_) {
        const QRect geometry = tray_->geometry();
        if (geometry.isValid() && !geometry.isEmpty())
            return geometry;
    }
    return std::nullopt;
}

QRect StatusController::anchorRect(const std::optional<QRect>& tray) const
{
    if (tray)
        return *tray;
    // Without the icon's geometry: where the tray says the click was (the
    // item may be activated from a bar or a list away from the pointer), else
    // where the pointer is. The panel then hangs there, kept inside the
    // screen's usable area, clear of the bars around it.
    if (clickPoint_) {
        if (const std::optional<QPoint> point = clickPoint_->take())
            return QRect(*point, QSize(1, 1));
    }
    return QRect(QCursor::pos(), QSize(1, 1));
}

std::optional<QRect> StatusController::visibleAreaFor(const QRect& anchor)
{
    std::vector<ScreenArea> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->availableGeometry()});
    if (const std::optional<ScreenArea> screen = screenFor(anchor, screens))
        return screen->available;
    return std::nullopt;
}

void StatusController::anchorWatchStep()
{
    if (!menuPanel_->isOpen()) {
        anchorWatch_.stop();
        return;
    }
    if (trayGeometry() != menuPanel_->anchor())
        menuPanel_->anchorChanged();
}

void StatusController::toggle()
{
    if (options_.legacy) {
        if (state_.showWindow)
            state_.showWindow();
        if (state_.activateApplication)
            state_.activateApplication();
        return;
    }
    if (menuPanel_->isOpen()) {
        menuPanel_->dismiss();
        return;
    }
    // Read once: on X each read waits for the display server, which is busy
    // mapping the panel once it is shown.
    const std::optional<QRect> tray = trayGeometry();
    const QRect anchor = anchorRect(tray);
    const std::optional<QRect> visible = visibleAreaFor(anchor);
    if (!visible)
        return;

    preparePanel();

    state_.setMenuPanelSize(panelLimits(anchor, *visible));
    menuPanel_->present(anchor, QSize(state_.menuPanelSize().width(), state_.menuPanelHeight()));
    // Read while the window manager maps the panel: its first paint waits
    // for the mapping, and shows what these bring.
    update();
    state_.reloadTasks();
    state_.calendars().refresh(false);
    // The tray says nothing when it moves the icon; while the panel is open its
    // geometry is read again now and then.
    if (tray)
        anchorWatch_.start();
}

void StatusController::preparePanel()
{
    if (options_.legacy || menuPanel_->content())
        return;
    QWidget* content = options_.makePanelContent ? options_.makePanelContent(state_) : new PopoverShell(state_);
    if (auto* shell = qobject_cast<PopoverShell*>(content))
        connect(shell, &PopoverShell::panelSizeChanged, this, &StatusController::resizeMenu);
    menuPanel_->setContent(content);
    panelAhead_ = PanelAhead::load;
    // An opening before its turn needs no warming.
    AheadQueue::instance().add(this);
}

bool StatusController::prepareAhead()
{
    QWidget* content = menuPanel_->content();
    if (!content || menuPanel_->isOpen())
        return false;
    if (panelAhead_ == PanelAhead::load) {
        panelAhead_ = PanelAhead::draw;
        // Drawn once its day prices are in, the panel has the sizes and pictures
        // its first opening wants; drawn before, it would grow as they came.
        auto* shell = qobject_cast<PopoverShell*>(content);
        if (shell && shell->loadAhead([this] { AheadQueue::instance().add(this); }))
            return false;
    }
    // At the size the tray item's place gives it, as an opening would.
    if (const std::optional<QRect> anchor = trayGeometry()) {
        if (const std::optional<QRect> visible = visibleAreaFor(*anchor))
            state_.setMenuPanelSize(panelLimits(*anchor, *visible));
    }
    if (content->size().isEmpty())
        return false;
    Warm::layOut(*menuPanel_);
    Warm::render(*content);
    menuPanel_->makeWindow();
    return false;
}

void StatusController::updateStatusTitle()
{
    std::optional<std::string> language;
    if (!state_.language().isEmpty())
        language = state_.language().toStdString();
    const bool persian = language != std::optional<std::string>("en");
    const bool dark = AppearanceSettings::instance().dark();
    std::optional<StatusMove> move;
    std::optional<QColor> moveColor;
    if (activeMove_) {
        moveColor = TirakColors::resolve(activeMove_->movementColor(), dark);
        move = StatusMove{QString::fromStdString(activeMove_->label(true)),
                          QString::fromStdString(activeMove_->label(false)), *moveColor};
    }
    // Every opening of the panel comes here; the date is written out (through
    // ICU) only when one of its inputs changed.
    if (titleFor_.changes({state_.today(), language, move})) {
        const TitleInputs& inputs = *titleFor_.last();
        title_ = StatusTitle::make(inputs.today, inputs.language, inputs.move);
    }
    if (!tray_)
        return;
    const bool iconChanged = iconFor_.changes({state_.today().day(), persian, moveColor});
    if (iconChanged || tray_->icon().isNull())
        tray_->setIcon(TrayIconArt::icon(state_.today().day(), persian, moveColor));
    if (tray_->toolTip() != title_.toolTip)
        tray_->setToolTip(title_.toolTip);
}

void StatusController::showHourlyMoves(const std::vector<StatusPriceChange>& moves)
{
    rotation_.stop();
    moves_ = moves;
    nextMove_ = 0;
    rotationStep();
}

void StatusController::rotationStep()
{
    if (nextMove_ < moves_.size()) {
        activeMove_ = moves_[nextMove_++];
        updateStatusTitle();
        rotation_.start(options_.moveShownFor);
        return;
    }
    moves_.clear();
    nextMove_ = 0;
    activeMove_.reset();
    updateStatusTitle();
}

void StatusController::scheduleDayBoundary()
{
    dayBoundary_->schedule();
}

void StatusController::dayNotice(bool activation)
{
    if (shutDown_)
        return;
    // Handled after the current event, when the notice's change is in place.
    QTimer::singleShot(0, this, [this, activation] {
        if (shutDown_)
            return;
        update();
        scheduleDayBoundary();
        state_.calendars().refresh(false);
        state_.reloadTasks();
        if (activation)
            state_.prices().refreshIfDue();
    });
}

void StatusController::wakeNotice()
{
    if (shutDown_)
        return;
    QTimer::singleShot(0, this, [this] {
        if (shutDown_)
            return;
        update();
        scheduleDayBoundary();
        state_.calendars().refresh(false);
        state_.reloadTasks();
        state_.prices().refreshIfDue();
    });
}

void StatusController::sleepNotice()
{
    QTimer::singleShot(0, this, [this] {
        rotation_.stop();
        moves_.clear();
        nextMove_ = 0;
        activeMove_.reset();
        updateStatusTitle();
    });
}

void StatusController::activationChanged(bool active)
{
    if (shutDown_)
        return;
    pendingActive_ = active;
    activationTimer_.start();
}

void StatusController::settleActivation()
{
    if (!pendingActive_ || shutDown_)
        return;
    const bool active = *std::exchange(pendingActive_, std::nullopt);
    if (reportedActive_ == active)
        return;
    reportedActive_ = active;
    if (options_.reportActivity)
        options_.reportActivity(active);
    else
        AppActivityReporter::shared().setActive(active);
    if (active)
        dayNotice(true);
}

void StatusController::makeTrayItem()
{
    if (tray_)
        return;
    tray_ = new QSystemTrayIcon(this);
    tray_->setObjectName(QStringLiteral("status.item"));
    if (!trayMenu_)
        trayMenu_ = std::make_unique<QMenu>();
    retitleTrayMenu();
    tray_->setContextMenu(trayMenu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::MiddleClick)
            toggle();
    });
    updateStatusTitle();
    tray_->show();
    clickPoint_ = TrayClickPoint::standInFront();
}

void StatusController::dropTrayItem()
{
    if (!tray_)
        return;
    clickPoint_.reset();
    tray_->hide();
    tray_->setContextMenu(nullptr);
    delete tray_.data();
    tray_ = nullptr;
}

void StatusController::retitleTrayMenu()
{
    if (!trayMenu_)
        return;
    const bool fa = state_.fa();
    trayMenu_->clear();
    trayMenu_->setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    QAction* open = trayMenu_->addAction(fa ? QStringLiteral("باز کردن لومارین!") : QStringLiteral("Open Lomarin!"));
    open->setObjectName(QStringLiteral("status.open"));
    connect(open, &QAction::triggered, this, [this] {
        menuPanel_->dismiss();
        Q_EMIT openWindowRequested();
    });
    QAction* settings = trayMenu_->addAction(fa ? QStringLiteral("تنظیمات…") : QStringLiteral("Settings…"));
    settings->setObjectName(QStringLiteral("status.settings"));
    connect(settings, &QAction::triggered, this, [this] { state_.navigate(Destination::tools, true); });
    trayMenu_->addSeparator();
    QAction* quit = trayMenu_->addAction(fa ? QStringLiteral("خروج از لومارین!") : QStringLiteral("Quit Lomarin!"));
    quit->setObjectName(QStringLiteral("status.quit"));
    connect(quit, &QAction::triggered, this, &StatusController::quitRequested);
}

} // namespace tirak
