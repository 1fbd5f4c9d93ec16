/*
 * Builds the calendar widget in its small, medium and large layouts from shared node builders.
 * calendarFace looks up the day's occasions once for the agenda and picks the layout by family;
 * weekStrip and monthGrid turn each date into a DayCell through dayCell and draw it with
 * dayNumber, which also makes it a link. The entry supplies the date and the language of the
 * labels, the context supplies fonts, inks and rendering mode, and the two must agree on the
 * language. Weeks start on Saturday throughout, and the headings, the strip and the grid rely on
 * that common order.
 */
#include "TirakWidgets/faces/calendar/CalendarFace.h"

#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakWidgets/faces/calendar/CalendarAgenda.h"
#include "TirakWidgets/faces/chrome/Numeral.h"
#include "TirakWidgets/faces/chrome/WidgetChrome.h"
#include "TirakWidgets/faces/chrome/WidgetSurface.h"

#include <algorithm>

namespace tirak::widgets::face {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The key goes into both the day link and the node tags, so a date reads the same in each. The
// casts make the arguments match %lld whatever integer types the Gregorian date uses.
QString dayKey(const CivilDay& day)
{
    const auto g = day.gregorian();
    return QString::asprintf("%04lld-%02lld-%02lld", static_cast<long long>(g.year), static_cast<long long>(g.month),
                             static_cast<long long>(g.day));
}

TextLook line(QFont font, QColor color, qreal minimumScale = 1, QString tag = {})
{
    return {.font = std::move(font), .color = color, .lineLimit = 1, .minimumScale = minimumScale, .tag = std::move(tag)};
}

NodePtr weekdayLabel(const TirakEntry& entry, const FaceContext& context)
{
    return text(qt(entry.day.weekdayName(entry.persian)),
                line(context.font(13, QFont::DemiBold), context.jade(), 0.8, QStringLiteral("calendar.weekday")));
}

NodePtr gregorianLine(const TirakEntry& entry, const FaceContext& context)
{
    QString label = qt(entry.day.gregorianMonthDayLabel(entry.persian));
    // The prefix means "equivalent to" and is added only in Persian; English shows the bare date,
    // such as May 12.
    if (entry.persian) label.prepend(QStringLiteral("برابر با "));
    return text(label, {.font = context.font(11), .color = context.widgetMuted(), .lineLimit = 2,
                        .tag = QStringLiteral("calendar.gregorian")});
}

// With the year, for the small size, the month shares the top line with the brand mark, and the
// weekday and year stand beside a large day number. Without it, for the narrow medium column, the
// weekday comes first and the month follows the number, as monthTitle already shows the year next
// to it.
NodePtr dayStamp(const TirakEntry& entry, const FaceContext& context, bool showYear)
{
    const bool fa = entry.persian;
    const QString month = qt(entry.day.monthName(fa));
    const QString number = numeral(entry.day.day(), fa);
    Nodes parts;
    if (showYear) {
        parts.push_back(hstack(VAlign::center, 4,
                               {text(month, line(context.font(15, QFont::DemiBold), context.primary(), 0.78,
                                                 QStringLiteral("calendar.month"))),
                                spacer(1), brandMark(context, 38, false)}));
        parts.push_back(hstack(
            VAlign::center, 6,
            {fixedSize(text(number, line(context.font(35, QFont::DemiBold), context.primary(), 1, QStringLiteral("calendar.day"))),
                       true, true),
             vstack(HAlign::leading, 0,
                    {weekdayLabel(entry, context),
                     text(numeral(entry.day.year(), fa), line(context.font(tirak::TextStyle::caption, QFont::Medium),
                                                              context.widgetMuted(), 1, QStringLiteral("calendar.year")))})}));
    } else {
        parts.push_back(weekdayLabel(entry, context));
        parts.push_back(hstack(VAlign::firstBaseline, 5,
                               {text(number, line(context.font(28, QFont::DemiBold), context.primary(), 1,
                                                  QStringLiteral("calendar.day"))),
                                text(month, line(context.font(13, QFont::Medium), context.primary(), 0.8,
                                                 QStringLiteral("calendar.month")))}));
    }
    parts.push_back(gregorianLine(entry, context));
    return vstack(HAlign::leading, 0, std::move(parts));
}

NodePtr weekStrip(const TirakEntry& entry, const FaceContext& context, const OccasionLookup& occasions)
{
    // Steps back to the Saturday of this week. Tuesday 22 Ordibehesht 1405 has weekday 3, so the
    // strip runs from Saturday 19 to Friday 25; the remainder leaves a Saturday where it is,
    // whether it is numbered 0 or 7.
    const CivilDay start = entry.day.addingDays(-(entry.day.weekday() % 7));
    const auto headings = weekdayHeadings(entry.persian);
    Nodes cells;
    // Heading i is paired with start plus i days, which is right only because both begin on
    // Saturday.
    for (int i = 0; i < 7; ++i)
        cells.push_back(frame(dayNumber(dayCell(start.addingDays(i), entry, occasions), context, 11, 17, headings[std::size_t(i)]),
                              {.maxWidth = unbounded}));
    return vstack(HAlign::center, 3,
                  {divider(Axis::horizontal, context.separator()), frame(hstack(VAlign::center, 0, std::move(cells)), {.height = 31})});
}

} // namespace

