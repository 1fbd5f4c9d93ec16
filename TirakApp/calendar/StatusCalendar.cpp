#include "TirakApp/calendar/StatusCalendar.h"

#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/CalendarBounds.h"
#include "TirakApp/calendar/CalendarButtons.h"
#include "TirakApp/calendar/DayMarks.h"
#include "TirakApp/calendar/DaySelectionPrompt.h"
#include "TirakApp/calendar/MonthJumpView.h"
#include "TirakApp/calendar/PanelDayGrid.h"
#include "TirakApp/calendar/StatusAgenda.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/Digits.h"
#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tirak {
namespace {

QString text(bool persian, const char* fa, const char* en) { return QString::fromUtf8(persian ? fa : en); }

} // namespace

StatusCalendar::StatusCalendar(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , title_(new MonthTitleButton({}, this))
    , previous_(new MonthArrowButton(true, {24, 27}, 10, false, this))
    , next_(new MonthArrowButton(false, {24, 27}, 10, false, this))
    , today_(new QPushButton(this))
    , grid_(new PanelDayGrid(this))
{
    setObjectName(QStringLiteral("panel.calendar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 1, 18, 7);
    header->setSpacing(8);
    header->addWidget(title_, 0);
    header->addStretch(1);
    auto* navigation = new QHBoxLayout;
    navigation->setSpacing(4);
    navigation->addWidget(previous_);
    navigation->addWidget(today_);
    navigation->addWidget(next_);
    header->addLayout(navigation);
    column->addLayout(header);

    auto* gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(13, 0, 13, 0);
    gridRow->addWidget(grid_);
    column->addLayout(gridRow);

    auto* divider = new Rule(Qt::Horizontal, this);
    auto* dividerRow = new QHBoxLayout;
    dividerRow->setContentsMargins(16, 9, 16, 9);
    dividerRow->addWidget(divider);
    column->addLayout(dividerRow);

    agendaArea_ = new QVBoxLayout;
    agendaArea_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(agendaArea_, 1);

    title_->setObjectName(QStringLiteral("panel.calendar.title"));
    previous_->setObjectName(QStringLiteral("panel.calendar.previous"));
    next_->setObjectName(QStringLiteral("panel.calendar.next"));
    today_->setObjectName(QStringLiteral("panel.calendar.today"));

    connect(title_, &QAbstractButton::clicked, this, &StatusCalendar::openMonthJump);
    connect(previous_, &QAbstractButton::clicked, this, [this] { stepMonth(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { stepMonth(1); });
    connect(today_, &QPushButton::clicked, this, &StatusCalendar::showToday);
    connect(grid_, &DayGridWidget::dayActivated, this, [this](const CivilDay& day) {
        if (const auto next = CalendarBounds::selecting(state_.calendarNavigation(), day))
            state_.setCalendarNavigation(*next);
        grid_->setFocus(Qt::MouseFocusReason);
    });
    connect(grid_, &DayGridWidget::stepRequested, this, [this](int days) {
        if (const auto next = CalendarBounds::moving(state_.calendarNavigation(), days))
            state_.setCalendarNavigation(*next);
    });

    const auto again = [this] { refresh(); };
    connect(&state_, &AppState::calendarNavigationChanged, this, again);
    connect(&state_, &AppState::todayChanged, this, again);
    connect(&state_, &AppState::tasksChanged, this, again);
    connect(&state_, &AppState::languageChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::dayIndexChanged, this, again);
    refresh();
}

bool StatusCalendar::showsPrompt() const { return prompt_ != nullptr; }

void StatusCalendar::stepMonth(int months)
{
    if (const auto next = CalendarBounds::steppingMonth(state_.calendarNavigation(), months))
        state_.setCalendarNavigation(*next);
}

void StatusCalendar::showToday()
{
    // The panel works today out afresh rather than waiting for the day timer.
    state_.checkDay();
    if (const auto next = CalendarBounds::selecting(state_.calendarNavigation(), state_.today()))
        state_.setCalendarNavigation(*next);
}

void StatusCalendar::openMonthJump()
{
    if (!jump_) {
        jump_ = new MonthJumpPopup(this);
        connect(jump_->view(), &MonthJumpView::jumped, this,
                [this](const CalendarNavigation& navigation) { state_.setCalendarNavigation(navigation); });
    }
    jump_->popUp(title_, state_.calendarNavigation(), state_.fa());
}

void StatusCalendar::refresh()
{
    const bool fa = state_.fa();
    const CalendarNavigation& navigation = state_.calendarNavigation();
    const CivilDay& month = navigation.visibleMonth;

    title_->setTitle(QString::fromStdString(month.monthName(fa)), digits(month.year(), fa), fa);
    title_->setToolTip(text(fa, "انتخاب ماه و سال", "Choose month and year"));
    for (auto* arrow : {previous_, next_}) {
        const QString label = arrow == previous_ ? text(fa, "ماه قبل", "Previous month") : text(fa, "ماه بعد", "Next month");
        arrow->setToolTip(label);
        arrow->setAccessibleName(label);
    }
    previous_->setEnabled(month > CalendarBounds::firstMonth());
    next_->setEnabled(month < CalendarBounds::lastMonth());
    today_->setText(text(fa, "امروز", "Today"));
    today_->setFont(TirakFonts::font(11, QFont::Medium, fa));

    const auto& index = state_.calendars().dayIndex();
    grid_->setPersian(fa);
    grid_->setCells(DayMarksModel::month(navigation, state_.today(), DayMarksModel::dueDays(state_.tasks()),
                                         index ? &*index : nullptr, CalendarOccasions::shared()));

    const auto selection = navigation.visibleSelection();
    if (selection) {
        if (agenda_) {
            agenda_->setDay(*selection);
            return;
        }
        clearAgendaArea();
        agenda_ = new StatusAgenda(state_, *selection, this);
        agendaArea_->addWidget(agenda_);
        agendaArea_->addStretch(1);
    } else if (!prompt_ || promptPersian_ != fa) {
        clearAgendaArea();
        prompt_ = new DaySelectionPrompt(fa, this);
        prompt_->setContentsMargins(18, 0, 18, 0);
        promptPersian_ = fa;
        agendaArea_->addWidget(prompt_, 1);
    }
}

void StatusCalendar::clearAgendaArea()
{
    while (QLayoutItem* item = agendaArea_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    agenda_ = nullptr;
    prompt_ = nullptr;
}

} // namespace tirak
