/*
 * Chooses what to list for one day and turns the choice into nodes. selectAgenda puts holidays
 * first, keeps the unfinished tasks due that day, shares the row limit among occasions, events and
 * tasks, and copies the result into plain rows; a day with nothing gets emptyText instead.
 * agendaView draws that result without going back to the entry, so the selection can be checked
 * without any layout.
 */
#include "TirakWidgets/faces/calendar/CalendarAgenda.h"

#include <algorithm>

namespace tirak::widgets::face {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// A provisional holiday still counts as a holiday here, with flag, holiday ink and spoken prefix,
// whereas dayCell leaves it unmarked.
AgendaRow occasionRow(const Occasion& occasion, bool persian)
{
    AgendaRow row;
    row.kind = AgendaRow::Kind::occasion;
    row.id = qt(occasion.id);
    row.title = qt(occasion.title(persian));
    if (occasion.isProvisional) row.title += persian ? QStringLiteral(" · پیش\u200cبینی") : QStringLiteral(" · projected");
    // The holiday test comes first, so an international day that is also a public holiday gets the
    // flag.
    row.icon = occasion.isPublicHoliday ? QStringLiteral("flag.fill")
        : occasion.isInternational     ? QStringLiteral("globe")
                                       : QStringLiteral("sun.max");
    row.holiday = occasion.isPublicHoliday;
    // Taken after the suffix is added, so the spoken text also says that the date is projected.
    row.accessibility = row.title;
    if (occasion.isPublicHoliday)
        row.accessibility.prepend(persian ? QStringLiteral("تعطیل رسمی ایران، ") : QStringLiteral("Iranian public holiday, "));
    return row;
}

} // namespace

Agenda selectAgenda(const std::vector<Occasion>& occasions, const TirakEntry& entry, int limit)
{
    const bool persian = entry.persian;
    std::vector<Occasion> sorted = occasions;
    // Stable, so holidays move to the front while both groups keep the caller's order.
    std::stable_partition(sorted.begin(), sorted.end(), [](const Occasion& o) { return o.isPublicHoliday; });
    // Points into entry.cards, so it is good only while the entry is unchanged; the rows below
    // copy what they need.
    std::vector<const BoardTask*> due;
    for (const auto& task : entry.cards)
        if (task.column != TaskColumn::done && task.dueDate && *task.dueDate == entry.day) due.push_back(&task);

    Agenda agenda;
    if (sorted.empty() && entry.events.empty() && due.empty()) {
        agenda.emptyText = entry.taskReadFailed
            ? (persian ? QStringLiteral("کارها در دسترس نیستند") : QStringLiteral("Tasks unavailable"))
            : (persian ? QStringLiteral("برنامه\u200cای برای امروز نیست") : QStringLiteral("No items today"));
        return agenda;
    }
    const auto count = [](auto size) { return static_cast<int>(size); };
    const int holiday = std::any_of(sorted.begin(), sorted.end(), [](const Occasion& o) { return o.isPublicHoliday; }) ? 1 : 0;
    // With limit 2 and a holiday, an event and a task, base is 1: the event reserves it, the task
    // reserves nothing, and the rows are the holiday and the event. Clamping turns a base of 0 or
    // less into no reserve.
    const int base = limit - holiday;
    const int eventReserve = entry.events.empty() ? 0 : std::clamp(base, 0, 1);
    const int taskReserve = due.empty() ? 0 : std::clamp(base - eventReserve, 0, 1);
    const int occasionCount = std::clamp(limit - eventReserve - taskReserve, 0, count(sorted.size()));
    // Events also take the rows that occasions leave over, except one reserved for a task: one
    // occasion and five events at limit 3 give one occasion and two events.
    const int eventCount = std::clamp(limit - occasionCount - taskReserve, 0, count(entry.events.size()));
    const int taskCount = std::clamp(limit - occasionCount - eventCount, 0, count(due.size()));

    for (int i = 0; i < occasionCount; ++i) agenda.rows.push_back(occasionRow(sorted[std::size_t(i)], persian));
    for (int i = 0; i < eventCount; ++i) {
        const auto& event = entry.events[std::size_t(i)];
        agenda.rows.push_back({AgendaRow::Kind::event, qt(event.id), qt(event.title), QStringLiteral("calendar"), false,
                               qt(event.title), true});
    }
    for (int i = 0; i < taskCount; ++i) {
        const BoardTask& task = *due[std::size_t(i)];
        agenda.rows.push_back({AgendaRow::Kind::task, QString::fromStdString(task.id.toString()), qt(task.title),
                               QStringLiteral("checklist"), false, qt(task.title), true});
    }
    return agenda;
}

NodePtr agendaView(const Agenda& agenda, const FaceContext& context)
{
    const bool medium = context.family == WidgetFamily::systemMedium;
    if (agenda.emptyText)
        return text(*agenda.emptyText, {.font = context.font(tirak::TextStyle::caption),
                                        .color = context.widgetMuted(),
                                        .lineLimit = 0,
                                        .tag = QStringLiteral("agenda.empty")});
    Nodes rows;
    for (const auto& row : agenda.rows) {
        const QColor ink = row.holiday ? context.holidayInk() : context.primary();
        const QString tag = QStringLiteral("agenda.row");
        // The fixed icon width lines the titles up whatever the glyph.
        rows.push_back(hstack(VAlign::firstBaseline, 5,
                              {frame(symbol(row.icon, 10, row.holiday ? context.holidayInk() : context.widgetMuted(),
                                            QStringLiteral("agenda.icon")),
                                     {.width = 12}),
                               text(row.title, {.font = context.font(medium ? 11 : 12, QFont::Medium),
                                                .color = ink,
                                                .lineLimit = medium ? 2 : 1,
                                                .tag = tag})}));
    }
    return vstack(HAlign::leading, medium ? 1 : 3, std::move(rows));
}

} // namespace tirak::widgets::face
