#pragma once

// A window-modal sheet: a dialog over its parent window that blocks only
// that window, closes on Escape and reports when it is gone. Sheets nest: a
// sheet presented from a sheet is modal to that sheet.

#include <QDialog>
#include <QLocale>

namespace tirak {

class WindowSheet : public QDialog {
    Q_OBJECT
public:
    explicit WindowSheet(QWidget* parent);

    // Shows the sheet window-modally without blocking the event loop.
    void present();
};

} // namespace tirak
