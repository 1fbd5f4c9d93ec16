#include "TirakApp/calendar/AgendaContent.h"

#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/DayAgenda.h"
#include "TirakApp/calendar/CalendarConnectButton.h"
#include "TirakApp/calendar/DayPricesSlot.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/AgendaTime.h"
#include "TirakApp/style/Headings.h"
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

} // namespace

AgendaContent::AgendaContent(AppState& state, const CivilDay& day, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , day_(day)
    , layout_(column(this, 21))
    , prices_(new DayPricesSlot(this))
{
    layout_->addWidget(prices_);
    setObjectName(QStringLiteral("calendar.agenda"));
    const auto again = [this] { rebuild(); };
    connect(&state_, &AppState::tasksChanged, this, again);
    connect(&state_, &AppState::languageChanged, this, again);
    connect(&state_, &AppState::marketFavoritesChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::dayIndexChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::statusChanged, this, again);
    connect(&state_.calendars(), &PersonalCalendars::cutShortChanged, this, again);
    rebuild();
}

void AgendaContent::setDay(const CivilDay& day)
{
    if (day == day_)
        return;
    day_ = day;
    rebuild();
}

void AgendaContent::rebuild()
{
    const bool fa = state_.fa();
    const bool dark = AppColorScheme::isDark();
    const QColor ink = TirakColors::ink(dark);
    const QColor muted = TirakColors::muted(dark);
    const QFont callout = TirakFonts::font(TextStyle::callout, fa);
    const QFont captionBold = TirakFonts::font(TirakFonts::pixelSize(TextStyle::caption), QFont::DemiBold, fa);
    const QFont caption = TirakFonts::font(TextStyle::caption, fa);

    const auto& index = state_.calendars().dayIndex();
    const DayAgenda agenda = DayAgenda::of(day_, state_.tasks(), index ? &*index : nullptr, CalendarOccasions::shared());

    if (body_) {
        layout_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    QVBoxLayout* parts = column(body_, 21);
    layout_->insertWidget(0, body_);

    QLabel* heading = agendaLabel(QString::fromStdString(day_.agendaDateLabel(fa)), TirakFonts::font(18, QFont::DemiBold, fa),
                                  ink, true, body_);
    heading->setAccessibleName(heading->text());
    heading->setObjectName(QStringLiteral("calendar.agenda.heading"));
    parts->addWidget(heading);

    if (agenda.empty())
        parts->addWidget(agendaLabel(text(fa, "برنامه\u200cای ثبت نشده است.", "Nothing scheduled."), callout, muted, true, body_));

    const auto occasionGroup = [&](const std::vector<Occasion>& occasions, const QString& title, const QColor& color) {
        auto* group = new QWidget(body_);
        QVBoxLayout* rows = column(group, 7);
        rows->addWidget(agendaLabel(title, captionBold, color, true, group));
        for (const Occasion& occasion : occasions) {
            auto* row = new OccasionTitle(occasion, fa, true, group);
            row->setFont(callout);
            QPalette palette = row->palette();
            palette.setColor(QPalette::WindowText, ink);
            row->setPalette(palette);
            rows->addWidget(row);
        }
        parts->addWidget(group);
    };
    if (!agenda.holidays.empty())
        occasionGroup(agenda.holidays, text(fa, "تعطیلات رسمی ایران", "Public holidays · Iran"), TirakColors::holiday(dark));
    if (!agenda.occasions.empty())
        occasionGroup(agenda.occasions, text(fa, "مناسبت\u200cها", "Occasions"), muted);

    if (!agenda.events.empty()) {
        auto* group = new QWidget(body_);
        QVBoxLayout* rows = column(group, 9);
        rows->addWidget(new SectionCaption(text(fa, "رویدادهای شخصی", "Personal events"), group));
        for (const SharedEvent& event : agenda.events) {
            auto* row = new QWidget(group);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(7);
            line->addWidget(new ColorBar({3, 23}, TirakColors::resolve(pageEventColor(event.colorHex), dark), row), 0,
                            Qt::AlignTop);
            auto* texts = new QWidget(row);
            QVBoxLayout* stack = column(texts, 3);
            stack->addWidget(agendaLabel(QString::fromStdString(event.title), callout, ink, true, texts));
            stack->addWidget(agendaLabel(agendaTime(event, day_, fa), caption, muted, true, texts));
            line->addWidget(texts, 1);
            rows->addWidget(row);
        }
        parts->addWidget(group);
    }

    if (const QString notice = state_.calendars().cutShortNotice(fa); !notice.isEmpty())
        parts->addWidget(agendaLabel(notice, caption, muted, true, body_));

    if (!agenda.tasks.empty()) {
        auto* group = new QWidget(body_);
        QVBoxLayout* rows = column(group, 9);
        rows->addWidget(new SectionCaption(text(fa, "کارهای این روز", "Tasks due"), group));
        const TaskToggleRow::Look look{callout, ink, muted, TirakColors::jade(dark), 14, 16, 6};
        for (const BoardTask& task : agenda.tasks) {
            auto* row = new TaskToggleRow(task, fa, look, group);
            connect(row, &TaskToggleRow::toggleRequested, this, &AgendaContent::toggle);
            rows->addWidget(row);
        }
        parts->addWidget(group);
    }

    prices_->showPrices(day_, fa, state_.marketFavorites().items);

    if (connect_) {
        layout_->removeWidget(connect_);
        connect_->deleteLater();
        connect_ = nullptr;
    }
    if (!state_.calendars().hasFullAccess()) {
        connect_ = new CalendarConnectButton(state_, this);
        layout_->addWidget(connect_, 0, Qt::AlignLeading);
    }
}

void AgendaContent::toggle(const BoardTask& task)
{
    TaskWrites(state_).move(task.id, toggledColumn(task.column), std::nullopt, task.column);
}

} // namespace tirak
