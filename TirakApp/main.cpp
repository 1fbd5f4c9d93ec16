#include "BuildInfo.h"
#include "TirakApp/entry/DesktopApplication.h"
#include "TirakApp/entry/EntryArguments.h"
#include "TirakApp/shell/FrameProbe.h"
#include "TirakApp/shell/MainWindow.h"
#include "TirakApp/shell/QuitOnSignal.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/status/SingleInstance.h"
#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/platform/ProcessRole.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/views/kit/LaunchOverlay.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    // Both are settled before anything touches the shared storage.
    tirak::setProcessRole(tirak::ProcessRole::application);
    tirak::Preferences::setProgramName("lomarin");

    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments.append(QString::fromLocal8Bit(argv[i]));
    const char* legacyVariable = std::getenv("TIRAK_LEGACY");
    const auto arguments = tirak::EntryArguments::parse(rawArguments, QString::fromLocal8Bit(legacyVariable ? legacyVariable : ""));
    if (arguments.version) {
        std::cout << "lomarin " << tirak::build::version << " (" << tirak::build::buildNumber << ")\n";
        return 0;
    }
    if (arguments.help) {
        std::cout << tirak::EntryArguments::usage().toStdString();
        return 0;
    }
    if (arguments.refused) {
        std::cerr << "lomarin: not a lomarin: or tirak: link: " << arguments.refused->toStdString() << '\n'
                  << tirak::EntryArguments::usage().toStdString();
        return 2;
    }

    tirak::preferXWaylandForThePanel();
    tirak::TirakFonts::prepareFaces();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lomarin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lomarin!"));
    QApplication::setDesktopFileName(QStringLiteral("lomarin"));
    tirak::quitOnTerminationSignals();
    tirak::FrameProbe::installIfAsked();

    // One application per session: a later start hands over its link and ends.
    tirak::SingleInstance instance;
    if (!instance.claim())
        return arguments.link ? tirak::SingleInstance::handOver(*arguments.link) : tirak::SingleInstance::activate();

    tirak::TirakFonts::registerFonts();
    const bool legacy = tirak::useCompatibilityMode(arguments.legacy, QSystemTrayIcon::isSystemTrayAvailable());
    // The old single appearance flag becomes two; nothing changes once moved.
    if (!legacy)
        tirak::TirakAppearance::migratePriceCardPreference(tirak::SharedSpace::defaults());

    // The launch animation's first frame is the window's first paint: its
    // pictures are read meanwhile, beside the state's and the window's making.
    if (!legacy)
        tirak::readLaunchFrameAhead(tirak::MainWindow::openingSize, QGuiApplication::primaryScreen()->devicePixelRatio());

    tirak::AppState state(tirak::AppState::Dependencies::production(legacy));
    tirak::DesktopApplication::Options options;
    options.legacy = legacy;
    options.controller.build = tirak::build::buildNumber;
    tirak::DesktopApplication desktop(state, options);
    QObject::connect(&instance, &tirak::SingleInstance::linkReceived, &desktop, &tirak::DesktopApplication::open);
    QObject::connect(&instance, &tirak::SingleInstance::activationRequested, &desktop,
                     &tirak::DesktopApplication::activate);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &desktop,
                     [&desktop] { desktop.controller().shutdown(); });
    desktop.start();

    // A link of this start is opened once start-up has finished.
    if (arguments.link)
        instance.receive(*arguments.link);
    QTimer::singleShot(0, &instance, &tirak::SingleInstance::setReady);
    // The start-up benchmark measures up to here.
    if (qEnvironmentVariableIntValue("TIRAK_EXIT_WHEN_READY") == 1)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return tirak::runUntilQuit(state);
}
