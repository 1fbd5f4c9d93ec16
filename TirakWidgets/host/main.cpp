// The widget host: loads the widget plug-in, shows its widgets on the desktop,
// or renders one face or prints one timeline from the command line.

#include "BuildInfo.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/platform/ProcessRole.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakWidgets/host/DesktopHost.h"
#include "TirakWidgets/host/HostCommandLine.h"
#include "TirakWidgets/host/HostServices.h"
#include "TirakWidgets/host/WidgetBundleLoader.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tirak-widget-host"));

    std::shared_ptr<tirak::Clock> clock = tirak::Clock::system();
    if (line.request.at) clock = std::make_shared<PinnedClock>(*line.request.at);
    HostServices services(clock);
    // The legacy set when asked for, or on a desktop without a system tray (renders only when asked).
    services.setLegacyWidgets(line.legacy || qgetenv("TIRAK_LEGACY") == "1"
                              || (!headless && !QSystemTrayIcon::isSystemTrayAvailable()));

    WidgetBundleLoader loader(WidgetBundleLoader::defaultPath());
    WidgetBundleInterface* bundle = loader.load();
    if (!bundle) {
        err << "tirak-widget-host: " << loader.error() << '\n';
        return 1;
    }
    bundle->initialize(services);

    switch (line.command) {
    case CommandLine::Command::list: return runList(*bundle, out);
    case CommandLine::Command::render: return runRender(*bundle, line.request, out, err);
    case CommandLine::Command::timeline: return runTimeline(*bundle, line.request, out, err);
    default: break;
    }
    return runDesktop(app, *bundle, services);
}
