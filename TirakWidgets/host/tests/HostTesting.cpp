#include "TirakWidgets/host/tests/HostTesting.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>

namespace tirak::widgets::testing {

QGuiApplication& application()
{
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "tirakwidgets_host_tests";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

void drainEvents()
{
    application();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    application();
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return done();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QString binFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString hostProgram()
{
    return binFolder() + QStringLiteral("/tirak-widget-host");
}

QString pluginPath(const QString& name)
{
    return binFolder() + QStringLiteral("/plugins/") + name + QStringLiteral(".so");
}

WidgetTimeline timelineOf(Date start, std::initializer_list<int> offsets, ReloadPolicy policy)
{
    WidgetTimeline timeline;
    int index = 0;
    for (const int offset : offsets)
        timeline.entries.push_back(std::make_shared<PlainEntry>(start + std::chrono::seconds(offset), index++));
    timeline.policy = policy;
    return timeline;
}

} // namespace tirak::widgets::testing
