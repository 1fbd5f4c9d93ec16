/*
 * Runs the desktop widget process and keeps one window per widget instance. runDesktop publishes
 * the reload service first, and a second start hands over to the running host and leaves;
 * otherwise it wires tray and system events to the controller, starts it and enters the event
 * loop. The controller owns the instances and announces changes by id, which DesktopHost turns
 * into showing, refreshing or dropping the window for that id. Screen, palette and appearance
 * changes go from DesktopHost to the windows it holds. The locals of runDesktop depend on earlier
 * ones, so their order matters at the start and at the end.
 */
#include "TirakWidgets/host/DesktopHost.h"

#include "TirakCore/platform/NetworkExecutor.h"
#include "TirakCore/platform/TerminationSignals.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakWidgets/host/ConfigurationDialog.h"
#include "TirakWidgets/host/DesktopWidgetWindow.h"
#include "TirakWidgets/host/HostFonts.h"
#include "TirakWidgets/host/HostServices.h"
#include "TirakWidgets/host/HostTexts.h"
#include "TirakWidgets/host/ReloadService.h"
#include "TirakWidgets/host/SystemEvents.h"
#include "TirakWidgets/host/TrayWatch.h"
#include "TirakWidgets/host/WidgetGallery.h"
#include "TirakWidgets/host/WidgetHostController.h"
#include "TirakWidgets/host/WidgetPlacement.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <map>

namespace tirak::widgets {

namespace {

// Maps the controller's instance ids to windows. It has no signals of its own, so it needs no
// Q_OBJECT; connecting to its member functions works without one.
class DesktopHost : public QObject {
public:
    DesktopHost(WidgetHostController& controller, HostServices& services)
        : controller_(controller), services_(services)
    {
        environment_ = currentEnvironment();
        connect(&controller_, &WidgetHostController::instanceAdded, this, &DesktopHost::show);
        connect(&controller_, &WidgetHostController::instanceRemoved, this, &DesktopHost::hide);
        connect(&controller_, &WidgetHostController::instanceChanged, this, &DesktopHost::refresh);
        connect(&controller_, &WidgetHostController::entryChanged, this, &DesktopHost::refresh);
        connect(&controller_, &WidgetHostController::problem, this, &DesktopHost::report);
        connect(&controller_, &WidgetHostController::widgetSetChanged, this, &DesktopHost::redrawAll);
        // A filter on the application object sees the events of all objects in this thread, which
        // is why eventFilter checks the receiver first.
        qApp->installEventFilter(this);
        const auto followScreen = [this](QScreen* screen) {
            connect(screen, &QScreen::availableGeometryChanged, this, &DesktopHost::placeAll);
        };
        for (QScreen* screen : QGuiApplication::screens()) followScreen(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, [this, followScreen](QScreen* screen) {
            followScreen(screen);
            placeAll();
        });
        // Queued: the screen leaves the list after this signal.
        connect(qApp, &QGuiApplication::screenRemoved, this, &DesktopHost::placeAll, Qt::QueuedConnection);
        // The callback only filters the keys and queues the work, so followAppearance runs on this
        // object's thread whichever thread reported the change, and is discarded if this object
        // has gone by then.
        appearanceWatch_ = SharedSpace::defaults().subscribe([this](const std::vector<std::string>& keys) {
            const auto ours = [](const std::string& key) {
                return key == TirakAppearance::themeKey || key == TirakAppearance::simpleWidgetsKey;
            };
            if (std::any_of(keys.begin(), keys.end(), ours))
                QMetaObject::invokeMethod(this, [this] { followAppearance(); }, Qt::QueuedConnection);
        });
    }

    // The subscription holds a bare pointer to this object, so it must end before the members are
    // destroyed.
    ~DesktopHost() override { SharedSpace::defaults().unsubscribe(appearanceWatch_); }

    // A theme or simple-widgets change that came without a reload: the
    // reload makes the plug-in read them again, and every face is drawn anew.
    void followAppearance()
    {
        const FaceAppearance now = FaceAppearance::read(SharedSpace::defaults());
        // Several notices can describe one change. If theme and simple widgets are written
        // together and reported separately, the first queued call reads both and the second finds
        // nothing new, which saves a second full reload.
        if (now == appearance_) return;
        appearance_ = now;
        controller_.reloadAllTimelines();
        for (auto& [id, window] : windows_)
            if (window) window->setAppearance(appearance_);
    }

