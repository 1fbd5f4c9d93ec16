#pragma once

// The questions libical asks an ICU calendar, asked as it asks them, over the
// fields a scale sets, reads, adds to and finds the largest of: the scale that
// asks ICU each time and the one that shares its answers ask them alike.

#include "TirakCore/recurrence/Scale.h"

#include <unicode/ucal.h>

#include <string>

namespace tirak::recurrence {

template <class Calendar>
class LibicalQuestions : public Scale {
public:
    int dayOfYear(int year, int month, int day, int* weekday) override
    {
        self().set(UCAL_YEAR, year);
        self().setMonthField(month);
        if (day < 0) day += 1 + self().actualMaximum(UCAL_DAY_OF_MONTH);
        self().set(UCAL_DAY_OF_MONTH, day);
        if (weekday) *weekday = self().field(UCAL_DAY_OF_WEEK);
        return self().field(UCAL_DAY_OF_YEAR);
    }
    int daysInMonth(int month, int year) override
    {
        self().set(UCAL_YEAR, year);
        self().setMonthField(month);
        return self().actualMaximum(UCAL_DAY_OF_MONTH);
    }
    int daysInYear(int year) override
    {
        if (year) self().set(UCAL_YEAR, year);
        return self().actualMaximum(UCAL_DAY_OF_YEAR);
    }
    int monthsInYear(int year) override
    {
        if (year) self().set(UCAL_YEAR, year);
        return 1 + self().actualMaximum(UCAL_MONTH);
    }
    int setMonth(int month, icalrecurrencetype_skip skip) override
    {
        self().setMonthField(month);
        self().set(UCAL_DAY_OF_MONTH, 1);
        int reached = 1 + self().field(UCAL_MONTH);
        if (self().field(UCAL_IS_LEAP_MONTH)) reached |= leapMonth;
        if (reached != month) {
            if (skip == ICAL_SKIP_BACKWARD) self().add(UCAL_MONTH, -1);
            else if (skip != ICAL_SKIP_FORWARD) return 0; // ICU itself moves on to the next month
        }
        return 1 + self().field(UCAL_MONTH);
    }
    // Sets the date's fields, as libical returns to a period's start.
    void moveTo(const ScaleDate& date) override
    {
        self().set(UCAL_YEAR, date.year);
        self().setMonthField(date.month);
        self().set(UCAL_DAY_OF_MONTH, date.day);
        self().field(UCAL_DAY_OF_YEAR);
    }
    int runningYear() override { return self().field(UCAL_EXTENDED_YEAR); }
    int weekday() override { return self().field(UCAL_DAY_OF_WEEK); }
    int dayOfYear() override { return self().field(UCAL_DAY_OF_YEAR); }
    void setDayOfYear(int day) override
    {
        if (day < 1) day += daysInYear(0);
        self().set(UCAL_DAY_OF_YEAR, day);
    }
    void addMonths(int count) override { self().add(UCAL_MONTH, count); }
    void addYears(int count) override { self().add(UCAL_YEAR, count); }
    int weekOfYear(int year, int day) override
    {
        self().set(UCAL_YEAR, year);
        if (day < 0) day += daysInYear(0) + 1;
        self().set(UCAL_DAY_OF_YEAR, day);
        return self().field(UCAL_WEEK_OF_YEAR);
    }

    bool hebrew() const override { return hebrew_; }
    bool marksLeapMonths() const override { return marksLeapMonths_; }

protected:
    LibicalQuestions(int weekStart, const std::string& type)
        : Scale(weekStart)
        , hebrew_(type == "hebrew")
        , marksLeapMonths_(type == "chinese" || type == "dangi")
    {
    }

    const bool hebrew_;
    const bool marksLeapMonths_;

private:
    Calendar& self() { return static_cast<Calendar&>(*this); }
};

} // namespace tirak::recurrence
