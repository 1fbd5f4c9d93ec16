#pragma once

// Background work hands its result to the GUI thread through here. The target
// is held weakly: a result for an object that is gone by then is dropped.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <utility>

namespace tirak {

// Runs `apply(target)` on the GUI thread if `target` still exists then.
// Safe to call from any thread; `target` must have been captured on the GUI thread.
template <class T, class F>
void postToMainThread(QPointer<T> target, F apply)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [target = std::move(target), apply = std::move(apply)]() mutable {
            if (T* object = target.data()) apply(*object);
        },
        Qt::QueuedConnection);
}

// Runs `job` on the shared thread pool.
inline void runInBackground(std::function<void()> job, int priority = 0)
{
    QThreadPool::globalInstance()->start(std::move(job), priority);
}

// The pool for jobs that wait on the network. The shared pool has one thread
// per core, so a slow server must never hold it: an index build or a picture
// decode queued behind a price pass would wait for the server too.
inline QThreadPool& networkPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool(QCoreApplication::instance());
        // A price pass makes three calls at once; a stopped pass may still be finishing.
        made->setMaxThreadCount(8);
        return made;
    }();
    return *pool;
}

// Runs `job`, which may block on the network, on the network pool.
inline void runNetworkWait(std::function<void()> job) { networkPool().start(std::move(job)); }

// Waits until the work of both pools is done (tests, before their fakes go).
inline void waitForBackgroundWork()
{
    networkPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace tirak
