#pragma once

// Tells once a widget has really been on screen: painted while visible in a
// window the system shows (exposed). A widget scrolled out of its viewport, in
// a minimised or hidden window, or only rendered to a picture is not. A
// notice counts as read from then on.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tirak {

class ShownOnScreen : public QObject {
public:
    // `shown` runs on the GUI thread after the first such paint, once until
    // rearm(); none tells nothing and waits for rearm().
    ShownOnScreen(QWidget* widget, std::function<void()> shown);

    // The widget shows something new, which `shown` tells: its next paint on
    // screen tells again. A paint before still tells what it showed.
    void rearm(std::function<void()> shown);
    bool told() const { return told_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    std::function<void()> shown_;
    bool told_ = false;
};

} // namespace tirak
