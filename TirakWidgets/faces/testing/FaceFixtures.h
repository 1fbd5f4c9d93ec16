#pragma once

// Entries, occasions and environments for the face tests, the screenshots
// and the benchmark: a fixed day (Tuesday 22 Ordibehesht 1405, 12 May 2026),
// tasks in every stage and one personal event.

#include "TirakCore/calendar/Occasion.h"
#include "TirakWidgets/faces/calendar/CalendarFace.h"
#include "TirakWidgets/timelines/TirakEntry.h"

#include <string>
#include <vector>

namespace tirak::widgets::face::fixtures {

inline CivilDay day(std::int64_t year, std::int64_t month, std::int64_t d) { return *CivilDay::validated(year, month, d); }
inline CivilDay today() { return day(1405, 2, 22); }

inline TirakEntry entryOn(CivilDay on, bool persian)
{
    TirakEntry entry(dateFromSecondsSince1970(1'778'565'600), on); // 2026-05-12 06:00 UTC
    entry.persian = persian;
    return entry;
}

inline BoardTask task(int n, std::string title, TaskColumn column, std::int64_t position,
                      std::optional<CivilDay> due = std::nullopt)
{
    BoardTask t;
    t.id = *Uuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')).toStdString());
    t.title = std::move(title);
    t.column = column;
    t.position = position;
    t.dueDate = due;
    return t;
}

inline SharedEvent event(std::string id, std::string title)
{
    SharedEvent e;
    e.id = std::move(id);
    e.title = std::move(title);
    return e;
}

inline Occasion occasion(std::string id, std::string title, bool holiday, bool international = false,
                         bool provisional = false)
{
    Occasion o;
    o.id = id;
    o.persianTitle = title + " (fa)";
    o.englishTitle = title;
    o.isPublicHoliday = holiday;
    o.isInternational = international;
    o.isProvisional = provisional;
    return o;
}

// A board in every stage, titles in the entry's language.
inline std::vector<BoardTask> sampleBoard(bool persian)
{
    const auto t = [&](const char* fa, const char* en) { return std::string(persian ? fa : en); };
    return {
        task(1, t("تمدید بیمهٔ خودرو", "Renew the car insurance"), TaskColumn::todo, 0, today()),
        task(2, t("آماده کردن گزارش فصلی فروش برای جلسه", "Prepare the quarterly sales report for the meeting"),
             TaskColumn::todo, 1, day(1405, 2, 28)),
        task(3, t("خرید هدیهٔ تولد", "Buy a birthday present"), TaskColumn::todo, 2),
        task(4, t("پاسخ به ایمیل‌های مشتری", "Answer the client's emails"), TaskColumn::todo, 3),
        task(5, t("طراحی صفحهٔ اصلی", "Design the home page"), TaskColumn::inProgress, 0, day(1405, 3, 2)),
        task(6, t("پرداخت قبض برق", "Pay the electricity bill"), TaskColumn::done, 0),
    };
}

// The sample day: a board, one event, an ordinary occasion and a holiday a
// week later, so the grid, the agenda and the board all have something.
inline TirakEntry sampleEntry(bool persian)
{
    TirakEntry entry = entryOn(today(), persian);
    entry.cards = sampleBoard(persian);
    entry.events = {event("design-review", persian ? "جلسهٔ طراحی" : "Design review")};
    return entry;
}

inline OccasionLookup sampleOccasions()
{
    return [](const CivilDay& d) -> std::vector<Occasion> {
        if (d == today()) return {occasion("day-of-tiles", "Day of Persian tiles", false)};
        if (d == day(1405, 2, 29)) return {occasion("holiday", "A public holiday", true)};
        return {};
    };
}

} // namespace tirak::widgets::face::fixtures
