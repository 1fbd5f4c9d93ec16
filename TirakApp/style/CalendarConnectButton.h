#pragma once

// The one button through which the user lets the application read the
// desktop's calendars. While access can still be given it asks for it;
// once refused it points to where the refusal is undone.

#include <QPushButton>

namespace tirak {

class AppState;

class CalendarConnectButton : public QPushButton {
    Q_OBJECT
public:
    explicit CalendarConnectButton(AppState& state, QWidget* parent = nullptr);

    // True while the button asks for access (not refused yet).
    bool asksForAccess() const;

private:
    void relabel();
    void pressed();

    AppState& state_;
};

} // namespace tirak
