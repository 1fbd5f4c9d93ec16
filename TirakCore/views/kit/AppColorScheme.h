#pragma once

// Light or dark for the whole program: the QPalette built from the app's
// named colours, so that text colours always come from the same table as
// the paper they sit on.

#include <QPalette>

#include <functional>

class QWidget;

namespace tirak {

class AppColorScheme {
public:
    static QPalette palette(bool dark);
    // Sets the application palette and remembers the appearance for isDark().
    static void applyToApplication(bool dark);
    // The appearance last applied, else the lightness of the application's window colour.
    static bool isDark();
    // Calls `repaint` with the new appearance after each later
    // applyToApplication(), as long as `widget` lives: for the colours a
    // widget holds itself (a role set from a named colour, a style sheet),
    // which a new application palette leaves as they were.
    static void followSwitches(QWidget* widget, std::function<void(bool dark)> repaint);
};

} // namespace tirak
