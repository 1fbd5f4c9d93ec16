#pragma once

// What assistive technologies read for a day of the month grids.

#include "TirakApp/calendar/DayMarks.h"

#include <QString>

namespace tirak {

// "Saturday, 1 Farvardin 1405" / "شنبه، ۱ فروردین ۱۴۰۵".
QString dayTitle(const CivilDay& day, bool persian);

// The calendar page's cell: the title, then "Public holiday", "Occasion" and
// "Personal items" where they apply, joined like the title.
QString pageDayLabel(const DayMarks& marks, bool persian);
// "Today" for today, empty otherwise.
QString pageDayValue(const DayMarks& marks, bool persian);

// The panel's cell: the title alone; its value lists "Today", "Public holiday"
// and "Personal items" where they apply, joined by ", " in both languages.
QString panelDayLabel(const DayMarks& marks, bool persian);
QString panelDayValue(const DayMarks& marks, bool persian);

} // namespace tirak
