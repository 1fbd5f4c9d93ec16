#pragma once

// The scale that asks an ICU calendar every answer, as libical asks it.

#include "TirakCore/recurrence/IcuCalendar.h"
#include "TirakCore/recurrence/LibicalQuestions.h"

#include <unicode/calendar.h>

#include <memory>
#include <optional>
#include <string>

namespace tirak::recurrence {

// An ICU calendar in the unknown zone (no clock changes), asked as libical asks it, each answer charged
// at what ICU's work for it costs.
class IcuScale final : public LibicalQuestions<IcuScale> {
    friend LibicalQuestions<IcuScale>;

public:
    IcuScale(std::unique_ptr<icu::Calendar> calendar, int weekStart, const std::string& type);

    ScaleLimits limits() override;

    using LibicalQuestions::moveTo;
    using LibicalQuestions::dayOfYear;
    void moveTo(DayNumber day) override;
    DayNumber day() override;
    ScaleDate date() override;
    void addDays(int count) override { add(UCAL_DAY_OF_MONTH, count); }

private:
    void set(UCalendarDateFields which, int value);
    void setMonthField(int month);
    int field(UCalendarDateFields which);
    int actualMaximum(UCalendarDateFields which);
    void add(UCalendarDateFields which, int count);

    std::unique_ptr<icu::Calendar> calendar_;
    IcuCharges charges_;
};

} // namespace tirak::recurrence
