// The widget host: loads the widget plug-in, shows its widgets on the desktop,
// or renders one face or prints one timeline from the command line.

#include "BuildInfo.h"
#include "TirakCore/platform/NetworkExecutor.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/platform/ProcessRole.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakWidgets/host/DesktopHost.h"
#include "TirakWidgets/host/HostCommandLine.h"
#include "TirakWidgets/host/HostServices.h"
#include "TirakWidgets/host/WidgetBundleLoader.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <optional>

int main(int argc, char** argv)
{
    using namespace tirak::widgets;
    tirak::setProcessRole(tirak::ProcessRole::widgetHost);
    tirak::Preferences::setProgramName("tirak-widget-host");

    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = parseCommandLine(arguments);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!line.error.isEmpty()) {
        err << "tirak-widget-host: " << line.error << "\n" << usageText();
        return 2;
    }
    switch (line.command) {
    case CommandLine::Command::help: out << usageText(); return 0;
    case CommandLine::Command::version:
        out << "tirak-widget-host " << tirak::build::version << " (" << tirak::build::buildNumber << ")\n";
        return 0;
    default: break;
    }

    const bool headless = line.command != CommandLine::Command::desktop;
    // The headless commands need no display.
    if (headless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Renders use the bundle's typefaces only, so they are the same on every machine.
    if (headless) tirak::TirakFonts::useBundledFontsOnly();
    // The desktop's windows are small and a clock face redraws every second:
    // with shared-memory images Qt waits for the X server before each redraw
    // (a round trip that wakes two threads), so their pixels go over the
    // socket instead. Only for this process, not for what it opens.
    const bool imagesOverSocket = !headless && !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (imagesOverSocket) qputenv("QT_XCB_NO_MITSHM", "1");
    // The headless commands draw on images only: no widgets, no style.
    std::optional<QGuiApplication> headlessApp;
    std::optional<QApplication> desktopApp;
    if (headless)
        headlessApp.emplace(argc, argv);
    else
        desktopApp.emplace(argc, argv);
    if (imagesOverSocket) qunsetenv("QT_XCB_NO_MITSHM");
    QGuiApplication::setApplicationName(QStringLiteral("tirak-widget-host"));

    std::shared_ptr<tirak::Clock> clock = tirak::Clock::system();
    if (line.request.at) clock = std::make_shared<PinnedClock>(*line.request.at);
    HostServices services(clock);
    // The legacy set when asked for; on the desktop also while there is no tray.
    const bool legacyAsked = line.legacy || qgetenv("TIRAK_LEGACY") == "1";
    services.setLegacyWidgets(legacyAsked);

    WidgetBundleLoader loader(WidgetBundleLoader::defaultPath());
    WidgetBundleInterface* bundle = loader.load();
    if (!bundle) {
        err << "tirak-widget-host: " << loader.error() << '\n';
        return 1;
    }
    bundle->initialize(services);

    int status = 0;
    switch (line.command) {
    case CommandLine::Command::list: status = runList(*bundle, out); break;
    case CommandLine::Command::render: status = runRender(*bundle, line.request, out, err); break;
    case CommandLine::Command::timeline: status = runTimeline(*bundle, line.request, out, err); break;
    default: status = runDesktop(*desktopApp, *bundle, services, legacyAsked); break;
    }
    // The work is done; what is left is the plug-in's end, which the loader
    // brings about next, while the application still exists. Its actions'
    // writes are written and its transfers cancelled, so its providers end
    // first; or the process leaves here when one outlasts the quit's bound,
    // so that the end waits for none.
    out.flush();
    err.flush();
    tirak::NetworkExecutor::shutDownOrLeave(status, [bundle](std::chrono::milliseconds bound) {
        return bundle->shutDown(bound);
    });
    return status;
}
