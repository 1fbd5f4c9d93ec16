#include "BuildInfo.h"
#include "TirakCore/platform/ProcessRole.h"

#include <QApplication>
#include <QLabel>

#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    tirak::setProcessRole(tirak::ProcessRole::application);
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
