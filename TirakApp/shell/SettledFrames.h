#pragma once

// A window whose frames are painted only once its layout is settled. A
// widget's new size is laid out one parent up per turn of the event loop, and
// a paint between two turns shows it half done: a month grid cut short by its
// new row, a card at the previous month's height, rows pressed over each other.
// Here the layout requests waiting in the queue, and those they bring, are
// delivered before each of the window's paints and exposures.

#include <QObject>

class QWidget;

namespace tirak {

class SettledFrames final : public QObject {
public:
    // From now on for `window`, a top-level widget, which owns the watch; once per window.
    static void watch(QWidget* window);

    // Delivers the waiting layout requests and the ones they post, until none is left.
    static void settle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SettledFrames(QWidget* window);

    QWidget* window_;
};

} // namespace tirak
