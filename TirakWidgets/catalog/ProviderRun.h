#pragma once

// Providers may wait for the network, so they run off the host's thread; a
// provider that throws answers with the fallback instead. The catalog waits
// for these jobs before its kinds go; a quitting host waits for them only so
// long (NetworkExecutor::shutDownOrLeave), since a calendar read may take long.

#include <QLoggingCategory>
#include <QThreadPool>

#include <exception>

namespace tirak::widgets {

template <class Work, class Fallback, class Done>
void runProvider(const QLoggingCategory& (*log)(), Work work, Fallback fallback, Done done)
{
    QThreadPool::globalInstance()->start([log, work = std::move(work), fallback = std::move(fallback),
                                          done = std::move(done)]() mutable {
        try {
            done(work());
            return;
        } catch (const std::exception& error) {
            qCWarning(log) << "provider failed:" << error.what();
        } catch (...) {
            qCWarning(log) << "provider failed";
        }
        done(fallback());
    });
}

} // namespace tirak::widgets
