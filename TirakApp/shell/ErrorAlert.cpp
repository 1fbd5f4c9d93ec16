/*
 * Mirrors AppState's error text in a message box over the window. Each errorChanged either opens a
 * box, rewrites the open one or, for empty text, closes it; dismissal travels back through the
 * box's finished signal to clearError().
 */
#include "TirakApp/shell/ErrorAlert.h"

#include "TirakApp/state/AppState.h"

#include <QMessageBox>
#include <QPushButton>

namespace tirak {

ErrorAlert::ErrorAlert(AppState& state, QWidget* window) : QObject(window), state_(state), window_(window)
{
    connect(&state_, &AppState::errorChanged, this, &ErrorAlert::errorChanged);
    // An error set before the connection above existed has sent no signal here, so it is picked up
    // by hand.
    if (!state_.error().isEmpty())
        errorChanged(state_.error());
}

ErrorAlert::~ErrorAlert()
{
    // The box belongs to window_ and may outlive this object; its finished handler must not reach
    // members already destroyed.
    if (box_)
        box_->disconnect(this);
}

void ErrorAlert::errorChanged(const QString& error)
{
    if (error.isEmpty()) {
        // Detached before close(), which would otherwise emit finished and clear an error that is
        // already empty.
        if (QMessageBox* box = box_) {
            box_ = nullptr;
            box->disconnect(this);
            box->close();
        }
        return;
    }
    const bool fa = state_.fa();
    if (box_) {
        box_->setText(error);
        return;
    }
    auto* box = new QMessageBox(window_);
    box->setObjectName(QStringLiteral("window.error"));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(fa ? QStringLiteral("لومارین!") : QStringLiteral("Lomarin!"));
    box->setText(error);
    box->setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    QPushButton* ok = box->addButton(fa ? QStringLiteral("باشه") : QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("window.error.ok"));
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // However it goes away, the error is cleared.
    connect(box, &QMessageBox::finished, this, [this] {
        box_ = nullptr;
        state_.clearError();
    });
    box_ = box;
    ++presentations_;
    box->open();
}

} // namespace tirak
