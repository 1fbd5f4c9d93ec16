#pragma once

// Background work hands its result to the GUI thread through here. The target
// is held weakly: a result for an object that is gone by then is dropped.

#include "TirakCore/platform/NetworkExecutor.h"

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

// Runs `job`, which never waits on the network, on the shared thread pool
// (one thread per core). Work that waits on the network goes to
// runNetworkJob, so that a slow server never holds an index build or a
// picture decode.
inline void runInBackground(std::function<void()> job, int priority = 0)
{
    QThreadPool::globalInstance()->start(std::move(job), priority);
}

// One thread, for work that must run one job at a time in the order given
// (the task board's writes). Always the same thread while it has work, so
// the memory its jobs free is kept for its next job rather than in one more
// allocator arena per pool thread. Joined when the application goes.
inline QThreadPool& orderedPool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

// Runs `job` on the ordered pool, after every job given before it.
inline void runInOrder(std::function<void()> job) { orderedPool().start(std::move(job)); }

// Waits until the network executor and the pools are idle (tests, before their fakes go).
inline void waitForBackgroundWork()
{
    NetworkExecutor::process().waitUntilIdle();
    orderedPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace tirak
