#pragma once

// The main window's one error alert: shows AppState's error, one at a time.
// The same error set again while it shows is not shown again; a new message
// replaces the text of the alert on show; dismissing it clears the error.

#include <QObject>
#include <QPointer>
#include <QString>

#include <QMessageBox>
class QWidget;

namespace tirak {

class AppState;

class ErrorAlert : public QObject {
    Q_OBJECT
public:
    ErrorAlert(AppState& state, QWidget* window);
    ~ErrorAlert() override;

    // The alert on show, none when no error is shown.
    QMessageBox* box() const { return box_; }
    // How many alerts have been opened so far.
    int presentations() const { return presentations_; }

private:
    void errorChanged(const QString& error);

    AppState& state_;
    QWidget* window_;
    QPointer<QMessageBox> box_;
    int presentations_ = 0;
};

} // namespace tirak
