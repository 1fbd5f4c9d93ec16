#include "BuildInfo.h"
#include "TirakApp/shell/MainWindow.h"
#include "TirakApp/shell/QuitOnSignal.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/platform/ProcessRole.h"
#include "TirakCore/views/kit/AppearanceSettings.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QApplication>

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    // Both are settled before anything touches the shared storage.
    tirak::setProcessRole(tirak::ProcessRole::application);
    tirak::Preferences::setProgramName("lomarin");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "lomarin " << tirak::build::version << " (" << tirak::build::buildNumber << ")\n";
            return 0;
        }
    }
    tirak::preferXWaylandForThePanel();
    QApplication app(argc, argv);
    QApplication::setApplicationName("lomarin");
    tirak::quitOnTerminationSignals();
    tirak::TirakFonts::registerFonts();
    tirak::AppearanceSettings::instance().applyToApplication();

    tirak::AppState state(tirak::AppState::Dependencies::production(false));
    tirak::MainWindow window(state);
    window.show();
    return app.exec();
}
