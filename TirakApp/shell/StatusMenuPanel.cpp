#include "TirakApp/shell/StatusMenuPanel.h"

#include "TirakApp/shell/PanelPlacement.h"
#include "TirakApp/shell/SettledFrames.h"

#include <QApplication>
#include <QBackingStore>
#include <QDBusConnection>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <vector>

namespace tirak {
namespace {

bool nativeWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

StatusMenuPanel::StatusMenuPanel(QWidget* parent) : QWidget(parent)
{
    placesItself_ = !nativeWayland();
    if (placesItself_) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        setWindowFlags(Qt::Window);
    }
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Lomarin!"));
    setAccessibleName(QStringLiteral("Lomarin!"));
    setObjectName(QStringLiteral("menu.panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SettledFrames::watch(this);
}

StatusMenuPanel::~StatusMenuPanel()
{
    removeMonitors();
}

void StatusMenuPanel::setContent(QWidget* content)
{
    if (content_)
        content_->deleteLater();
    content_ = content;
    layout()->addWidget(content);
}

void StatusMenuPanel::makeWindow()
{
    create();
    // On X the backing store is a shared memory segment, made and first
    // written at the first paint, between the mapping and the frame; the
    // size it is made at is the size the panel was placed at, which the next
    // opening keeps unless the tray or the tab changed.
    QBackingStore* store = backingStore();
    if (!store || size().isEmpty() || store->size() == size())
        return;
    store->resize(size());
    store->beginPaint(QRegion(rect()));
    store->endPaint();
}

void StatusMenuPanel::place(const QRect& anchor, QSize size)
{
    anchor_ = anchor;
    if (!placesItself_) {
        resize(size);
        return;
    }
    std::vector<ScreenArea> screens;
    for (QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->availableGeometry()});
    const auto screen = screenFor(anchor, screens);
    const QRect frame = screen ? targetFrame(anchor, screen->available, size) : QRect(anchor.bottomLeft(), size);
    setFixedSize(frame.size());
    move(frame.topLeft());
}

void StatusMenuPanel::present(const QRect& anchor, QSize size)
{
    place(anchor, size);
    show();
    raise();
    activateWindow();
    installMonitors();
}

void StatusMenuPanel::resizeTo(QSize size)
{
    if (anchor_)
        place(*anchor_, size);
    else
        setFixedSize(size);
}

void StatusMenuPanel::dismiss()
{
    if (!isVisible())
        return;
    removeMonitors();
    // Popups and dialogs opened from the panel go with it; a dialog is cancelled.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && contains(popup->windowHandle()))
        popup->close();
    for (QDialog* dialog : findChildren<QDialog*>()) {
        if (dialog->isVisible())
            dialog->reject();
    }
    hide();
    if (onDismissed)
        onDismissed();
}

void StatusMenuPanel::cancelOperation()
{
    if (QWidget* popup = QApplication::activePopupWidget(); popup && contains(popup->windowHandle())) {
        popup->close();
        return;
    }
    for (QDialog* dialog : findChildren<QDialog*>()) {
        if (dialog->isVisible())
            return;
    }
    dismiss();
}

bool StatusMenuPanel::contains(const QWindow* window) const
{
    for (const QWindow* w = window; w; w = w->transientParent()) {
        if (w == windowHandle())
            return true;
    }
    if (!window)
        return false;
    // A popup or dialog made from a widget of the panel.
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() != window)
            continue;
        for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget()) {
            if (p == this)
                return true;
        }
    }
    return false;
}

void StatusMenuPanel::anchorChanged()
{
    if (!isVisible() || anchorUpdatePending_)
        return;
    anchorUpdatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        anchorUpdatePending_ = false;
        if (isVisible() && onAnchorMoved)
            onAnchorMoved();
    });
}

void StatusMenuPanel::keyPressEvent(QKeyEvent* event)
{
    // Only Escape that nothing inside took (a composer, an editor, an input
    // method composing text) reaches the panel itself.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelOperation();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StatusMenuPanel::installMonitors()
{
    if (monitoring_)
        return;
    monitoring_ = true;
    wasActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Not what focusWindow() says: right after a closing it may still name the
    // panel, until the window manager's hand-over arrives.
    hadKeyboard_ = false;
    qApp->installEventFilter(this);
    connections_ << connect(qApp, &QGuiApplication::focusWindowChanged, this, &StatusMenuPanel::focusWindowChanged);
    connections_ << connect(qApp, &QGuiApplication::applicationStateChanged, this,
                            &StatusMenuPanel::applicationStateChanged);
    const auto screensChanged = [this] { dismiss(); };
    connections_ << connect(qApp, &QGuiApplication::screenAdded, this, screensChanged);
    connections_ << connect(qApp, &QGuiApplication::screenRemoved, this, screensChanged);
    connections_ << connect(qApp, &QGuiApplication::primaryScreenChanged, this, screensChanged);
    for (QScreen* screen : QGuiApplication::screens()) {
        connections_ << connect(screen, &QScreen::geometryChanged, this, screensChanged);
        connections_ << connect(screen, &QScreen::availableGeometryChanged, this, screensChanged);
    }
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                         QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                         QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void StatusMenuPanel::removeMonitors()
{
    if (!monitoring_)
        return;
    monitoring_ = false;
    qApp->removeEventFilter(this);
    for (const auto& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    QDBusConnection::systemBus().disconnect(QStringLiteral("org.freedesktop.login1"),
                                            QStringLiteral("/org/freedesktop/login1"),
                                            QStringLiteral("org.freedesktop.login1.Manager"),
                                            QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    anchorUpdatePending_ = false;
}

bool StatusMenuPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A press in another of our windows closes the panel; the press still goes on.
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        if (auto* window = qobject_cast<QWindow*>(watched); window && !contains(window))
            QTimer::singleShot(0, this, &StatusMenuPanel::dismiss);
    }
    return QWidget::eventFilter(watched, event);
}

void StatusMenuPanel::focusWindowChanged(QWindow* window)
{
    if (contains(window)) {
        hadKeyboard_ = true;
        return;
    }
    // Another of our windows that can be a main window took the keyboard. Until
    // the panel has had it, such a change is the window manager handing it
    // back after the last closing, late: a quick second click opened the
    // panel before it arrived.
    if (!window || !hadKeyboard_)
        return;
    const Qt::WindowType type = window->type();
    if (type == Qt::Window || type == Qt::Dialog)
        dismiss();
}

void StatusMenuPanel::applicationStateChanged(Qt::ApplicationState state)
{
    // Another application came to the front. Until the panel has been active
    // once, an inactive state is the one it was opened from.
    if (state == Qt::ApplicationActive) {
        wasActive_ = true;
        return;
    }
    if (wasActive_ && (state == Qt::ApplicationInactive || state == Qt::ApplicationHidden))
        dismiss();
}

void StatusMenuPanel::prepareForSleep(bool sleeping)
{
    if (sleeping)
        dismiss();
}

} // namespace tirak
