#include "TirakApp/shell/SettledFrames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>
#include <QWindow>

namespace tirak {
namespace {

// Counts the layout requests delivered while it lives.
class LayoutRequests final : public QObject {
public:
    LayoutRequests() { QCoreApplication::instance()->installEventFilter(this); }
    ~LayoutRequests() override { QCoreApplication::instance()->removeEventFilter(this); }
    int delivered = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        delivered += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

} // namespace

SettledFrames::SettledFrames(QWidget* window) : QObject(window), window_(window)
{
    window->installEventFilter(this);
}

void SettledFrames::watch(QWidget* window)
{
    new SettledFrames(window);
}

void SettledFrames::settle()
{
    // Not again from within: a request delivered here may ask for a paint at once.
    static bool settling = false;
    if (settling)
        return;
    const QScopedValueRollback<bool> busy(settling, true);
    // Events posted while the queue is delivered wait for the next delivery:
    // each round takes the requests one level further up.
    for (int level = 0; level < 64; ++level) {
        LayoutRequests requests;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!requests.delivered)
            return;
    }
}

bool SettledFrames::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
        if (watched == window_)
            settle();
        break;
    case QEvent::Show:
        // The native window is made by now and not yet mapped, so its first
        // exposure is watched too. Installed once: a second installation only
        // moves the filter to the front.
        if (watched == window_ && window_->windowHandle())
            window_->windowHandle()->installEventFilter(this);
        break;
    case QEvent::Expose:
        // An exposure paints at once, without an update request.
        if (watched == window_->windowHandle())
            settle();
        break;
    default:
        break;
    }
    return false;
}

} // namespace tirak
