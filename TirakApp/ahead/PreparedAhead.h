#pragma once

// Pages and the panel are made after the launch, in idle time, so that their
// first showing only shows them. Whatever is made ahead implements
// PreparedAhead; the application's one AheadQueue calls its steps, one per
// turn of the event loop, after the events that came meanwhile, so input
// never waits longer than one step. Warm draws a hidden widget once off
// screen, which makes what its first paint keeps.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <concepts>
#include <deque>
#include <functional>

class QPainter;
class QWidget;

namespace tirak {

class PreparedAhead {
public:
    // One step of what the first showing would otherwise do; true when
    // another step is wanted on a later turn. A step that waits for data asks
    // for its next turn itself (AheadQueue::add) once the data is in.
    virtual bool prepareAhead() = 0;

protected:
    ~PreparedAhead() = default;
};

class AheadQueue : public QObject {
public:
    // The application's queue, made on first use and gone with the application.
    static AheadQueue& instance();

    // Queues the next step of `prepared` behind those already queued; once,
    // however often asked while queued. Dropped when the object is gone.
    template <class T>
        requires std::derived_from<T, QObject> && std::derived_from<T, PreparedAhead>
    void add(T* prepared)
    {
        enqueue(prepared, prepared);
    }
    bool queued(const QObject* object) const;
    bool empty() const { return queue_.empty(); }

private:
    explicit AheadQueue(QObject* parent);
    struct Entry {
        QPointer<QObject> object;
        PreparedAhead* prepared = nullptr;
    };
    void enqueue(QObject* object, PreparedAhead* prepared);
    void runNext();

    std::deque<Entry> queue_;
    QTimer turn_;
};

namespace Warm {

// Lays a hidden widget out as a showing leaves it. Each layout laid out marks
// its parent's stale, which Qt redoes only when it sees it: for a hidden
// window at its first showing, one level a pass, in passes around its first
// paint. Children first, then their parents, leaves none stale.
void layOut(QWidget& widget);

// Asks every visible part of a hidden widget to paint, which makes what it
// keeps (pictures, layers, glyphs); the pixels themselves are not wanted and
// go to a single pixel of the widget's screen ratio. Drawing a widget that
// was never shown also lays it out.
void render(QWidget& widget);

// The same for a painting that is not a widget's, at the ratio it is shown at.
void paint(qreal devicePixelRatio, const std::function<void(QPainter&)>& painting);

} // namespace Warm
} // namespace tirak
