/*
 * Builds the panel's rows for one day and reports the outcome of task toggles among them. fill()
 * hands a LazyRows one maker function per item: holidays, occasions, events and tasks in that
 * order, then the notices and a failure message. toggle() passes the write to the base class, and
 * its callback stores the error text in failure_ and rebuilds when that text has changed. Row
 * makers work on copies of what they need, so they don't depend on the agenda passed to fill().
 */
#include "TirakApp/calendar/StatusAgenda.h"

#include "TirakApp/calendar/AgendaParts.h"
#include "TirakApp/calendar/DayAgenda.h"
#include "TirakApp/calendar/LazyRows.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/AgendaTime.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtMath>

namespace tirak {
namespace {

QString text(bool persian, const char* fa, const char* en) { return QString::fromUtf8(persian ? fa : en); }

QHBoxLayout* line(QWidget* owner)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return layout;
}

} // namespace

StatusAgenda::StatusAgenda(AppState& state, const CivilDay& day, QWidget* parent)
    : AgendaView(state, day, {"panel.agenda", 5, 13}, parent)
{
    layout_->setContentsMargins(18, 0, 18, 0);
    // The first build belongs in this constructor: while the base constructor runs, a virtual call
    // to fill() would not reach this class.
    rebuild();
}

void StatusAgenda::fill(QVBoxLayout* parts, QWidget* body, const DayAgenda& agenda, bool fa, bool dark)
{
    const QColor ink = TirakColors::ink(dark);
    const QColor muted = TirakColors::muted(dark);
    const QColor holiday = TirakColors::holiday(dark);
    const QFont font = TirakFonts::font(12, QFont::Normal, fa);
    const QFont caption2 = TirakFonts::font(TextStyle::caption2, fa);
    const qreal lineHeight = QFontMetricsF(font).height();
    const int gap = 9;
    // The least a row takes: its first line.
    const int least = qCeil(lineHeight);
    const int captionLine = QFontMetrics(caption2).height();

    LazyRows* rows = makeRows(body);
    rows->setContentsMargins(0, 0, 0, 5);
    parts->addWidget(rows);

    for (const Occasion& occasion : agenda.holidays) {
        // Capturing by value copies the occasion, font and colours. A reference to the loop's
        // occasion would dangle if the maker ran after the agenda was gone.
        rows->add(
            [=](QWidget* owner) {
                auto* row = new QWidget(owner);
                QHBoxLayout* items = line(row);
                items->addWidget(new SymbolBox(CalendarSymbol::flag, holiday, 10, 13, lineHeight, row), 0, Qt::AlignTop);
                auto* title = new OccasionTitle(occasion, fa, false, row);
                title->setFont(font);
                setTextColor(title, holiday);
                items->addWidget(title, 1);
                items->addSpacing(2);
                QLabel* caption =
                    agendaLabel(text(fa, "تعطیل رسمی ایران", "Iranian public holiday"), caption2, holiday, false, row);
                // The caption keeps its own width, so when the row is narrow the title, which has
                // the stretch, gives way.
                caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
                items->addWidget(caption, 0, Qt::AlignTop);
                // The row's name joins title and caption, so assistive tools can announce them
                // together.
                row->setAccessibleName(title->text() + QStringLiteral(", ") + caption->text());
                return row;
            },
            gap, least);
    }
    for (const Occasion& occasion : agenda.occasions) {
        rows->add(
            [=](QWidget* owner) {
                auto* row = new QWidget(owner);
                QHBoxLayout* items = line(row);
                // International occasions get the globe and the others a dot, drawn with the
                // smaller value of 4 instead of 10.
                items->addWidget(new SymbolBox(occasion.isInternational ? CalendarSymbol::globe : CalendarSymbol::dot,
                                               muted, occasion.isInternational ? 10 : 4, 13, lineHeight, row),
                                 0, Qt::AlignTop);
                auto* title = new OccasionTitle(occasion, fa, false, row);
                title->setFont(font);
                setTextColor(title, ink);
                items->addWidget(title, 1);
                return row;
            },
            gap, least);
    }
    // The day is read once and copied into the makers, so an event's time text stays tied to the
    // day being filled, and these makers need no pointer to the view.
    const CivilDay shown = day();
    for (const SharedEvent& event : agenda.events) {
        rows->add(
            [=](QWidget* owner) {
                auto* row = new QWidget(owner);
                QHBoxLayout* items = line(row);
                items->addWidget(new SymbolBox(CalendarSymbol::calendar,
                                               TirakColors::resolve(panelEventColor(event.colorHex), dark), 10, 13,
                                               lineHeight, row),
                                 0, Qt::AlignTop);
                auto* title = new LineClampLabel(QString::fromStdString(event.title), eventTitleLines, row);
                title->setFont(font);
                setTextColor(title, ink);
                items->addWidget(title, 1);
                items->addSpacing(3);
                QLabel* time = agendaLabel(agendaTime(event, shown, fa), caption2, muted, false, row);
                // As with the holiday caption, the time keeps its width and the title takes what
                // is left.
                time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
                items->addWidget(time, 0, Qt::AlignTop);
                // The label may cut the title after eventTitleLines, so the accessible name takes
                // the full text.
                row->setAccessibleName(title->fullText() + QStringLiteral(", ") + time->text());
                return row;
            },
            gap, least);
    }
    const TaskToggleRow::Look look{font, ink, TirakColors::jade(dark), TirakColors::jade(dark), 12, 13, 8};
    for (const BoardTask& task : agenda.tasks) {
        // This maker also captures the view itself, because the row's request has to be connected
        // to toggle().
        rows->add(
            [=, this](QWidget* owner) {
                auto* row = new TaskToggleRow(task, fa, look, owner);
                row->setToolTip({});
                // The action is appended to the description the row already has, so that one is
                // kept. A done task offers reopening, an open one offers completion.
                row->setAccessibleDescription(
                    row->accessibleDescription() + QStringLiteral(". ")
                    + (row->done() ? text(fa, "بازگرداندن کار", "Reopen task")
                                   : text(fa, "علامت\u200cگذاری به\u200cعنوان انجام\u200cشده", "Mark complete")));
                // With the view as receiver, Qt drops the connection when either the row or the
                // view is destroyed.
                connect(row, &TaskToggleRow::toggleRequested, this, &StatusAgenda::toggle);
                return row;
            },
            gap, least);
    }
    if (agenda.saysNothingScheduled())
        rows->add([=](QWidget* owner) { return agendaLabel(nothingScheduled(fa), font, muted, true, owner); }, gap, least);
    // This check is separate from the one above, so the notice can follow the line about nothing
    // being scheduled. Its least height comes from the smaller caption font.
    if (const QString notice = calendarNotice(fa); !notice.isEmpty())
        rows->add([=](QWidget* owner) { return agendaLabel(notice, caption2, muted, true, owner); }, gap, captionLine);
    if (!failure_.isEmpty()) {
        // Copying the member into a local lets the maker capture the text instead of the view, so
        // the row shows the message as it was at this fill.
        const QString failure = failure_;
        rows->add(
            [=](QWidget* owner) {
                QLabel* label = agendaLabel(failure, font, holiday, true, owner);
                label->setObjectName(QStringLiteral("panel.agenda.failure"));
                return label;
            },
            gap, least);
    }
}

void StatusAgenda::toggle(const BoardTask& task)
{
    // The callback holds a QPointer, which turns null when the view is deleted. A write that
    // finishes after that touches no member.
    writeToggle(task, [self = QPointer<StatusAgenda>(this)](bool ok) {
        if (!self)
            return;
        const QString failure = ok ? QString() : self->state_.error();
        // Nothing is rebuilt while the message stays the same, as with two successes in a row. A
        // success after a failure changes the text to empty, so the rebuild removes the old
        // message.
        if (failure == self->failure_)
            return;
        // The message must be stored before the rebuild, because fill() reads it.
        self->failure_ = failure;
        self->rebuild();
    });
}

} // namespace tirak
