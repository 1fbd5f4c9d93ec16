#pragma once

// The one window of compatibility mode, titled "Lomarin!" or "لومارین!" by
// the language, holding the legacy workspace and the one error alert.
// Closing it keeps the application running; AppState::showWindow brings it
// back.

#include "TirakApp/legacy/LegacyWorkspace.h"

#include <QMainWindow>

namespace tirak {

class ErrorAlert;

class LegacyWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit LegacyWindow(AppState& state, LegacyWorkspace::Options options = {}, QWidget* parent = nullptr);
    ~LegacyWindow() override;

    LegacyWorkspace* workspace() const { return workspace_; }
    ErrorAlert* errorAlert() const { return alert_; }

    // Shows the window, raised and active.
    void bringForward();

private:
    AppState& state_;
    LegacyWorkspace* workspace_;
    ErrorAlert* alert_;
};

} // namespace tirak
