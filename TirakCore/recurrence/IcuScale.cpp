/*
 * Answers a recurrence rule's date questions from one ICU calendar and keeps a running total of
 * what the work costs. LibicalQuestions supplies the order of requests and reaches the calendar
 * through set, field, actualMaximum and add, which book their charge in spent_ before touching it.
 * The calendar's position carries over between requests, so the order of calls affects the
 * answers.
 */
#include "TirakCore/recurrence/IcuScale.h"

#include <cmath>

namespace tirak::recurrence {

namespace {
constexpr double millisPerDay = 86'400'000.0;
}

IcuScale::IcuScale(std::unique_ptr<icu::Calendar> calendar, int weekStart, const std::string& type)
    : LibicalQuestions(weekStart, type)
    , calendar_(std::move(calendar))
    , charges_(costsOf(type))
{
    spent_ = charges_.made();
}

ScaleLimits IcuScale::limits()
{
    // These bounds belong to the calendar as a whole, whatever its position, and add no charge.
    return {calendar_->getMaximum(UCAL_MONTH), calendar_->getMaximum(UCAL_WEEK_OF_YEAR),
            calendar_->getMaximum(UCAL_DAY_OF_MONTH), calendar_->getMaximum(UCAL_DAY_OF_YEAR),
            calendar_->getLeastMaximum(UCAL_DAY_OF_MONTH)};
}

void IcuScale::moveTo(DayNumber day)
{
    // Where it already is, what ICU worked out there still holds.
    const std::int64_t units = charges_.moveTo(day);
    if (units == 0) return;
    spent_ += units;
    UErrorCode status = U_ZERO_ERROR;
    calendar_->setTime(static_cast<double>(day) * millisPerDay, status);
}

DayNumber IcuScale::day()
{
    UErrorCode status = U_ZERO_ERROR;
    // Floor keeps times before 1970 on their own day: one millisecond before it gives -1, where
    // truncation would give 0.
    const auto day = static_cast<DayNumber>(std::floor(calendar_->getTime(status) / millisPerDay));
    spent_ += charges_.time(day);
    return day;
}

ScaleDate IcuScale::date()
{
    const int month = 1 + field(UCAL_MONTH);
    return {field(UCAL_YEAR), field(UCAL_IS_LEAP_MONTH) ? month | leapMonth : month, field(UCAL_DATE)};
}

void IcuScale::set(UCalendarDateFields which, int value)
{
    spent_ += charges_.set();
    calendar_->set(which, value);
}

void IcuScale::setMonthField(int month)
{
    set(UCAL_MONTH, (month & ~leapMonth) - 1);
    // A plain month leaves the leap field as it was, so a mark set for an earlier month can still
    // apply.
    if (month & leapMonth) set(UCAL_IS_LEAP_MONTH, 1);
}

int IcuScale::field(UCalendarDateFields which)
{
    spent_ += charges_.complete();
    UErrorCode status = U_ZERO_ERROR;
    return calendar_->get(which, status);
}

int IcuScale::actualMaximum(UCalendarDateFields which)
{
    // Where the least and greatest maximum agree, the answer cannot vary with the date, and the
    // charge is told so.
    spent_ += charges_.maximum(calendar_->getLeastMaximum(which) == calendar_->getMaximum(which));
    UErrorCode status = U_ZERO_ERROR;
    return calendar_->getActualMaximum(which, status);
}

void IcuScale::add(UCalendarDateFields which, int count)
{
    spent_ += charges_.add();
    UErrorCode status = U_ZERO_ERROR;
    calendar_->add(which, count, status);
    // The time is known after an add, and cheap to ask.
    if (charges_.pricedByYear())
        charges_.near(static_cast<DayNumber>(std::floor(calendar_->getTime(status) / millisPerDay)));
}

} // namespace tirak::recurrence
