#include "TirakApp/calendar/CalendarPage.h"

#include "TirakApp/calendar/AgendaContent.h"
#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/CalendarBounds.h"
#include "TirakApp/calendar/CalendarButtons.h"
#include "TirakApp/calendar/CalendarColors.h"
#include "TirakApp/calendar/CalendarPageLayout.h"
#include "TirakApp/calendar/DayMarks.h"
#include "TirakApp/calendar/DaySelectionPrompt.h"
#include "TirakApp/calendar/MonthGridView.h"
#include "TirakApp/calendar/MonthJumpView.h"
#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/Digits.h"
#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tirak {
namespace {

QString text(bool persian, const char* fa, const char* en) { return QString::fromUtf8(persian ? fa : en); }

// One legend item: a 5-point dot and its caption, read as the caption.
class LegendItem : public QWidget {
public:
    LegendItem(const QColor& color, const QString& caption, bool persian, QWidget* parent)
        : QWidget(parent)
        , color_(color)
        , caption_(caption)
        , font_(TirakFonts::font(TextStyle::caption, persian))
    {
        setAccessibleName(caption);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font_);
        return {5 + 5 + metrics.horizontalAdvance(caption_) + 1, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool rtl = isRightToLeft();
        const qreal dotX = rtl ? width() - 5 : 0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(dotX, (height() - 5) / 2.0, 5, 5));
        painter.setFont(font_);
        painter.setPen(TirakColors::muted(AppColorScheme::isDark()));
        const QRect textBox = rtl ? QRect(0, 0, width() - 10, height()) : QRect(10, 0, width() - 10, height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeading, caption_);
    }

private:
    QColor color_;
    QString caption_;
    QFont font_;
};

QScrollArea* scroller(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    area->setWidget(content);
    // The scenery shows through; setWidget() turns the content's fill on.
    content->setAutoFillBackground(false);
    return area;
}

} // namespace

CalendarPage::CalendarPage(AppState& state, BannerFactory banner, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , bannerFactory_(std::move(banner))
    , title_(new MonthTitleButton({28, 600, 24, 400, 0.9, 10, false, 7, 0.8, true}, this))
    , previous_(new MonthArrowButton(true, {25, 28}, 12, true, this))
    , next_(new MonthArrowButton(false, {25, 28}, 12, true, this))
    , today_(new QPushButton(this))
    , page_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("calendar.page"));
    if (!bannerFactory_)
        bannerFactory_ = [](bool persian, QWidget* parent) -> QWidget* {
            return new AppCampaignBanner(BannerPlacement::calendar, persian, parent);
        };
    page_->setContentsMargins(24, 21, 24, 16);
    page_->setSpacing(23);
    // The arrangement follows the width, so the wide one's minimum must not
    // keep the page from narrowing into the other.
    page_->setSizeConstraint(QLayout::SetNoConstraint);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(12);
    controls->addWidget(title_, 0);
    controls->addStretch(1);
    auto* navigation = new QHBoxLayout;
    navigation->setSpacing(7);
    navigation->addWidget(previous_);
    navigation->addWidget(today_);
    navigation->addWidget(next_);
    controls->addLayout(navigation);
    page_->addLayout(controls);

    title_->setObjectName(QStringLiteral("calendar.title"));
    previous_->setObjectName(QStringLiteral("calendar.previousMonth"));
    next_->setObjectName(QStringLiteral("calendar.nextMonth"));
    today_->setObjectName(QStringLiteral("calendar.today"));

    connect(title_, &QAbstractButton::clicked, this, &CalendarPage::toggleMonthJump);
    connect(previous_, &QAbstractButton::clicked, this, [this] { stepMonth(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { stepMonth(1); });
    connect(today_, &QPushButton::clicked, this, &CalendarPage::showToday);

    const auto again = [this] { refresh(); };
    connect(&state_, &AppState::calendarNavigationChanged, this, again);
    connect(&state_, &AppState::todayChanged, this, again);
    connect(&state_, &AppState::tasksChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::dayIndexChanged, this, again);
    connect(&state_, &AppState::languageChanged, this, [this] {
        buildBody(wide_);
        refresh();
    });
    buildBody(CalendarPageLayout::wide(width()));
    refresh();
}

bool CalendarPage::showsYearsNote() const { return yearsNote_ && !yearsNote_->isHidden(); }

void CalendarPage::stepMonth(int months)
{
    if (const auto next = CalendarBounds::steppingMonth(state_.calendarNavigation(), months))
        state_.setCalendarNavigation(*next);
}

void CalendarPage::showToday()
{
    if (const auto next = CalendarBounds::selecting(state_.calendarNavigation(), state_.today()))
        state_.setCalendarNavigation(*next);
}

void CalendarPage::toggleMonthJump()
{
    if (!jump_) {
        jump_ = new MonthJumpPopup(this);
        connect(jump_->view(), &MonthJumpView::jumped, this,
                [this](const CalendarNavigation& navigation) { state_.setCalendarNavigation(navigation); });
    }
    if (jump_->isVisible()) {
        jump_->hide();
        return;
    }
    jump_->popUp(title_, state_.calendarNavigation(), state_.fa());
}

QSize CalendarPage::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    if (wide_)
        hint.setWidth(std::min(hint.width(), static_cast<int>(CalendarPageLayout::wideFrom) - 1));
    return hint;
}

void CalendarPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = CalendarPageLayout::wide(event->size().width());
    if (wide != wide_ || !built_) {
        buildBody(wide);
        refresh();
    }
    updateWeekHeight();
}

void CalendarPage::buildBody(bool wide)
{
    const bool fa = state_.fa();
    const bool dark = AppColorScheme::isDark();
    wide_ = wide;
    built_ = true;
    if (body_) {
        page_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    agenda_ = nullptr;
    prompt_ = nullptr;
    body_ = new QWidget(this);
    page_->addWidget(body_, 1);

    // Month card: grid, legend and the years note.
    monthCard_ = new ScenicGlass(8, 16);
    auto* monthContent = new QWidget;
    auto* monthColumn = new QVBoxLayout(monthContent);
    monthColumn->setContentsMargins(0, 0, 0, 0);
    monthColumn->setSpacing(13);
    grid_ = new MonthGridView(monthContent);
    grid_->setPersian(fa);
    monthColumn->addWidget(grid_);
    legend_ = new QWidget(monthContent);
    auto* legendRow = new QHBoxLayout(legend_);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(13);
    legendRow->addWidget(new LegendItem(TirakColors::holiday(dark), text(fa, "تعطیل رسمی", "Holiday"), fa, legend_));
    legendRow->addWidget(new LegendItem(TirakColors::jade(dark), text(fa, "مناسبت", "Occasion"), fa, legend_));
    legendRow->addWidget(new LegendItem(indigo(dark), text(fa, "شخصی", "Personal"), fa, legend_));
    legendRow->addStretch(1);
    monthColumn->addWidget(legend_);
    yearsNote_ = new QLabel(monthContent);
    yearsNote_->setTextFormat(Qt::PlainText);
    yearsNote_->setWordWrap(true);
    yearsNote_->setFont(TirakFonts::font(TextStyle::caption, fa));
    yearsNote_->setText(text(fa, "تعطیلات ایران و مناسبت\u200cهای برگزیده برای سال\u200cهای ۱۴۰۵ و ۱۴۰۶ در دسترس\u200cاند.",
                             "Iranian holidays and selected occasions are available for 1405 and 1406."));
    QPalette notePalette = yearsNote_->palette();
    notePalette.setColor(QPalette::WindowText, TirakColors::muted(dark));
    yearsNote_->setPalette(notePalette);
    monthColumn->addWidget(yearsNote_);
    monthCard_->setContent(monthContent);

    connect(grid_, &DayGridWidget::dayActivated, this, [this](const CivilDay& day) {
        if (const auto next = CalendarBounds::selecting(state_.calendarNavigation(), day))
            state_.setCalendarNavigation(*next);
        grid_->setFocus(Qt::MouseFocusReason);
    });
    connect(grid_, &DayGridWidget::stepRequested, this, [this](int days) {
        if (const auto next = CalendarBounds::moving(state_.calendarNavigation(), days))
            state_.setCalendarNavigation(*next);
    });

    banner_ = bannerFactory_(fa, nullptr);
    banner_->setObjectName(QStringLiteral("calendar.banner"));

    agendaCard_ = new ScenicGlass(0, 16);
    auto* agendaContent = new QWidget;
    agendaHolder_ = new QVBoxLayout(agendaContent);
    agendaHolder_->setContentsMargins(10, 10, 10, 10);
    agendaCard_->setContent(agendaContent);

    if (wide) {
        auto* row = new QHBoxLayout(body_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(17);
        row->addWidget(monthCard_, 1, Qt::AlignTop);
        row->addWidget(new Rule(Qt::Vertical, body_));
        auto* side = new QWidget;
        auto* sideColumn = new QVBoxLayout(side);
        sideColumn->setContentsMargins(0, 0, 0, 0);
        sideColumn->setSpacing(12);
        sideColumn->addWidget(banner_);
        sideColumn->addWidget(agendaCard_);
        sideColumn->addStretch(1);
        sideColumn_ = scroller(side, body_);
        sideColumn_->setFixedWidth(qRound(CalendarPageLayout::sideColumnWidth(width())));
        row->addWidget(sideColumn_);
    } else {
        auto* stack = new QWidget;
        auto* column = new QVBoxLayout(stack);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(24);
        column->addWidget(monthCard_);
        column->addWidget(banner_);
        column->addWidget(agendaCard_);
        column->addStretch(1);
        auto* area = scroller(stack, body_);
        auto* only = new QVBoxLayout(body_);
        only->setContentsMargins(0, 0, 0, 0);
        only->addWidget(area);
        sideColumn_ = nullptr;
    }
    body_->show();
    updateWeekHeight();
}

void CalendarPage::updateWeekHeight()
{
    if (!grid_)
        return;
    const int weeks = state_.calendarNavigation().visibleMonth.monthWeekCount();
    grid_->setWeekHeight(wide_ ? CalendarPageLayout::weekHeight(height(), weeks) : CalendarPageLayout::narrowWeekHeight);
    if (sideColumn_)
        sideColumn_->setFixedWidth(qRound(CalendarPageLayout::sideColumnWidth(width())));
}

void CalendarPage::refresh()
{
    const bool fa = state_.fa();
    const CalendarNavigation& navigation = state_.calendarNavigation();
    const CivilDay& month = navigation.visibleMonth;

    title_->setTitle(QString::fromStdString(month.monthName(fa)), digits(month.year(), fa), fa);
    title_->setToolTip(text(fa, "انتخاب ماه و سال", "Choose month and year"));
    title_->setAccessibleDescription(title_->toolTip());
    previous_->setToolTip(text(fa, "ماه قبل", "Previous month"));
    previous_->setAccessibleName(previous_->toolTip());
    next_->setToolTip(text(fa, "ماه بعد", "Next month"));
    next_->setAccessibleName(next_->toolTip());
    previous_->setEnabled(month > CalendarBounds::firstMonth());
    next_->setEnabled(month < CalendarBounds::lastMonth());
    today_->setText(text(fa, "امروز", "Today"));
    today_->setFont(TirakFonts::font(TirakFonts::pixelSize(TextStyle::callout), QFont::Medium, fa));

    const auto& index = state_.calendars().dayIndex();
    grid_->setPersian(fa);
    grid_->setCells(DayMarksModel::month(navigation, state_.today(), DayMarksModel::dueDays(state_.tasks()),
                                         index ? &*index : nullptr, CalendarOccasions::shared()));
    yearsNote_->setVisible(!CalendarOccasions::verifiedIranianYears.contains(month.year()));
    updateWeekHeight();
    refreshAgenda();
}

void CalendarPage::refreshAgenda()
{
    const auto selection = state_.calendarNavigation().visibleSelection();
    if (selection && agenda_) {
        agenda_->setDay(*selection);
        return;
    }
    if (!selection && prompt_)
        return;
    while (QLayoutItem* item = agendaHolder_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    agenda_ = nullptr;
    prompt_ = nullptr;
    if (selection) {
        agenda_ = new AgendaContent(state_, *selection);
        agendaHolder_->addWidget(agenda_);
    } else {
        prompt_ = new DaySelectionPrompt(state_.fa());
        agendaHolder_->addWidget(prompt_);
    }
}

} // namespace tirak
