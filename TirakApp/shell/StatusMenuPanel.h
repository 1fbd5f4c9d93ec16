#pragma once

// The window that hangs under the tray icon and holds the panel's content.
// It behaves like a menu: floats above other windows, takes the keyboard,
// and goes away on a click elsewhere, on Escape, when another application or
// another of our main windows comes to the front, on a change of screens and
// before sleep. Popups and dialogs opened from inside it belong to it: clicks
// and keys there do not close it.
//
// Under X11 (also XWayland) it is a frameless tool window placed with
// targetFrame(); on a native Wayland session, where a client cannot place
// its windows, it is an ordinary window.

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QWindow;

namespace tirak {

class StatusMenuPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatusMenuPanel(QWidget* parent = nullptr);
    ~StatusMenuPanel() override;

    // Takes the content over; it fills the window.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // Makes the native window and the pixels it paints into ahead of the
    // first showing, which would otherwise make them before it could map it
    // and paint.
    void makeWindow();
    // Places the panel for `anchor` at `size`, shows it and starts watching.
    void present(const QRect& anchor, QSize size);
    // Places it again at the last anchor, for a new size (another tab, another language).
    void resizeTo(QSize size);
    // Places it for another anchor (the icon moved), without showing it.
    void place(const QRect& anchor, QSize size);
    // The anchor it was last placed for.
    const std::optional<QRect>& anchor() const { return anchor_; }
    // Closes the panel with everything opened from it; nothing when hidden.
    void dismiss();
    // Escape: closes an open popup first, does nothing while a dialog of the
    // panel is open, else closes the panel.
    void cancelOperation();
    // Whether a window is the panel or was opened from it.
    bool contains(const QWindow* window) const;
    bool isOpen() const { return isVisible(); }
    // True when the panel can place itself (not on a native Wayland session).
    bool placesItself() const { return placesItself_; }

    // Called once per burst of anchor moves while open (the tray moved).
    std::function<void()> onAnchorMoved;
    // Called after every dismissal (un-highlights the tray item).
    std::function<void()> onDismissed;

public Q_SLOTS:
    // The tray icon moved or resized; coalesced to one onAnchorMoved per turn of the event loop.
    void anchorChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void focusWindowChanged(QWindow* window);
    void applicationStateChanged(Qt::ApplicationState state);
    void prepareForSleep(bool sleeping);

private:
    void installMonitors();
    void removeMonitors();

    QPointer<QWidget> content_;
    bool placesItself_ = true;
    bool monitoring_ = false;
    bool anchorUpdatePending_ = false;
    bool wasActive_ = false;
    bool hadKeyboard_ = false;
    std::optional<QRect> anchor_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace tirak