    // The other widget set: the same instances, drawn by its kinds.
    void redrawAll()
    {
        // A null kind means the current set cannot draw the instance, so its window goes while the
        // instance stays with the controller. The loop runs over the instances, not over windows_,
        // because hide and show change that map.
        for (const auto& instance : controller_.instances()) {
            if (!controller_.kind(instance.kind))
                hide(instance.id);
            else if (windows_.contains(instance.id))
                refresh(instance.id);
            else
                show(instance.id);
        }
        if (gallery_) {
            gallery_->close();
            openGallery();
        }
    }

    void placeAll()
    {
        // An entry can be null if its window was destroyed elsewhere, hence the test here and in
        // the other loops.
        for (auto& [id, window] : windows_)
            if (window) window->placeOnScreens();
    }

    // Instances whose kind is missing from the current set are passed over. With no window at all
    // the user would see nothing, so the gallery opens instead.
    void showAll()
    {
        for (const auto& instance : controller_.instances())
            if (controller_.kind(instance.kind)) show(instance.id);
        if (windows_.empty()) openGallery();
    }

    // Shown without exec, so the controller's signal returns at once and the widgets keep running.
    // The box deletes itself when closed, and the message is displayed without interpreting
    // markup.
    void report(const QString& message)
    {
        auto* box = new QMessageBox(QMessageBox::Warning, hostText("Widgets", QStringLiteral("ویجت\u200cها")), message);
        box->setTextFormat(Qt::PlainText);
        followHostLocale(*box);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
            environment_ = currentEnvironment();
            for (auto& [id, window] : windows_)
                if (window) window->setEnvironment(environment_);
        }
        // The event is passed on in all cases, since others need the palette change too.
        return false;
    }

private:
    WidgetEnvironment currentEnvironment() const
    {
        WidgetEnvironment environment;
        const QColor window = QApplication::palette().color(QPalette::Window);
        // Lightness runs from 0 to 255 and the scheme splits in the middle: a window colour of
        // #202020 has lightness 32 and counts as dark, #f0f0f0 has 240 and counts as light.
        environment.colorScheme = window.lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
        environment.systemLanguage = services_.systemLanguage();
        return environment;
    }

    void show(const QString& id)
    {
        // Makes repeated calls harmless: an instance already shown through instanceAdded gets no
        // second window from showAll.
        if (windows_.contains(id)) return;
        auto* window = new DesktopWidgetWindow(controller_, id, environment_, appearance_);
        connect(window, &DesktopWidgetWindow::editRequested, this, &DesktopHost::edit);
        connect(window, &DesktopWidgetWindow::galleryRequested, this, &DesktopHost::openGallery);
        windows_[id] = window;
        window->show();
    }

    void hide(const QString& id)
    {
        const auto it = windows_.find(id);
        if (it == windows_.end()) return;
        // The remove action runs inside the window's own menu.
        if (it->second) it->second->deleteLater();
        // The entry goes at once although the window is deleted later, so a show for the same id
        // in between creates a fresh window.
        windows_.erase(it);
    }

    // An id without a window is normal, for example when the current set has no kind for that
    // instance, and is ignored.
    void refresh(const QString& id)
    {
        const auto it = windows_.find(id);
        if (it != windows_.end() && it->second) it->second->refresh();
    }

    // The dialog edits its own form, and the controller hears of it only after OK, so cancelling
    // leaves the instance as it was. Instances that are gone or whose kind is not in the current
    // set cannot be edited.
    void edit(const QString& id)
    {
        const auto instance = controller_.instance(id);
        const WidgetKind* kind = instance ? controller_.kind(instance->kind) : nullptr;
        if (!kind) return;
        ConfigurationDialog dialog(*kind, instance->configuration);
        if (dialog.exec() == QDialog::Accepted) controller_.configureWidget(id, dialog.configuration());
    }

public:
    void openGallery()
    {
        // At most one gallery is kept: a further request brings the existing one to the front. The
        // QPointer clears itself when the closed gallery is deleted, after which a new one can be
        // made.
        if (gallery_) {
            gallery_->raise();
            gallery_->activateWindow();
            return;
        }
        gallery_ = new WidgetGallery(controller_, environment_);
        gallery_->setAttribute(Qt::WA_DeleteOnClose);
        connect(gallery_, &WidgetGallery::widgetChosen, this, [this](const QString& kind, WidgetFamily family) {
            // The position is worked out when a widget is chosen, so widgets added or moved while
            // the gallery is open are taken into account.
            controller_.addWidget(kind, family, freePosition(familySize(family)));
        });
        gallery_->show();
    }

private:
    QPoint freePosition(QSize size) const
    {
        const QScreen* screen = QApplication::primaryScreen();
        // Without a screen a nominal area of 1280 by 800 still gives a usable rectangle.
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        // In the order they were added, where their windows are now.
        std::vector<QRect> shown;
        for (const auto& instance : controller_.instances()) {
            const auto window = windows_.find(instance.id);
            if (window != windows_.end() && window->second)
                shown.push_back(window->second->geometry());
        }
        // The namespace is spelled out because this member hides the free function of the same
        // name.
        return widgets::freePosition(size, shown, area);
    }

