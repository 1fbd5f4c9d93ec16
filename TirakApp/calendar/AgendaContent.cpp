/*
 * Lays out one day's agenda as sections of rows, from holidays and occasions to personal events
 * and tasks, where a section appears only if it has something to show. fill() does not make the
 * row widgets itself: it hands LazyRows a builder for each row, together with a gap and the least
 * height the row needs. The builders work on copies, so they do not depend on the locals of fill()
 * still being there. rebuilt() looks after the connect button, which is present while the
 * calendars lack full access.
 */
#include "TirakApp/calendar/AgendaContent.h"

#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/CalendarConnectButton.h"
#include "TirakApp/calendar/DayAgenda.h"
#include "TirakApp/calendar/LazyRows.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/AgendaTime.h"
#include "TirakApp/style/Headings.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tirak {
namespace {

QString text(bool persian, const char* fa, const char* en) { return QString::fromUtf8(persian ? fa : en); }

} // namespace

AgendaContent::AgendaContent(AppState& state, const CivilDay& day, QWidget* parent)
    : AgendaView(state, day, {"calendar.agenda", 21, 18}, parent)
{
    // The connect button follows the calendars' access.
    connect(&state_.calendars(), &PersonalCalendars::statusChanged, this, [this] { rebuild(); });
    // Called from this constructor because the object is an AgendaContent by now. A virtual call
    // made from the base constructor would not reach the overrides of this class.
    rebuild();
}

void AgendaContent::fill(QVBoxLayout* parts, QWidget* body, const DayAgenda& agenda, bool fa, bool dark)
{
    const QColor ink = TirakColors::ink(dark);
    const QColor muted = TirakColors::muted(dark);
    const QFont callout = TirakFonts::font(TextStyle::callout, fa);
    const QFont captionBold = TirakFonts::font(TirakFonts::pixelSize(TextStyle::caption), QFont::DemiBold, fa);
    const QFont caption = TirakFonts::font(TextStyle::caption, fa);
    // Between the sections, and between the rows of a section.
    const int section = 21;
    const int row = 9;
    // The least a line of text takes in each font.
    const int calloutLine = QFontMetrics(callout).height();
    const int captionLine = QFontMetrics(caption).height();

    LazyRows* rows = makeRows(body);
    parts->addWidget(rows);

    if (agenda.saysNothingScheduled())
        rows->add([=](QWidget* owner) { return agendaLabel(nothingScheduled(fa), callout, muted, true, owner); }, section,
                  calloutLine);

    // Captures by reference, which holds because it is called just below and not kept. The builder
    // inside captures by value, and that copies the whole list even though occasions is a
    // reference.
    const auto occasionGroup = [&](const std::vector<Occasion>& occasions, const QString& title, const QColor& color) {
        // The least height counts the title and, for each occasion, a gap of 7 and one line. With
        // lines of 15 for the caption and 18 for the callout, three occasions give 15 + 3 * 25 =
        // 90.
        rows->add(
            [=](QWidget* owner) {
                auto* group = new QWidget(owner);
                QVBoxLayout* lines = agendaColumn(group, 7);
                lines->addWidget(agendaLabel(title, captionBold, color, true, group));
                for (const Occasion& occasion : occasions) {
                    auto* line = new OccasionTitle(occasion, fa, true, group);
                    line->setFont(callout);
                    setTextColor(line, ink);
                    lines->addWidget(line);
                }
                return group;
            },
            section, captionLine + int(occasions.size()) * (7 + calloutLine));
    };
    if (!agenda.holidays.empty())
        occasionGroup(agenda.holidays, text(fa, "تعطیلات رسمی ایران", "Public holidays · Iran"), TirakColors::holiday(dark));
    if (!agenda.occasions.empty())
        occasionGroup(agenda.occasions, text(fa, "مناسبت\u200cها", "Occasions"), muted);

    if (!agenda.events.empty()) {
        const QString title = text(fa, "رویدادهای شخصی", "Personal events");
        rows->add([title](QWidget* owner) { return new SectionCaption(title, owner); }, section, captionLine);
        // Read once here, so the builders keep the day this agenda was filled for.
        const CivilDay shown = day();
        for (const SharedEvent& event : agenda.events) {
            // The row is as high as the taller of the colour bar, 23, and the two texts with their
            // gap of 3. Lines of 18 and 15 give 36, so the bar decides only with very small fonts.
            rows->add(
                [=](QWidget* owner) {
                    auto* line = new QWidget(owner);
                    auto* items = new QHBoxLayout(line);
                    items->setContentsMargins(0, 0, 0, 0);
                    items->setSpacing(7);
                    items->addWidget(
                        new ColorBar({3, 23}, TirakColors::resolve(pageEventColor(event.colorHex), dark), line), 0,
                        Qt::AlignTop);
                    auto* texts = new QWidget(line);
                    QVBoxLayout* stack = agendaColumn(texts, 3);
                    stack->addWidget(agendaLabel(QString::fromStdString(event.title), callout, ink, true, texts));
                    stack->addWidget(agendaLabel(agendaTime(event, shown, fa), caption, muted, true, texts));
                    items->addWidget(texts, 1);
                    return line;
                },
                row, std::max(23, calloutLine + 3 + captionLine));
        }
    }

    if (const QString notice = calendarNotice(fa); !notice.isEmpty())
        rows->add([=](QWidget* owner) { return agendaLabel(notice, caption, muted, true, owner); }, section, captionLine);

    if (!agenda.tasks.empty()) {
        const QString title = text(fa, "کارهای این روز", "Tasks due");
        rows->add([title](QWidget* owner) { return new SectionCaption(title, owner); }, section, captionLine);
        const TaskToggleRow::Look look{callout, ink, muted, TirakColors::jade(dark), 14, 16, 6};
        for (const BoardTask& task : agenda.tasks) {
            // Takes this along with the copies, because the row's toggle request is connected to
            // this object.
            rows->add(
                [=, this](QWidget* owner) {
                    auto* line = new TaskToggleRow(task, fa, look, owner);
                    connect(line, &TaskToggleRow::toggleRequested, this, &AgendaContent::toggle);
                    return line;
                },
                row, calloutLine);
        }
    }
}

// Drops the old button before deciding on a new one, so repeated calls do not pile buttons up.
// connect_ is cleared at once because deleteLater frees the button later, and it stays null when
// there is full access.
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
