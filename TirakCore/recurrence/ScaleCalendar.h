#pragma once

// The ICU calendar a scale of a type asks ("hebrew", "chinese" …), in the unknown zone (no clock
// changes): for the Chinese and Dangi calendars one of ours that answers as ICU's does from the months
// the build asked ICU for (LunarCalendar), whatever else the process asked; for every other type ICU's
// own. None for a type ICU lacks.

#include <unicode/calendar.h>

#include <memory>
#include <string>

namespace tirak::recurrence {

std::unique_ptr<icu::Calendar> calendarOfType(const std::string& type);

} // namespace tirak::recurrence
