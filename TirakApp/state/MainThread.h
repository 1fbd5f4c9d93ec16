#pragma once

// Background work hands its result to the GUI thread through here. The target
// is held weakly: a result for an object that is gone by then is dropped.

#include "TirakCore/platform/NetworkExecutor.h"
#include "TirakCore/platform/OrderedPool.h"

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
// picture decode; the task board's writes go to runInOrder (OrderedPool.h).
// A quit asks its long reads to stop and then waits for this pool only so
// long (NetworkExecutor::shutDownOrLeave).
inline void runInBackground(std::function<void()> job, int priority = 0)
{
    QThreadPool::globalInstance()->start(std::move(job), priority);
}

// Waits until the network executor and the pools are idle (tests, before their fakes go).
inline void waitForBackgroundWork()
{
    NetworkExecutor::process().waitUntilIdle();
    orderedPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace tirak
