#include "TirakApp/style/CalendarConnectButton.h"

#include "TirakApp/state/AppState.h"

#include <QPointer>
#include <QTimer>

namespace tirak {

CalendarConnectButton::CalendarConnectButton(AppState& state, QWidget* parent) : QPushButton(parent), state_(state)
{
    setObjectName(QStringLiteral("calendar.connect"));
    connect(&state_.calendars(), &PersonalCalendars::statusChanged, this, &CalendarConnectButton::relabel);
    connect(&state_, &AppState::languageChanged, this, &CalendarConnectButton::relabel);
    connect(this, &QPushButton::clicked, this, &CalendarConnectButton::pressed);
    relabel();
}

bool CalendarConnectButton::asksForAccess() const
{
    const CalendarAccess status = state_.calendars().status();
    return status != CalendarAccess::denied && status != CalendarAccess::restricted;
}

void CalendarConnectButton::relabel()
{
    const bool fa = state_.fa();
    if (asksForAccess())
        setText(fa ? QStringLiteral("اتصال به تقویم\u200cها") : QStringLiteral("Connect Calendars"));
    else
        setText(fa ? QStringLiteral("تنظیمات حریم خصوصی تقویم") : QStringLiteral("Calendar privacy settings"));
    setAccessibleName(text());
}

void CalendarConnectButton::pressed()
{
    if (asksForAccess()) {
        // The button does not wait for the request and stays enabled; the
        // pages redraw from the model.
        QPointer<PersonalCalendars> calendars = &state_.calendars();
        QTimer::singleShot(0, calendars, [calendars] {
            if (calendars)
                calendars->connectCalendars();
        });
    }
    // A refusal is undone in the desktop's own settings; this desktop has no
    // link to a calendar privacy list, so there is nothing to open.
}

} // namespace tirak
