/*
 * Gives the host's tests one QApplication per process, an event pump with a deadline, paths beside
 * the running executable, and one loaded test plug-in. The application and the plug-in are static
 * locals made on first use; the pump and the plug-in ask for the application first, so tests need
 * no set-up order. The plug-in's manual clock is shared too, so time advanced by one test stays
 * advanced for the next.
 */
#include "TirakWidgets/host/tests/HostTesting.h"

#include "TirakWidgets/host/WidgetBundleLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>
#include <stdexcept>

namespace tirak::widgets::testing {

QApplication& application()
{
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "tirakwidgets_host_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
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
        // Past the limit the condition gets one last look, as the final round of events may have
        // met it.
        if (timer.elapsed() > limit.count()) return done();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QString binFolder()
{
    // Drops the last path section: "/build/bin/tests" gives "/build/bin".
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

const TestPlugin& testPlugin()
{
    static const TestPlugin plugin = [] {
        application();
        // Static, so the loader outlives this initialiser along with the bundle pointer taken from
        // it.
        static WidgetBundleLoader loader(pluginPath(QStringLiteral("TirakWidgetsTest")));
        TestPlugin result;
        result.clock = std::make_shared<ManualClock>(at(1'800'000'000));
        result.bundle = loader.load();
        if (!result.bundle) throw std::runtime_error(loader.error().toStdString());
        result.services = new HostServices(result.clock);
        result.bundle->initialize(*result.services);
        return result;
    }();
    return plugin;
}

const WidgetKind& TestPlugin::kind(const QString& name) const
{
    for (const auto* candidate : bundle->kinds())
        if (candidate->description().kind == name) return *candidate;
    throw std::runtime_error("no kind " + name.toStdString());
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
