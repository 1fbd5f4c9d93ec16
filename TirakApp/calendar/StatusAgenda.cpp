#include "TirakApp/calendar/StatusAgenda.h"

#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/DayAgenda.h"
#include "TirakApp/calendar/DayPricesSlot.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/AgendaTime.h"
#include "TirakApp/tasks/TaskWrites.h"
#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tirak {
namespace {

QString text(bool persian, const char* fa, const char* en) { return QString::fromUtf8(persian ? fa : en); }

QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* line(QWidget* owner)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return layout;
}

} // namespace

StatusAgenda::StatusAgenda(AppState& state, const CivilDay& day, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , day_(day)
    , layout_(column(this, 5))
    , prices_(new DayPricesSlot(this))
{
    setObjectName(QStringLiteral("panel.agenda"));
    layout_->setContentsMargins(18, 0, 18, 0);
    layout_->addWidget(prices_);
    const auto again = [this] { rebuild(); };
    connect(&state_, &AppState::tasksChanged, this, again);
    connect(&state_, &AppState::languageChanged, this, again);
    connect(&state_, &AppState::marketFavoritesChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::dayIndexChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::cutShortChanged, this, again);
    rebuild();
}

void StatusAgenda::setDay(const CivilDay& day)
{
    if (day == day_)
        return;
    day_ = day;
    failure_.clear();
    rebuild();
}

void StatusAgenda::rebuild()
{
    const bool fa = state_.fa();
    const bool dark = AppColorScheme::isDark();
    const QColor ink = TirakColors::ink(dark);
    const QColor muted = TirakColors::muted(dark);
    const QColor holiday = TirakColors::holiday(dark);
    const QFont body = TirakFonts::font(12, QFont::Normal, fa);
    const QFont caption2 = TirakFonts::font(TextStyle::caption2, fa);
    const qreal lineHeight = QFontMetricsF(body).height();

    const auto& index = state_.calendars().dayIndex();
    const DayAgenda agenda = DayAgenda::of(day_, state_.tasks(), index ? &*index : nullptr, CalendarOccasions::shared());

    if (body_) {
        layout_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    QVBoxLayout* parts = column(body_, 5);
    layout_->insertWidget(0, body_);

    QLabel* heading = agendaLabel(QString::fromStdString(day_.agendaDateLabel(fa)), TirakFonts::font(13, QFont::DemiBold, fa),
                                  ink, true, body_);
    heading->setObjectName(QStringLiteral("panel.agenda.heading"));
    parts->addWidget(heading);

    auto* rowsHolder = new QWidget(body_);
    QVBoxLayout* rows = column(rowsHolder, 9);
    rows->setContentsMargins(0, 0, 0, 5);
    parts->addWidget(rowsHolder);

    for (const Occasion& occasion : agenda.holidays) {
        auto* row = new QWidget(rowsHolder);
        QHBoxLayout* items = line(row);
        items->addWidget(new SymbolBox(CalendarSymbol::flag, holiday, 10, 13, lineHeight, row), 0, Qt::AlignTop);
        auto* title = new OccasionTitle(occasion, fa, false, row);
        title->setFont(body);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, holiday);
        title->setPalette(palette);
        items->addWidget(title, 1);
        items->addSpacing(2);
        QLabel* caption = agendaLabel(text(fa, "تعطیل رسمی ایران", "Iranian public holiday"), caption2, holiday, false, row);
        caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        items->addWidget(caption, 0, Qt::AlignTop);
        row->setAccessibleName(title->text() + QStringLiteral(", ") + caption->text());
        rows->addWidget(row);
    }
    for (const Occasion& occasion : agenda.occasions) {
        auto* row = new QWidget(rowsHolder);
        QHBoxLayout* items = line(row);
        items->addWidget(new SymbolBox(occasion.isInternational ? CalendarSymbol::globe : CalendarSymbol::dot, muted,
                                       occasion.isInternational ? 10 : 4, 13, lineHeight, row),
                         0, Qt::AlignTop);
        auto* title = new OccasionTitle(occasion, fa, false, row);
        title->setFont(body);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, ink);
        title->setPalette(palette);
        items->addWidget(title, 1);
        rows->addWidget(row);
    }
    for (const SharedEvent& event : agenda.events) {
        auto* row = new QWidget(rowsHolder);
        QHBoxLayout* items = line(row);
        items->addWidget(new SymbolBox(CalendarSymbol::calendar, TirakColors::resolve(panelEventColor(event.colorHex), dark),
                                       10, 13, lineHeight, row),
                         0, Qt::AlignTop);
        QLabel* title = agendaLabel(QString::fromStdString(event.title), body, ink, true, row);
        title->setMaximumHeight(qCeil(QFontMetricsF(body).lineSpacing() * 2 + 1));
        items->addWidget(title, 1);
        items->addSpacing(3);
        QLabel* time = agendaLabel(agendaTime(event, day_, fa), caption2, muted, false, row);
        time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        items->addWidget(time, 0, Qt::AlignTop);
        row->setAccessibleName(title->text() + QStringLiteral(", ") + time->text());
        rows->addWidget(row);
    }
    const TaskToggleRow::Look look{body, ink, TirakColors::jade(dark), TirakColors::jade(dark), 12, 13, 8};
    for (const BoardTask& task : agenda.tasks) {
        auto* row = new TaskToggleRow(task, fa, look, rowsHolder);
        row->setToolTip({});
        row->setAccessibleDescription(row->accessibleDescription() + QStringLiteral(". ")
                                      + (row->done() ? text(fa, "بازگرداندن کار", "Reopen task")
                                                     : text(fa, "علامت\u200cگذاری به\u200cعنوان انجام\u200cشده", "Mark complete")));
        connect(row, &TaskToggleRow::toggleRequested, this, &StatusAgenda::toggle);
        rows->addWidget(row);
    }
    if (agenda.empty())
        rows->addWidget(agendaLabel(text(fa, "برنامه\u200cای ثبت نشده است.", "Nothing scheduled."), body, muted, true, rowsHolder));
    if (const QString notice = state_.calendars().cutShortNotice(fa); !notice.isEmpty())
        rows->addWidget(agendaLabel(notice, caption2, muted, true, rowsHolder));
    if (!failure_.isEmpty()) {
        QLabel* failure = agendaLabel(failure_, body, holiday, true, rowsHolder);
        failure->setObjectName(QStringLiteral("panel.agenda.failure"));
        rows->addWidget(failure);
    }

    prices_->showPrices(day_, fa, state_.marketFavorites().items);
}

void StatusAgenda::toggle(const BoardTask& task)
{
    const bool done = TaskWrites(state_).move(task.id, toggledColumn(task.column), std::nullopt, task.column);
    failure_ = done ? QString() : state_.error();
    rebuild();
}

} // namespace tirak