    // Both references belong to runDesktop's scope or its caller and must outlive this object.
    WidgetHostController& controller_;
    HostServices& services_;
    // Before the first window, and switched with the language.
    HostDirection direction_;
    WidgetEnvironment environment_;
    FaceAppearance appearance_ = FaceAppearance::read(SharedSpace::defaults());
    Preferences::SubscriptionToken appearanceWatch_ = 0;
    // QPointer notices a window's deletion but does not delete it; hide does that.
    std::map<QString, QPointer<DesktopWidgetWindow>> windows_;
    QPointer<WidgetGallery> gallery_;
};

} // namespace

int runDesktop(QApplication& app, WidgetBundleInterface& bundle, HostServices& services, bool legacyAsked)
{
    QTextStream err(stderr);
    // The gallery or a message box may be the last window to close, and that must not end the
    // host.
    app.setQuitOnLastWindowClosed(false);
    registerBundledFonts();
    // Live faces are drawn on the global pool's threads, which take turns;
    // one drawing every few seconds left each idle past the expiry, so the
    // threads woke to end and were made again. Kept, an idle one never wakes.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);

    // Declared before the reload service, the tray watch and the host, which all refer to it, so
    // it is destroyed after them.
    WidgetHostController controller(bundle, services, WidgetInstanceStore(WidgetInstanceStore::defaultFile()));
    ReloadService reload([&](const QString& kind) { controller.reloadTimelines(kind); },
                         [&] { controller.reloadAllTimelines(); });
    // Done before the controller starts, so a second process leaves without running the widgets as
    // well. An empty text means success.
    const QString published = reload.publish(QDBusConnection::sessionBus());
    // The word "taken" tells a running host apart from other failures, so this test depends on the
    // wording that publish returns.
    if (published.contains(QStringLiteral("taken"))) {
        // A second start: the running host shows its gallery instead.
        const QString handed = ReloadService::openGalleryOfRunningHost(QDBusConnection::sessionBus());
        // An empty answer means the running host took the request, which counts as success.
        if (handed.isEmpty()) return 0;
        err << "tirak-widget-host: " << published << "; " << handed << '\n';
        return 1;
    }
    // Any other failure is not fatal: the widgets run, but the application cannot ask for reloads.
    if (!published.isEmpty()) err << "tirak-widget-host: reloads from the application are off: " << published << '\n';

    // The set follows the tray, as the application's mode does.
    TrayWatch tray(QDBusConnection::sessionBus());
    // The set is chosen before the controller starts and before any window exists, so the first
    // windows already use the right kinds.
    controller.setLegacyWidgets(legacyWidgetsWanted(legacyAsked, tray.available()));
    QObject::connect(&tray, &TrayWatch::availabilityChanged, &controller, [&](bool available) {
        controller.setLegacyWidgets(legacyWidgetsWanted(legacyAsked, available));
    });

    SystemEvents events;
    // Waking, a changed clock and a changed zone can all leave timelines planned for the wrong
    // moment, so everything is reloaded. The connections are made before the watches begin, so
    // that no early event is missed.
    QObject::connect(&events, &SystemEvents::woke, &controller, &WidgetHostController::reloadAllTimelines);
    QObject::connect(&events, &SystemEvents::clockChanged, &controller, &WidgetHostController::reloadAllTimelines);
    QObject::connect(&events, &SystemEvents::zoneChanged, &controller, &WidgetHostController::reloadAllTimelines);
    events.watchSleep(QDBusConnection::systemBus());
    events.watchClock();
    events.watchZone();

    // Created before the controller starts, so that the signals sent during start find their
    // receiver. Being declared later than the controller, it is also destroyed earlier, while the
    // controller is still valid.
    DesktopHost host(controller, services);
    QObject::connect(&reload, &ReloadService::galleryRequested, &host, &DesktopHost::openGallery);
    quitOnTerminationSignals();
    controller.start();
    host.showAll();
    const int status = app.exec();
    // Before the windows and the controller go: the widgets' actions are
    // written, then the plug-in's transfers are cancelled and its providers
    // get the quit's bound.
    NetworkExecutor::shutDownOrLeave(status, [&bundle](std::chrono::milliseconds bound) {
        return bundle.shutDown(bound);
    });
    return status;
}

} // namespace tirak::widgets
