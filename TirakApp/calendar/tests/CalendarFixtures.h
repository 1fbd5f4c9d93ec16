/*
 * Builds days, occasions, events and board tasks with preset defaults, so that a test names just
 * the values it cares about. The functions are inline, which lets several test sources include
 * them without clashing definitions.
 */
#pragma once

// Small occasion editions and events for the calendar pages' tests.

#include "TirakCore/calendar/CalendarOccasions.h"
#include "TirakCore/events/EventDayIndex.h"
#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/tasks/BoardTask.h"
#include "TirakCore/testing/TempDir.h"

#include <string>
#include <vector>

namespace tirak::testing {

// The date has to exist in the calendar, since the result is dereferenced without a check.
inline CivilDay day(std::int64_t y, std::int64_t m, std::int64_t d) { return *CivilDay::validated(y, m, d); }

inline Occasion iranian(const std::string& id, const std::string& fa, std::optional<std::string> en, bool holiday)
{
    return Occasion{.id = id, .persianTitle = fa, .englishTitle = std::move(en), .isPublicHoliday = holiday,
                    .isInternational = false, .isProvisional = false, .sourceURL = "https://example.org/1405.pdf#page=2"};
}

// 1405: 14 Ordibehesht a public holiday; 2 Ordibehesht a holiday and an
// occasion without an English title (beside Earth Day, 22 April);
// 20 Ordibehesht an occasion only. International observances come as usual.
inline CalendarOccasions sampleOccasions(const TempDir& folder)
{
    CalendarOccasions occasions{ResourceBundle(folder.path())};
    // One day holds both kinds, so a test can see a holiday and an ordinary occasion side by side,
    // the second with no English title to show.
    occasions.annual[day(1405, 2, 2)] = {iranian("ir-1", "روز آزمون", "Test Day", true),
                                         iranian("ir-2", "بزرگداشت نمونه", std::nullopt, false)};
    occasions.annual[day(1405, 2, 14)] = {iranian("ir-3", "تعطیل نمونه", "Sample Holiday", true)};
    occasions.annual[day(1405, 2, 20)] = {iranian("ir-4", "مناسبت نمونه", "Sample Occasion", false)};
    return occasions;
}

inline SharedEvent allDayEvent(const std::string& id, const CivilDay& on, const std::string& color = "3477AB")
{
    // The interval and the event use the same zone, UTC, so the event spans exactly this day
    // whatever zone the machine is set to.
    const DateInterval interval = on.interval(TimeZoneID::utc());
    return SharedEvent(id, "Event " + id, interval.start, interval.end, true, color, std::string("cal"),
                       TimeZoneID::utc());
}

inline BoardTask task(const std::string& title, TaskColumn column, std::optional<CivilDay> due, int position = 0)
{
    BoardTask result;
    // A random id keeps two tasks with the same title distinct.
    result.id = Uuid::random();
    result.title = title;
    result.column = column;
    result.dueDate = due;
    result.position = position;
    return result;
}

} // namespace tirak::testing
