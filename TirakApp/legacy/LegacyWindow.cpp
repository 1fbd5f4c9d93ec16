/*
 * Ties the compatibility window to the application state for as long as it lives: the title
 * follows the language, and AppState::showWindow is set to a call that brings the window forward.
 */
#include "TirakApp/legacy/LegacyWindow.h"

#include "TirakApp/shell/ErrorAlert.h"
#include "TirakApp/state/AppState.h"

#include <QMessageBox>

namespace tirak {

LegacyWindow::LegacyWindow(AppState& state, LegacyWorkspace::Options options, QWidget* parent)
    : QMainWindow(parent)
    , state_(state)
    , workspace_(new LegacyWorkspace(state, std::move(options), this))
    , alert_(nullptr)
{
    setObjectName(QStringLiteral("legacy.window"));
    const auto retitle = [this] {
        setWindowTitle(state_.fa() ? QStringLiteral("لومارین!") : QStringLiteral("Lomarin!"));
    };
    retitle();
    connect(&state_, &AppState::languageChanged, this, retitle);
    setCentralWidget(workspace_);
    setMinimumSize(LegacyWorkspace::minimumWindowSize);
    resize(720, 640);
    alert_ = new ErrorAlert(state_, this);
    // The alert of this window is titled with the plain product name.
    connect(&state_, &AppState::errorChanged, this, [this] {
        if (QMessageBox* box = alert_->box())
            box->setWindowTitle(state_.fa() ? QStringLiteral("لومارین") : QStringLiteral("Lomarin"));
    });
    state_.showWindow = [this] { bringForward(); };
}

LegacyWindow::~LegacyWindow()
{
    // The callback holds this window's pointer, so it is dropped here; the state must still be
    // alive when the window goes.
    state_.showWindow = nullptr;
}

void LegacyWindow::bringForward()
{
    show();
    // Clears just the minimized bit, so a maximized window comes back maximized.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

} // namespace tirak
