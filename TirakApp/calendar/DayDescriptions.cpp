/*
 * Words a day for screen readers in two styles built on dayTitle(). The page's grid puts the marks
 * into the label and leaves only "Today" for the value; the panel's grid keeps the label to the
 * title and lists the marks in the value. A change to the wording of a mark therefore has to be
 * made in both.
 */
#include "TirakApp/calendar/DayDescriptions.h"

#include "TirakApp/style/Digits.h"

#include <QStringList>

namespace tirak {
namespace {

QString separator(bool persian) { return persian ? QStringLiteral("\u060C ") : QStringLiteral(", "); }

QString text(bool persian, const char* fa, const char* en) { return QString::fromUtf8(persian ? fa : en); }

} // namespace

QString dayTitle(const CivilDay& day, bool persian)
{
    return QString::fromStdString(day.weekdayName(persian)) + separator(persian) + digits(day.day(), persian)
           + QLatin1Char(' ') + QString::fromStdString(day.monthName(persian)) + QLatin1Char(' ')
           + digits(day.year(), persian);
}

QString pageDayLabel(const DayMarks& marks, bool persian)
{
    // A holiday with personal items reads "Saturday, 1 Farvardin 1405, Public holiday, Personal
    // items".
    QStringList parts{dayTitle(marks.day, persian)};
    if (marks.holiday)
        parts << text(persian, "تعطیل رسمی", "Public holiday");
    if (marks.occasion)
        parts << text(persian, "مناسبت", "Occasion");
    if (marks.personal())
        parts << text(persian, "برنامهٔ شخصی", "Personal items");
    return parts.join(separator(persian));
}

QString pageDayValue(const DayMarks& marks, bool persian)
{
    return marks.today ? text(persian, "امروز", "Today") : QString();
}

QString panelDayLabel(const DayMarks& marks, bool persian) { return dayTitle(marks.day, persian); }

QString panelDayValue(const DayMarks& marks, bool persian)
{
    // A plain occasion isn't mentioned here, unlike in the page's label. With no marks the join
    // gives an empty string, so the day has no value.
    QStringList parts;
    if (marks.today)
        parts << text(persian, "امروز", "Today");
    if (marks.holiday)
        parts << text(persian, "تعطیل رسمی", "Public holiday");
    if (marks.personal())
        parts << text(persian, "برنامهٔ شخصی", "Personal items");
    return parts.join(QStringLiteral(", "));
}

} // namespace tirak
