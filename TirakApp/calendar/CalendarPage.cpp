/*
 * Holds a title row that lasts as long as the page and a body that is replaced when the width
 * crosses the wide threshold or the language changes. Signals from the state and its calendars
 * lead to refresh, which rereads the navigation and updates the controls, the years note, the row
 * height and the agenda. buildBody only makes and arranges the widgets, so each call is followed
 * by refresh.
 */
#include "TirakApp/calendar/CalendarPage.h"

#include "TirakApp/calendar/AgendaContent.h"
#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/AgendaView.h"
#include "TirakApp/calendar/CalendarColors.h"
#include "TirakApp/calendar/CalendarPageLayout.h"
#include "TirakApp/calendar/MonthGridView.h"
#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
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
        // Dot, gap, text and 1 to spare: a caption 40 wide gives 51. paintEvent takes 10 off again
        // for the dot and the gap, so the two must change together.
        return {5 + 5 + metrics.horizontalAdvance(caption_) + 1, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool rtl = isRightToLeft();
        // The dot sits at the leading edge, which is the right one under right to left.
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

// Wraps the content in a vertical scroller and hands it over: setWidget() makes the area its
// owner. The content is stretched to the viewport, and there is no horizontal bar to reach
// anything wider.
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
    , controls_(new MonthControls(state,
                                  {.title = {28, 600, 24, 400, 0.9, 10, false, 7, 0.8, true}, .arrowFrame = {25, 28},
                                   .arrowSymbol = 12, .scenic = true,
                                   .todaySize = TirakFonts::pixelSize(TextStyle::callout), .navigationSpacing = 7,
                                   .togglesJump = true, .checksDay = false, .describesTitle = true},
                                  {"calendar.title", "calendar.previousMonth", "calendar.nextMonth", "calendar.today"},
                                  this))
    , page_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("calendar.page"));
    // Filled in before buildBody runs, which calls the factory without testing it.
    if (!bannerFactory_)
        bannerFactory_ = [](bool persian, QWidget* parent) -> QWidget* {
            return new AppCampaignBanner(BannerPlacement::calendar, persian, parent);
        };
    page_->setContentsMargins(24, 21, 24, 16);
    page_->setSpacing(23);
    // The arrangement follows the width, so the wide one's minimum must not
    // keep the page from narrowing into the other.
    page_->setSizeConstraint(QLayout::SetNoConstraint);

    page_->addLayout(controls_->makeRow({}, 12));

    const auto again = [this] { refresh(); };
    connect(&state_, &AppState::calendarNavigationChanged, this, again);
    connect(&state_, &AppState::todayChanged, this, again);
    connect(&state_, &AppState::tasksChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::dayIndexChanged, this, again);
    // Captions, fonts and the banner get their language when they are made, so refresh alone would
    // leave the old one in place.
    connect(&state_, &AppState::languageChanged, this, [this] {
        buildBody(wide_);
        refresh();
    });
    // The width may not be final yet; resizeEvent rebuilds if the real one falls on the other side
    // of the threshold.
    buildBody(CalendarPageLayout::wide(width()));
    refresh();
}

// Defined here because the header only declares AgendaSlot, and the unique_ptr needs the complete
// type to delete it.
CalendarPage::~CalendarPage() = default;

// isHidden() reads the note's own flag, so the answer also holds while the page itself is not on
// screen.
bool CalendarPage::showsYearsNote() const { return yearsNote_ && !yearsNote_->isHidden(); }

// The cast relies on the factory in buildBody, which makes AgendaContent; changing what it makes
// means changing this.
AgendaContent* CalendarPage::agenda() const { return static_cast<AgendaContent*>(agenda_->agenda()); }

bool CalendarPage::showsPrompt() const { return agenda_->showsPrompt(); }

QSize CalendarPage::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    // Capped at 629, one below the threshold, so that a window can shrink far enough for
    // resizeEvent to choose the stacked body.
    if (wide_)
        hint.setWidth(std::min(hint.width(), static_cast<int>(CalendarPageLayout::wideFrom) - 1));
    return hint;
}

void CalendarPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = CalendarPageLayout::wide(event->size().width());
    // Going from 700 to 640 keeps the body and only updates its measures; going on to 620 rebuilds
    // it.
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
    // Deletion waits for the event loop, so a widget whose signal led here is not destroyed inside
    // its own handler. Until then the old body still exists, so it leaves the layout and is hidden
    // at once.
    if (body_) {
        page_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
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

    // The controls outlive the body and must be pointed at the new grid before the next refresh.
    controls_->follow(grid_);

    banner_ = bannerFactory_(fa, nullptr);
    banner_->setObjectName(QStringLiteral("calendar.banner"));

    agendaCard_ = new ScenicGlass(0, 16);
    auto* agendaContent = new QWidget;
    auto* agendaHolder = new QVBoxLayout(agendaContent);
    agendaHolder->setContentsMargins(10, 10, 10, 10);
    agendaCard_->setContent(agendaContent);
    // The assignment destroys the previous slot while the old body is still waiting for deletion,
    // so the layout that slot was given still exists.
    agenda_ = std::make_unique<AgendaSlot>(
        agendaHolder,
        [this](const CivilDay& day, QWidget* parent) { return new AgendaContent(state_, day, parent); }, QMargins(),
        false, agendaCard_);

    if (wide) {
        auto* row = new QHBoxLayout(body_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(17);
        // The month card stands outside the scroller: its rows adapt to the page's height instead,
        // and the top alignment keeps it from being stretched.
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
        // Stacked, the whole body scrolls as one, so the rows can keep a fixed height.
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
        // updateWeekHeight tests this pointer, which would otherwise still name the scroller of
        // the replaced body.
        sideColumn_ = nullptr;
    }
    body_->show();
    updateWeekHeight();
}

// The row height depends on the page's height and on the weeks of the visible month, so both
// resizing and refresh come here. In the wide body a height of 600 gives 83 for five weeks, held
// at 77, and about 69 for six.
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
    controls_->refresh();
    // The note appears only for years outside the verified set.
    yearsNote_->setVisible(
        !CalendarOccasions::verifiedIranianYears.contains(state_.calendarNavigation().visibleMonth.year()));
    updateWeekHeight();
    agenda_->show(state_.calendarNavigation().visibleSelection(), state_.fa());
}

} // namespace tirak
