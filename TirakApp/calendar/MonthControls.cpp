/*
 * Turns clicks on the title, arrows and Today, and the signals of a followed grid, into changes of
 * the navigation held by AppState. CalendarBounds works out each day or month move and may return
 * nothing, in which case the state stays as it was. The handlers do not call refresh() themselves;
 * it reads the state back and fills the row and, once follow() has been called, the grid. The
 * month jump hands over a finished navigation, which is stored as it comes.
 */
#include "TirakApp/calendar/MonthControls.h"

#include "TirakApp/calendar/CalendarBounds.h"
#include "TirakApp/calendar/DayGridWidget.h"
#include "TirakApp/calendar/DayMarks.h"
#include "TirakApp/calendar/MonthJumpView.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/Digits.h"
#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tirak {
namespace {

QString text(bool persian, const char* fa, const char* en) { return QString::fromUtf8(persian ? fa : en); }

} // namespace

// The buttons are children of the owner, as is this object, so the owner deletes them all;
// makeRow() only arranges them.
MonthControls::MonthControls(AppState& state, const Look& look, const Names& names, QWidget* owner)
    : QObject(owner)
    , state_(state)
    , look_(look)
    , owner_(owner)
    , title_(new MonthTitleButton(look.title, owner))
    , previous_(new MonthArrowButton(true, look.arrowFrame, look.arrowSymbol, look.scenic, owner))
    , next_(new MonthArrowButton(false, look.arrowFrame, look.arrowSymbol, look.scenic, owner))
    , today_(new QPushButton(owner))
{
    title_->setObjectName(QString::fromUtf8(names.title));
    previous_->setObjectName(QString::fromUtf8(names.previous));
    next_->setObjectName(QString::fromUtf8(names.next));
    today_->setObjectName(QString::fromUtf8(names.today));

    connect(title_, &QAbstractButton::clicked, this, &MonthControls::openMonthJump);
    connect(previous_, &QAbstractButton::clicked, this, [this] { stepMonth(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { stepMonth(1); });
    connect(today_, &QPushButton::clicked, this, &MonthControls::showToday);
}

// Builds a new layout on each call, without a parent: the caller has to install it. The buttons
// themselves are shared between calls.
QHBoxLayout* MonthControls::makeRow(const QMargins& margins, int spacing) const
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margins);
    row->setSpacing(spacing);
    row->addWidget(title_, 0);
    row->addStretch(1);
    auto* navigation = new QHBoxLayout;
    navigation->setSpacing(look_.navigationSpacing);
    navigation->addWidget(previous_);
    navigation->addWidget(today_);
    navigation->addWidget(next_);
    row->addLayout(navigation);
    return row;
}

void MonthControls::follow(DayGridWidget* grid)
{
    grid_ = grid;
    // The grid is captured as a pointer, which holds because the connection ends when the grid is
    // destroyed.
    connect(grid, &DayGridWidget::dayActivated, this, [this, grid](const CivilDay& day) {
        if (const auto next = CalendarBounds::selecting(state_.calendarNavigation(), day))
            state_.setCalendarNavigation(*next);
        // Runs even when the day could not be selected, so a click leaves the keyboard with the
        // grid either way.
        grid->setFocus(Qt::MouseFocusReason);
    });
    connect(grid, &DayGridWidget::stepRequested, this, [this](int days) {
        if (const auto next = CalendarBounds::moving(state_.calendarNavigation(), days))
            state_.setCalendarNavigation(*next);
    });
}

void MonthControls::stepMonth(int months)
{
    if (const auto next = CalendarBounds::steppingMonth(state_.calendarNavigation(), months))
        state_.setCalendarNavigation(*next);
}

void MonthControls::showToday()
{
    // Has to come before today() is read below, or the selection could land on the date from
    // before the check.
    if (look_.checksDay)
        state_.checkDay();
    if (const auto next = CalendarBounds::selecting(state_.calendarNavigation(), state_.today()))
        state_.setCalendarNavigation(*next);
}

void MonthControls::openMonthJump()
{
    // The popup is made on the first opening and kept, so monthJump() is null until then and
    // jumped is connected only once.
    if (!jump_) {
        jump_ = new MonthJumpPopup(owner_);
        connect(jump_->view(), &MonthJumpView::jumped, this,
                [this](const CalendarNavigation& navigation) { state_.setCalendarNavigation(navigation); });
    }
    if (look_.togglesJump && jump_->isVisible()) {
        jump_->hide();
        return;
    }
    // The title is the anchor; navigation and language are passed at each opening because the
    // popup outlives changes to both.
    jump_->popUp(title_, state_.calendarNavigation(), state_.fa());
}

void MonthControls::refresh()
{
    const bool fa = state_.fa();
    const CalendarNavigation& navigation = state_.calendarNavigation();
    const CivilDay& month = navigation.visibleMonth;

    title_->setTitle(QString::fromStdString(month.monthName(fa)), digits(month.year(), fa), fa);
    title_->setToolTip(text(fa, "انتخاب ماه و سال", "Choose month and year"));
    if (look_.describesTitle)
        title_->setAccessibleDescription(title_->toolTip());
    for (auto* arrow : {previous_, next_}) {
        const QString label = arrow == previous_ ? text(fa, "ماه قبل", "Previous month") : text(fa, "ماه بعد", "Next month");
        arrow->setToolTip(label);
        arrow->setAccessibleName(label);
    }
    // Strict comparisons: on the first month itself the previous arrow is off, and on the last
    // month the next one is.
    previous_->setEnabled(month > CalendarBounds::firstMonth());
    next_->setEnabled(month < CalendarBounds::lastMonth());
    today_->setText(text(fa, "امروز", "Today"));
    today_->setFont(TirakFonts::font(look_.todaySize, QFont::Medium, fa));

    // Without a grid to follow, the row alone is brought up to date.
    if (!grid_)
        return;
    // The index is optional. month() gets a pointer into the state's own copy, or null, and
    // returns plain marks that do not refer to it.
    const auto& index = state_.calendars().dayIndex();
    grid_->setPersian(fa);
    grid_->setCells(DayMarksModel::month(navigation, state_.today(), DayMarksModel::dueDays(state_.tasks()),
                                         index ? &*index : nullptr, CalendarOccasions::shared()));
}

} // namespace tirak