OccasionLookup sharedOccasions()
{
    // The shared table is fetched at each lookup, not when the function is made.
    return [](const CivilDay& day) { return CalendarOccasions::shared().on(day); };
}

QUrl dayURL(const CivilDay& day) { return QUrl(QStringLiteral("lomarin://date/") + dayKey(day)); }

// The position carries meaning: index 0 must be Saturday and index 6 Friday, because monthGrid
// gives heading 6 the holiday ink and weekStrip pairs the list with consecutive dates.
std::vector<QString> weekdayHeadings(bool persian)
{
    if (persian)
        return {QStringLiteral("ش"), QStringLiteral("ی"), QStringLiteral("د"), QStringLiteral("س"),
                QStringLiteral("چ"), QStringLiteral("پ"), QStringLiteral("ج")};
    return {QStringLiteral("Sa"), QStringLiteral("Su"), QStringLiteral("Mo"), QStringLiteral("Tu"),
            QStringLiteral("We"), QStringLiteral("Th"), QStringLiteral("Fr")};
}

DayCell dayCell(const CivilDay& day, const TirakEntry& entry, const OccasionLookup& occasions)
{
    const bool fa = entry.persian;
    DayCell cell{day};
    cell.inMonth = day.year() == entry.day.year() && day.month() == entry.day.month();
    // Needs inMonth as well, or 22 Khordad would be marked when today is 22 Ordibehesht.
    cell.today = cell.inMonth && day.day() == entry.day.day();
    // An empty lookup is allowed and means a day without occasions.
    const auto list = occasions ? occasions(day) : std::vector<Occasion>{};
    // A provisional holiday does not colour the cell, though the agenda still lists it as a
    // holiday.
    cell.holiday = std::any_of(list.begin(), list.end(), [](const Occasion& o) { return o.isPublicHoliday && !o.isProvisional; });
    cell.number = numeral(day.day(), fa);
    cell.accessibilityLabel = QStringList{qt(day.weekdayName(fa)), cell.number, qt(day.monthName(fa)), numeral(day.year(), fa)}
                                  .join(QLatin1Char(' '));
    // An ordinary day leaves this list empty, and with it the joined value; dayNumber then adds no
    // separator after the label.
    QStringList value;
    if (cell.today) value << (fa ? QStringLiteral("امروز") : QStringLiteral("Today"));
    if (cell.holiday) value << (fa ? QStringLiteral("تعطیل رسمی") : QStringLiteral("Public holiday"));
    cell.accessibilityValue = value.join(fa ? QStringLiteral("، ") : QStringLiteral(", "));
    return cell;
}

