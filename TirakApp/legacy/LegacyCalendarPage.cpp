/*
 * Shows a month as a grid of day buttons, with the selected day's occasions, events and prices
 * below. A click does not redraw anything itself: it stores a changed copy of CalendarNavigation
 * in AppState, whose signal runs refresh, and refresh fills the title, the grid and the block.
 * LegacyEvents listens to PersonalCalendars on its own, so events and access can change without a
 * refresh of the page. Colours take a separate path: refresh leaves an ink role on each button and
 * paintDays turns it into a colour, so a palette change needs no new dates.
 */
#include "TirakApp/legacy/LegacyCalendarPage.h"

#include "TirakApp/calendar/DayPricesSlot.h"
#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/legacy/LegacyWorkspace.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/Digits.h"
#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tirak {

namespace {

QString pick(bool fa, const char* persian, const char* english)
{
    return QString::fromUtf8(fa ? persian : english);
}

// Wraps by default for long event and occasion titles; the month title and the weekday headings
// switch it off again.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Each visibleMonth stored by this page goes through here, because refresh shows the selected
// day's block only when the visible month stands on its first day.
CivilDay firstOfMonth(const CivilDay& day) { return day.monthStart(); }

} // namespace

LegacyEvents::LegacyEvents(PersonalCalendars& calendars, CivilDay day, bool fa, QWidget* parent)
    : QWidget(parent)
    , calendars_(calendars)
    , day_(day)
    , fa_(fa)
    , layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("legacy.calendar.events"));
    layout_->setContentsMargins(0, 0, 0, 0);
    // Access and the day index both decide what is shown, and either can change while the day
    // stays the same.
    connect(&calendars_, &PersonalCalendars::statusChanged, this, &LegacyEvents::refresh);
    connect(&calendars_, &PersonalCalendars::dayIndexChanged, this, &LegacyEvents::refresh);
    refresh();
}

void LegacyEvents::setDay(CivilDay day)
{
    // The page also calls this when only the market favourites have changed; the rows are then
    // left alone. New event data arrives through the signals instead.
    if (day == day_) return;
    day_ = day;
    refresh();
}

