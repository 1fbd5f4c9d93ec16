#pragma once

// Whether the user really sees a banner slot: its window is shown, not
// minimised, the active window and exposed; neither the slot nor any ancestor
// is hidden; and at least half of the slot lies inside every enclosing widget
// (a scroll area's viewport among them). Re-evaluated, once per turn of the
// event loop, whenever the slot, an ancestor or the window moves, resizes,
// shows, hides or changes state, and when the focused window changes.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace tirak {

class BannerWindowAnchor : public QObject {
    Q_OBJECT
public:
    explicit BannerWindowAnchor(QWidget* slot);

    bool visible() const { return visible_; }
    // The rule, evaluated now.
    static bool evaluate(const QWidget* slot);

    // Called with the new value whenever it changes.
    std::function<void(bool)> visibilityChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();
    void schedule();
    void run();

    QPointer<QWidget> slot_;
    std::vector<QPointer<QObject>> watched_;
    bool scheduled_ = false;
    bool visible_ = false;
};

} // namespace tirak