NodePtr dayNumber(const DayCell& cell, const FaceContext& context, qreal size, qreal diameter,
                  const std::optional<QString>& weekdayHeading)
{
    // Being outside the month outranks a holiday, so 31 Farvardin seen from Ordibehesht keeps the
    // adjacent ink even as a holiday; its spoken value still says so.
    const QColor ink = !cell.inMonth ? context.adjacentDayInk() : cell.holiday ? context.holidayInk() : context.primary();
    const int weight = cell.today ? QFont::Bold : !cell.inMonth ? QFont::Normal : QFont::Medium;
    // On the filled marker the number turns white, even on a holiday. In the other rendering modes
    // the marker is only an outline and the number keeps its ink, holiday ink included.
    const QColor numberInk = cell.today && context.fullColor() ? QColor(Qt::white) : ink;
    const QString key = dayKey(cell.day);
    // The number's frame fills the cell, so the marker set behind it shares its centre.
    NodePtr number = frame(text(cell.number, {.font = context.font(size, weight), .color = numberInk, .monospacedDigits = true,
                                              .tag = QStringLiteral("day.") + key}),
                           {.maxWidth = unbounded, .maxHeight = unbounded});
    if (cell.today) {
        ShapeItem marker;
        marker.kind = ShapeItem::Kind::ellipse;
        marker.tag = QStringLiteral("today.marker");
        if (context.fullColor()) {
            marker.fill = context.selectedFill();
        } else {
            marker.stroke = context.primary();
            marker.strokeWidth = 1.3;
        }
        number = background(number, frame(shape(marker), {.width = diameter, .height = diameter}));
    }
    Nodes parts;
    // Only the week strip passes a heading; the month grid has a heading row of its own.
    if (weekdayHeading)
        parts.push_back(text(*weekdayHeading, line(context.font(9, QFont::Medium),
                                                   cell.day.weekday() == 6 ? context.holidayInk() : context.widgetMuted(), 1,
                                                   QStringLiteral("strip.heading"))));
    parts.push_back(number);
    QString accessibility = cell.accessibilityLabel;
    if (!cell.accessibilityValue.isEmpty())
        accessibility += (context.persian ? QStringLiteral("، ") : QStringLiteral(", ")) + cell.accessibilityValue;
    // The link carries the same identifier as the number's tag, so one key finds both the text and
    // its region.
    return link(vstack(HAlign::center, 0, std::move(parts)), dayURL(cell.day), accessibility, QStringLiteral("day.") + key);
}

NodePtr monthTitle(const TirakEntry& entry, const FaceContext& context, bool compact)
{
    const bool fa = entry.persian;
    const NodePtr names = hstack(
        VAlign::firstBaseline, 5,
        {text(qt(entry.day.monthName(fa)), line(context.font(compact ? 16 : 20, QFont::DemiBold), context.primary(), 0.82,
                                                QStringLiteral("title.month"))),
         text(numeral(entry.day.year(), fa), line(context.font(compact ? 12 : 14, QFont::Medium), context.widgetMuted(), 0.82,
                                                  QStringLiteral("title.year")))});
    return frame(hstack(VAlign::center, 6, {priority(names, 1), spacer(1), brandMark(context, compact ? 38 : 51, false)}),
                 {.maxWidth = unbounded, .alignment = Alignment::leading()});
}

