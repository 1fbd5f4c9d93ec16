#pragma once

// The panel's agenda of the selected day: one dense line per holiday,
// occasion, event and due task, then the day's prices. The panel has no
// alert, so a done toggle that fails shows its message here, under the rows.

#include "TirakCore/calendar/CivilDay.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tirak {

class AppState;
class DayPricesSlot;
struct BoardTask;

class StatusAgenda : public QWidget {
    Q_OBJECT
public:
    StatusAgenda(AppState& state, const CivilDay& day, QWidget* parent = nullptr);

    const CivilDay& day() const { return day_; }
    void setDay(const CivilDay& day);
    void rebuild();
    void toggle(const BoardTask& task);

    // The message of the last failed toggle; empty when none.
    QString failure() const { return failure_; }

private:
    AppState& state_;
    CivilDay day_;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
    DayPricesSlot* prices_;
    QString failure_;
};

} // namespace tirak
