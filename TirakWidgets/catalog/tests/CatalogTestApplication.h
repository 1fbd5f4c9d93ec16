#pragma once

#include <QApplication>

namespace tirak::widgets::testing {

// The one application object of the catalogue's test program, made by
// whichever test asks first.
inline QApplication& catalogApplication()
{
    static QApplication* app = [] {
        static int argc = 1;
        static char name[] = "tirakwidgets_catalog_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace tirak::widgets::testing
