#pragma once

// The agenda of one day on the calendar page: its heading, the public
// holidays, the other occasions, the personal events with their times, the
// tasks due that day with a done toggle, the day's prices and, while calendar
// access is not full, the button that connects the calendars. Rebuilt
// whenever the state it shows changes; it reads events only from the
// personal calendars' prebuilt index.

#include "TirakApp/calendar/AgendaView.h"

namespace tirak {

class AgendaContent : public AgendaView {
    Q_OBJECT
public:
    AgendaContent(AppState& state, const CivilDay& day, QWidget* parent = nullptr);

protected:
    void fill(QVBoxLayout* parts, QWidget* body, const DayAgenda& agenda, bool persian, bool dark) override;
    void rebuilt() override;

private:
    QWidget* connect_ = nullptr;
};

} // namespace tirak