// tight changes only the row height and goes with compact months of six weeks. Under a heading of
// 13, five rows of 18 and six rows of 15 both add 90, so the medium grid is 103 high either way.
NodePtr monthGrid(const TirakEntry& entry, const FaceContext& context, const OccasionLookup& occasions, bool compact,
                  bool tight)
{
    const auto grid = entry.day.monthGrid();
    const int weeks = entry.day.monthWeekCount();
    const qreal rowHeight = tight ? 15 : compact ? 18 : 26;
    const auto headings = weekdayHeadings(entry.persian);
    Nodes headingCells;
    for (std::size_t i = 0; i < headings.size(); ++i)
        headingCells.push_back(frame(text(headings[i], line(context.font(compact ? 9 : 11, QFont::DemiBold),
                                                            i == 6 ? context.holidayInk() : context.widgetMuted(), 1,
                                                            QStringLiteral("grid.heading"))),
                                     {.maxWidth = unbounded}));
    Nodes rows;
    rows.push_back(frame(hstack(VAlign::center, 0, std::move(headingCells)), {.height = compact ? 13.0 : 17.0}));
    // Only the weeks the month touches are drawn. grid holds the days row after row, so it must
    // have at least 7 * weeks entries.
    for (int r = 0; r < weeks; ++r) {
        Nodes cells;
        for (int c = 0; c < 7; ++c)
            cells.push_back(frame(dayNumber(dayCell(grid[std::size_t(7 * r + c)], entry, occasions), context,
                                            compact ? 12 : 16, compact ? rowHeight : rowHeight - 1, std::nullopt),
                                  {.maxWidth = unbounded, .maxHeight = unbounded}));
        NodePtr row = hstack(VAlign::center, 0, std::move(cells));
        // Compact rows have a fixed height, which the 103 total depends on; large rows start at 23
        // and may grow with the space.
        rows.push_back(compact ? frame(row, {.height = rowHeight}) : frame(row, {.minHeight = 23, .maxHeight = unbounded}));
    }
    NodePtr days = vstack(HAlign::center, compact ? 0 : 2, std::move(rows));
    // The veil is there for the artwork, so without artwork or full colour the bare grid is
    // enough.
    if (!context.fullColor() || !context.artworkEnabled) return days;
    // A veil of paper under the days, so that a tall shape of the scenery
    // behind one column never reads as a highlighted column.
    ShapeItem veil;
    veil.kind = ShapeItem::Kind::roundedRect;
    veil.radius = 8;
    veil.fill = surfacePaper(context.dark);
    veil.opacity = 0.78;
    veil.tag = QStringLiteral("grid.veil");
    return background(days, frame(shape(veil), {.maxWidth = unbounded, .maxHeight = unbounded}));
}

FaceContent calendarFace(const TirakEntry& entry, const FaceContext& context, const OccasionLookup& occasions)
{
    const auto dayOccasions = occasions ? occasions(entry.day) : std::vector<Occasion>{};
    // Runs the selection anew for each limit, so agenda(1) is not agenda(2) cut short: with an
    // ordinary occasion and an event, two rows show both, while one row shows the event.
    const auto agenda = [&](int limit) { return agendaView(selectAgenda(dayOccasions, entry, limit), context); };
    NodePtr body;
    // A new family needs its own case here, as body starts out unset and there is no default.
    switch (context.family) {
    case WidgetFamily::systemSmall:
        body = vstack(HAlign::leading, 2, {dayStamp(entry, context, true), spacer(2), weekStrip(entry, context, occasions)});
        break;
    case WidgetFamily::systemMedium: {
        const bool sixWeeks = entry.day.monthWeekCount() >= 6;
        const NodePtr month = frame(vstack(HAlign::leading, 1, {monthTitle(entry, context, true),
                                                                 monthGrid(entry, context, occasions, true, sixWeeks)}),
                                    {.maxWidth = unbounded});
        // firstFit takes the two-row agenda if it fits the height left in the column, and
        // otherwise the one-row agenda.
        const NodePtr column = frame(vstack(HAlign::leading, 3, {dayStamp(entry, context, false), spacer(1),
                                                                 firstFit(Axis::vertical, {agenda(2), agenda(1)})}),
                                     {.width = 114, .alignment = Alignment::topLeading()});
        body = hstack(VAlign::top, 12, {month, divider(Axis::vertical, context.separator()), column});
        break;
    }
    case WidgetFamily::systemLarge:
        body = vstack(HAlign::leading, 8,
                      {monthTitle(entry, context, false), monthGrid(entry, context, occasions, false, false),
                       divider(Axis::horizontal, context.separator()),
                       text(qt(entry.day.agendaDateLabel(entry.persian)),
                            {.font = context.font(tirak::TextStyle::headline, QFont::DemiBold), .color = context.primary(),
                             .lineLimit = 0, .tag = QStringLiteral("agenda.date")}),
                       agenda(3)});
        break;
    }
    return {body, dayURL(entry.day), qt(entry.day.agendaDateLabel(entry.persian))};
}

} // namespace tirak::widgets::face
