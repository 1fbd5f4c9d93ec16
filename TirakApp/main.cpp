#include "BuildInfo.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/platform/ProcessRole.h"

#include <QApplication>
#include <QLabel>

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
    QApplication app(argc, argv);
    QApplication::setApplicationName("lomarin");
    QApplication::setQuitOnLastWindowClosed(false);
    QLabel placeholder("Lomarin");
    placeholder.show();
    return app.exec();
}
