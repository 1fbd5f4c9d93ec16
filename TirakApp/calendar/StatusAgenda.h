#pragma once

// The panel's agenda of the selected day: one dense line per holiday,
// occasion, event and due task, then the day's prices. The panel has no
// alert, so a done toggle that fails shows its message here, under the rows.

#include "TirakApp/calendar/AgendaView.h"

namespace tirak {

class StatusAgenda : public AgendaView {
    Q_OBJECT
public:
    StatusAgenda(AppState& state, const CivilDay& day, QWidget* parent = nullptr);

    void toggle(const BoardTask& task) override;

    // The message of the last failed toggle; empty when none.
    QString failure() const { return failure_; }

    // Lines an event's title may take before it is cut.
    static constexpr int eventTitleLines = 2;

protected:
    void fill(QVBoxLayout* parts, QWidget* body, const DayAgenda& agenda, bool persian, bool dark) override;
    void dayChanged() override { failure_.clear(); }

private:
    QString failure_;
};

} // namespace tirak
