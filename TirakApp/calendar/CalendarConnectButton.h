#pragma once

// The one button through which the user lets the application read the
// personal calendars or, when the desktop refuses access, reaches the
// calendar privacy settings.

#include <QPushButton>

namespace tirak {

class AppState;

class CalendarConnectButton : public QPushButton {
    Q_OBJECT
public:
    explicit CalendarConnectButton(AppState& state, QWidget* parent = nullptr);

private:
    void refresh();
    void activate();

    AppState& state_;
};

} // namespace tirak
