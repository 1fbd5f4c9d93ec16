/*
 * Keeps a button's caption in step with the calendar access and the language, and turns a click
 * into a request to connect. Both change signals end in refresh, which rereads the state instead
 * of taking it from the signal.
 */
#include "TirakApp/calendar/CalendarConnectButton.h"

#include "TirakApp/state/AppState.h"
#include "TirakCore/views/kit/TirakFonts.h"

namespace tirak {
namespace {

// Both states lead to the same caption, the one about privacy settings.
bool refused(CalendarAccess access) { return access == CalendarAccess::denied || access == CalendarAccess::restricted; }

} // namespace

CalendarConnectButton::CalendarConnectButton(AppState& state, QWidget* parent)
    : QPushButton(parent)
    , state_(state)
{
    setObjectName(QStringLiteral("calendar.connect"));
    connect(this, &QPushButton::clicked, this, &CalendarConnectButton::activate);
    connect(&state_.calendars(), &PersonalCalendars::statusChanged, this, &CalendarConnectButton::refresh);
    connect(&state_, &AppState::languageChanged, this, &CalendarConnectButton::refresh);
    // The signals report only later changes, so the first caption and font are set here.
    refresh();
}

void CalendarConnectButton::refresh()
{
    const bool fa = state_.fa();
    tirakFont(this, TextStyle::callout, fa);
    if (refused(state_.calendars().status()))
        setText(QString::fromUtf8(fa ? "تنظیمات حریم خصوصی تقویم" : "Calendar privacy settings"));
    else
        setText(QString::fromUtf8(fa ? "اتصال به تقویم\u200cها" : "Connect Calendars"));
}

void CalendarConnectButton::activate()
{
    // Access is the user's own choice of calendar folders here; asking again
    // re-reads them, whatever was refused before.
    state_.calendars().connectCalendars();
}

} // namespace tirak
