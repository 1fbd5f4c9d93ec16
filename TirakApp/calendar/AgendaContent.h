#pragma once

// The agenda of one day on the calendar page: its heading, the public
// holidays, the other occasions, the personal events with their times, the
// tasks due that day with a done toggle, the day's prices and, while calendar
// access is not full, the button that connects the calendars. Rebuilt
// whenever the state it shows changes; it reads events only from the
// personal calendars' prebuilt index.

#include "TirakCore/calendar/CivilDay.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tirak {

class AppState;
class DayPricesSlot;
struct BoardTask;

class AgendaContent : public QWidget {
    Q_OBJECT
public:
    AgendaContent(AppState& state, const CivilDay& day, QWidget* parent = nullptr);

    const CivilDay& day() const { return day_; }
    void setDay(const CivilDay& day);
    // Rebuilds the rows from the state.
    void rebuild();

    // The done toggle of a task shown here.
    void toggle(const BoardTask& task);

private:
    AppState& state_;
    CivilDay day_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    DayPricesSlot* prices_;
    QWidget* connect_ = nullptr;
};

} // namespace tirak
