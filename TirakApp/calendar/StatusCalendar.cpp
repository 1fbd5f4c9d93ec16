/*
 * Stacks the month controls, the day grid and the agenda slot, and keeps them in step with
 * AppState. Changes of navigation, today, tasks, language or the personal event index all lead to
 * refresh(), which updates the controls and has the slot show the visible selection. The selection
 * is read from the state each time and not stored here.
 */
#include "TirakApp/calendar/StatusCalendar.h"

#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/AgendaView.h"
#include "TirakApp/calendar/PanelDayGrid.h"
#include "TirakApp/calendar/StatusAgenda.h"
#include "TirakApp/state/AppState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tirak {

// The state is held by reference, so it must outlive this widget.
StatusCalendar::StatusCalendar(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , controls_(new MonthControls(state, {.title = {}, .arrowFrame = {24, 27}, .arrowSymbol = 10, .scenic = false,
                                          .todaySize = 11, .navigationSpacing = 4, .togglesJump = false,
                                          .checksDay = true, .describesTitle = false},
                                  {"panel.calendar.title", "panel.calendar.previous", "panel.calendar.next",
                                   "panel.calendar.today"},
                                  this))
    , grid_(new PanelDayGrid(this))
{
    // The controls are constructed before the grid, following the member order, so the two can be
    // linked only here.
    controls_->follow(grid_);
    setObjectName(QStringLiteral("panel.calendar"));
    auto* column = new QVBoxLayout(this);
    // The day prices end above the card's edge, not on it.
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    column->addLayout(controls_->makeRow({18, 1, 18, 7}, 8));

    auto* gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(13, 0, 13, 0);
    gridRow->addWidget(grid_);
    column->addLayout(gridRow);

    auto* divider = new Rule(Qt::Horizontal, this);
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(16, 9, 16, 9);
    dividerRow->addWidget(divider);
    column->addLayout(dividerRow);

    auto* agendaArea = new QVBoxLayout;
    agendaArea->setContentsMargins(0, 0, 0, 0);
    column->addLayout(agendaArea, 1);
    // This factory makes only StatusAgenda objects, and the unchecked cast in agenda() relies on
    // that.
    agenda_ = std::make_unique<AgendaSlot>(
        agendaArea, [this](const CivilDay& day, QWidget* parent) { return new StatusAgenda(state_, day, parent); },
        QMargins(18, 0, 18, 0), true, this);

    // The lambda takes no arguments, and Qt lets a slot ignore those of its signal, so it fits all
    // five connections.
    const auto again = [this] { refresh(); };
    connect(&state_, &AppState::calendarNavigationChanged, this, again);
    connect(&state_, &AppState::todayChanged, this, again);
    connect(&state_, &AppState::tasksChanged, this, again);
    connect(&state_, &AppState::languageChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::dayIndexChanged, this, again);
    // The signals report later changes only; this call fills the widget for the first time.
    refresh();
}

// Defined here because destroying the unique_ptr needs the complete AgendaSlot, which the header
// only declares.
StatusCalendar::~StatusCalendar() = default;

StatusAgenda* StatusCalendar::agenda() const { return static_cast<StatusAgenda*>(agenda_->agenda()); }

bool StatusCalendar::showsPrompt() const { return agenda_->showsPrompt(); }

void StatusCalendar::refresh()
{
    controls_->refresh();
    agenda_->show(state_.calendarNavigation().visibleSelection(), state_.fa());
}

} // namespace tirak
