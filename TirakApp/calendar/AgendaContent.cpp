#include "TirakApp/calendar/AgendaContent.h"

#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/CalendarConnectButton.h"
#include "TirakApp/calendar/DayAgenda.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/AgendaTime.h"
#include "TirakApp/style/Headings.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tirak {
namespace {

QString text(bool persian, const char* fa, const char* en) { return QString::fromUtf8(persian ? fa : en); }

} // namespace

AgendaContent::AgendaContent(AppState& state, const CivilDay& day, QWidget* parent)
    : AgendaView(state, day, {"calendar.agenda", 21, 18}, parent)
{
    // The connect button follows the calendars' access.
    connect(&state_.calendars(), &PersonalCalendars::statusChanged, this, [this] { rebuild(); });
    rebuild();
}

void AgendaContent::fill(QVBoxLayout* parts, QWidget* body, const DayAgenda& agenda, bool fa, bool dark)
{
    const QColor ink = TirakColors::ink(dark);
    const QColor muted = TirakColors::muted(dark);
    const QFont callout = TirakFonts::font(TextStyle::callout, fa);
    const QFont captionBold = TirakFonts::font(TirakFonts::pixelSize(TextStyle::caption), QFont::DemiBold, fa);
    const QFont caption = TirakFonts::font(TextStyle::caption, fa);

    if (agenda.empty())
        parts->addWidget(agendaLabel(nothingScheduled(fa), callout, muted, true, body));

    const auto occasionGroup = [&](const std::vector<Occasion>& occasions, const QString& title, const QColor& color) {
        auto* group = new QWidget(body);
        QVBoxLayout* rows = agendaColumn(group, 7);
        rows->addWidget(agendaLabel(title, captionBold, color, true, group));
        for (const Occasion& occasion : occasions) {
            auto* row = new OccasionTitle(occasion, fa, true, group);
            row->setFont(callout);
            setTextColor(row, ink);
            rows->addWidget(row);
        }
        parts->addWidget(group);
    };
    if (!agenda.holidays.empty())
        occasionGroup(agenda.holidays, text(fa, "تعطیلات رسمی ایران", "Public holidays · Iran"), TirakColors::holiday(dark));
    if (!agenda.occasions.empty())
        occasionGroup(agenda.occasions, text(fa, "مناسبت\u200cها", "Occasions"), muted);

    if (!agenda.events.empty()) {
        auto* group = new QWidget(body);
        QVBoxLayout* rows = agendaColumn(group, 9);
        rows->addWidget(new SectionCaption(text(fa, "رویدادهای شخصی", "Personal events"), group));
        for (const SharedEvent& event : agenda.events) {
            auto* row = new QWidget(group);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(7);
            line->addWidget(new ColorBar({3, 23}, TirakColors::resolve(pageEventColor(event.colorHex), dark), row), 0,
                            Qt::AlignTop);
            auto* texts = new QWidget(row);
            QVBoxLayout* stack = agendaColumn(texts, 3);
            stack->addWidget(agendaLabel(QString::fromStdString(event.title), callout, ink, true, texts));
            stack->addWidget(agendaLabel(agendaTime(event, day(), fa), caption, muted, true, texts));
            line->addWidget(texts, 1);
            rows->addWidget(row);
        }
        parts->addWidget(group);
    }

    if (const QString notice = calendarNotice(fa); !notice.isEmpty())
        parts->addWidget(agendaLabel(notice, caption, muted, true, body));

    if (!agenda.tasks.empty()) {
        auto* group = new QWidget(body);
        QVBoxLayout* rows = agendaColumn(group, 9);
        rows->addWidget(new SectionCaption(text(fa, "کارهای این روز", "Tasks due"), group));
        const TaskToggleRow::Look look{callout, ink, muted, TirakColors::jade(dark), 14, 16, 6};
        for (const BoardTask& task : agenda.tasks) {
            auto* row = new TaskToggleRow(task, fa, look, group);
            connect(row, &TaskToggleRow::toggleRequested, this, &AgendaContent::toggle);
            rows->addWidget(row);
        }
        parts->addWidget(group);
    }
}

void AgendaContent::rebuilt()
{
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

} // namespace tirak