// The connect button is no QLabel, so without access the list is empty.
QStringList LegacyEvents::shownEvents() const
{
    QStringList titles;
    for (const QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (!label->isHidden()) titles << label->text();
    return titles;
}

// Has three outcomes: the connect button without full access, nothing while there is no day index,
// and otherwise one label per event of the day.
void LegacyEvents::refresh()
{
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The button, if there was one, has just been deleted with the rows, so the pointer must not
    // outlast it.
    connect_ = nullptr;
    if (!calendars_.hasFullAccess()) {
        connect_ = new QPushButton(pick(fa_, "اتصال به تقویم\u200cها", "Connect Calendars"), this);
        connect_->setObjectName(QStringLiteral("legacy.calendar.connect"));
        connect(connect_, &QPushButton::clicked, &calendars_, &PersonalCalendars::connectCalendars);
        layout_->addWidget(connect_, 0, Qt::AlignLeading);
        return;
    }
    // The widget stays empty until dayIndexChanged runs this again.
    if (!calendars_.dayIndex()) return;
    for (const SharedEvent& event : calendars_.events(day_))
        layout_->addWidget(plainLabel(QString::fromStdString(event.title), this));
}

LegacyCalendarPage::LegacyCalendarPage(LegacyWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(workspace)
    , state_(workspace.state())
{
    setObjectName(QStringLiteral("legacy.calendar"));
    const bool fa = state_.fa();
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);

    auto* header = new QHBoxLayout;
    previous_ = new QPushButton(pick(fa, "ماه قبل", "Previous"), this);
    previous_->setObjectName(QStringLiteral("legacy.calendar.previous"));
    title_ = plainLabel(QString(), this);
    title_->setObjectName(QStringLiteral("legacy.calendar.month"));
    title_->setWordWrap(false);
    tirakFont(title_, TextStyle::title2, fa);
    next_ = new QPushButton(pick(fa, "ماه بعد", "Next"), this);
    next_->setObjectName(QStringLiteral("legacy.calendar.next"));
    today_ = new QPushButton(pick(fa, "امروز", "Today"), this);
    today_->setObjectName(QStringLiteral("legacy.calendar.today"));
    header->addWidget(previous_);
    header->addWidget(title_);
    header->addWidget(next_);
    header->addStretch(1);
    header->addWidget(today_);
    page->addLayout(header);

    // Browsing leaves selectedDay alone, so the selected day's block disappears in another month
    // and returns with its own. Today and a click on a day move both.
    const auto browse = [this](int months) {
        CalendarNavigation navigation = state_.calendarNavigation();
        navigation.visibleMonth = firstOfMonth(navigation.visibleMonth.addingMonths(months));
        state_.setCalendarNavigation(navigation);
    };
    connect(previous_, &QPushButton::clicked, this, [browse] { browse(-1); });
    connect(next_, &QPushButton::clicked, this, [browse] { browse(1); });
    connect(today_, &QPushButton::clicked, this, [this] {
        CalendarNavigation navigation = state_.calendarNavigation();
        navigation.selectedDay = state_.today();
        navigation.visibleMonth = firstOfMonth(state_.today());
        state_.setCalendarNavigation(navigation);
    });

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    for (int column = 0; column < 7; ++column) {
        grid->setColumnStretch(column, 1);
        grid->setColumnMinimumWidth(column, 10);
        headings_[column] = plainLabel(QString(), this);
        headings_[column]->setWordWrap(false);
        headings_[column]->setAlignment(Qt::AlignCenter);
        tirakFont(headings_[column], TextStyle::caption, fa);
        grid->addWidget(headings_[column], 0, column);
    }
    for (int index = 0; index < 42; ++index) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("legacy.calendar.day.%1").arg(index));
        // Ignored takes the text's width out of the layout, so the equal stretches give seven
        // equal columns whatever the digits.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setMinimumWidth(10);
        connect(button, &QPushButton::clicked, this, [this, index] {
            // The day is looked up at the click, because refresh replaces gridDays_ for each
            // month. The test covers a grid of fewer than 42 days.
            if (index < int(gridDays_.size())) choose(gridDays_[index]);
        });
        days_[index] = button;
        // Row 0 holds the headings: index 9 lands in row 1 + 9 / 7 = 2, column 9 % 7 = 2.
        grid->addWidget(button, 1 + index / 7, index % 7);
    }
    page->addLayout(grid);

    // A null banner adds nothing to the page.
    if (auto* banner = workspace_.campaignBanner(BannerPlacement::calendar, fa, this)) page->addWidget(banner);

    block_ = new QWidget(this);
    block_->setObjectName(QStringLiteral("legacy.calendar.selectedDay"));
    auto* block = new QVBoxLayout(block_);
    block->setContentsMargins(0, 0, 0, 0);
    dayLabel_ = plainLabel(QString(), block_);
    tirakFont(dayLabel_, TextStyle::headline, fa);
    block->addWidget(dayLabel_);
    occasions_ = new QWidget(block_);
    occasionsLayout_ = new QVBoxLayout(occasions_);
    occasionsLayout_->setContentsMargins(0, 0, 0, 0);
    block->addWidget(occasions_);
    events_ = new LegacyEvents(state_.calendars(), state_.calendarNavigation().selectedDay, fa, block_);
    block->addWidget(events_);
    prices_ = new DayPricesSlot(block_);
    block->addWidget(prices_);
    page->addWidget(block_);
    page->addStretch(1);

    connect(&state_, &AppState::calendarNavigationChanged, this, &LegacyCalendarPage::refresh);
    // The prices under the selected day are listed from the favourites, so a change there needs a
    // refresh too.
    connect(&state_, &AppState::marketFavoritesChanged, this, &LegacyCalendarPage::refresh);
    AppColorScheme::followPalette(this, [this](bool dark) { paintDays(dark); });
    refresh();
}

