#pragma once

// Light or dark for the whole program: the QPalette built from the app's
// named colours, so that text colours always come from the same table as
// the paper they sit on.

#include <QPalette>

namespace tirak {

class AppColorScheme {
public:
    static QPalette palette(bool dark);
    // Sets the application palette and remembers the appearance for isDark().
    static void applyToApplication(bool dark);
    // The appearance last applied, else the lightness of the application's window colour.
    static bool isDark();
};

} // namespace tirak
