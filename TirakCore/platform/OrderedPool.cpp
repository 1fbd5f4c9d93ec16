#include "TirakCore/platform/OrderedPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <mutex>

namespace tirak {

QThreadPool& orderedPool()
{
    static std::mutex mutex;
    static QPointer<QThreadPool> pool;
    std::lock_guard lock(mutex);
    if (pool) return *pool;
    QCoreApplication* application = QCoreApplication::instance();
    const QString name = QStringLiteral("tirak-ordered-pool");
    pool = application->findChild<QThreadPool*>(name, Qt::FindDirectChildrenOnly);
    if (!pool) {
        pool = new QThreadPool(application);
        pool->setObjectName(name);
        // Always the same thread while it has work, so the memory its jobs
        // free is kept for its next job rather than in one more allocator
        // arena per pool thread.
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

void runInOrder(std::function<void()> job) { orderedPool().start(std::move(job)); }

} // namespace tirak