QStringList LegacyCalendarPage::occasionTexts() const
{
    QStringList texts;
    for (const QLabel* label : occasions_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        texts << label->text();
    return texts;
}

// The selected day wins even when it belongs to a neighbouring month. Comparing month numbers is
// enough, since 42 days cannot reach the same month of another year.
LegacyCalendarPage::DayInk LegacyCalendarPage::inkOf(const CivilDay& day, const CivilDay& selected,
                                                     const CivilDay& shownMonth)
{
    if (day == selected) return DayInk::accent;
    return day.month() == shownMonth.month() ? DayInk::primary : DayInk::secondary;
}

void LegacyCalendarPage::paintDays(bool dark)
{
    for (QPushButton* button : days_) {
        // A button has no ink until refresh has set one; the missing property would otherwise be
        // read as DayInk(0).
        if (!button->property("ink").isValid()) continue;
        QColor ink;
        switch (DayInk(button->property("ink").toInt())) {
        case DayInk::accent: ink = TirakColors::jade(dark); break;
        case DayInk::primary: ink = TirakColors::ink(dark); break;
        case DayInk::secondary: ink = TirakColors::muted(dark); break;
        }
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, ink);
        button->setPalette(palette);
    }
}

// `day` may refer to an element of gridDays_, which refresh replaces once the navigation is
// stored, so it must not be read after setCalendarNavigation.
void LegacyCalendarPage::choose(const CivilDay& day)
{
    CalendarNavigation navigation = state_.calendarNavigation();
    navigation.selectedDay = day;
    navigation.visibleMonth = firstOfMonth(day);
    state_.setCalendarNavigation(navigation);
}

void LegacyCalendarPage::refresh()
{
    const bool fa = state_.fa();
    const CalendarNavigation& navigation = state_.calendarNavigation();
    const CivilDay month = navigation.visibleMonth;
    title_->setText(QString::fromStdString(month.monthName(fa)) + QLatin1Char(' ') + digits(month.year(), fa));

    const std::vector<CivilDay> grid = month.monthGrid();
    gridDays_ = grid;
    for (int index = 0; index < 42 && index < int(grid.size()); ++index) {
        // The first seven days name the columns, so the headings follow whatever weekday monthGrid
        // starts with.
        if (index < 7) headings_[index]->setText(QString::fromStdString(grid[index].weekdayName(fa)));
        QPushButton* button = days_[index];
        button->setText(digits(grid[index].day(), fa));
        button->setProperty("ink", int(inkOf(grid[index], navigation.selectedDay, month)));
    }
    // Comes after the loop, when each button already carries its new ink.
    paintDays(AppColorScheme::isDark());

    const CivilDay selected = navigation.selectedDay;
    // Year and month must both match: the same month a year later does not show the block.
    const bool shown = selected.year() == month.year() && selected.month() == month.month() && month.day() == 1;
    block_->setVisible(shown);
    // A hidden block keeps its old contents; the refresh that shows it again brings them up to
    // date.
    if (!shown) return;
    dayLabel_->setText(QString::fromStdString(selected.agendaDateLabel(fa)));
    while (QLayoutItem* item = occasionsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Occasion& occasion : CalendarOccasions::shared().on(selected)) {
        // In English an occasion without an English title falls back to the Persian one rather
        // than being dropped.
        const std::string& text = fa || !occasion.englishTitle ? occasion.persianTitle : *occasion.englishTitle;
        occasionsLayout_->addWidget(plainLabel(QString::fromStdString(text), occasions_));
    }
    events_->setDay(selected);
    prices_->showPrices(selected, fa, state_.marketFavorites().items);
}

} // namespace tirak
