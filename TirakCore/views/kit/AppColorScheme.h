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
    // Whether `widget`'s own palette is a dark one: what a view paints by.
    static bool isDark(const QWidget& widget);
    // Calls `repaint` with the appearance now in force whenever `widget`'s
    // palette changes (QEvent::PaletteChange) and after each new application
    // palette (QEvent::ApplicationPaletteChange), as long as `widget` lives: for
    // the colours a widget holds itself (a role set from a named colour, a
    // style sheet), which a new application palette leaves as they were.
    // A live switch reaches every widget this one way, whoever set the
    // palette: this program, a test, or the desktop in the widget host.
    static void followPalette(QWidget* widget, std::function<void(bool dark)> repaint);
};

} // namespace tirak
