/*
 * Names and makes ICU's calendars, and estimates what questions to them cost. `costsOf` gives a
 * type's costs in nanoseconds, `AnswerPrices::at` turns them into units for a year, and IcuCharges
 * follows which of a calendar's time and fields are worked out. It holds no calendar itself, so
 * its methods have to be called in step with the calls made on one.
 */
#include "TirakCore/recurrence/IcuCalendar.h"

#include "TirakCore/recurrence/ScaleCalendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <vector>

namespace tirak::recurrence {

namespace {

// The calendars ICU knows by the names a rule's RSCALE gives.
const std::vector<std::string>& knownTypes()
{
    // Read once and then kept, so a type's number stays the same while the program runs. If ICU
    // gives no list, it stays empty and no name is known.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> found;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::StringEnumeration> values(
            icu::Calendar::getKeywordValuesForLocale("calendar", icu::Locale::getRoot(), false, status));
        if (U_FAILURE(status) || !values) return found;
        while (const char* name = values->next(nullptr, status)) {
            if (U_FAILURE(status) || found.size() == mostIcuCalendarTypes) break;
            found.emplace_back(name);
        }
        return found;
    }();
    return names;
}

// The years past 1880 an Umm al-Qura answer sums: its cost grows more slowly past 2100.
std::int64_t yearsSummed(std::int64_t year)
{
    if (year <= 1880) return 0;
    return year <= 2100 ? year - 1880 : 220 + (year - 2100) / 2;
}

} // namespace

int icuCalendarType(const std::string& name)
{
    const auto& types = knownTypes();
    const auto found = std::find(types.begin(), types.end(), name);
    return found == types.end() ? -1 : static_cast<int>(found - types.begin());
}

// `type` must be a number `icuCalendarType` found; for -1 `at` throws.
const std::string& icuCalendarName(int type) { return knownTypes().at(static_cast<std::size_t>(type)); }

std::unique_ptr<icu::Calendar> makeCalendar(const std::string& type, int weekStart)
{
    std::unique_ptr<icu::Calendar> calendar = calendarOfType(type);
    if (!calendar) return nullptr;
    calendar->setMinimalDaysInFirstWeek(4);
    calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekStart));
    return calendar;
}

IcuCosts costsOf(const std::string& type)
{
    // Values follow the order of IcuCosts' fields; those left out keep their defaults, so only Umm
    // al-Qura costs more by the year.
    if (type == "chinese" || type == "dangi") return {500, 1'000, 750, 600, 2'000, 300};
    if (type == "islamic-umalqura") return {660, 430, 520, 1'010, 990, 2'500, 86, 89};
    if (type == "islamic" || type == "islamic-rgsa") return {980, 630, 1'050, 2'000, 1'420, 2'500};
    if (type == "hebrew") return {760, 470, 660, 1'470, 1'240, 2'500};
    return {};
}

AnswerPrices AnswerPrices::at(const IcuCosts& costs, std::int64_t year)
{
    // For Umm al-Qura in 2000 this is 120 years, so fields cost 660 + 86 * 120 = 10980 ns.
    const std::int64_t years = yearsSummed(year);
    return {unitsOf(costs.fields + costs.fieldsPerYear * years), unitsOf(costs.time),
            unitsOf(costs.move + costs.fieldsPerYear * years), unitsOf(costs.add + costs.otherPerYear * years),
            unitsOf(costs.maximum + costs.otherPerYear * years)};
}

IcuCharges::IcuCharges(const IcuCosts& costs)
    : costs_(costs)
    , prices_(AnswerPrices::at(costs, 0))
{
}

std::int64_t IcuCharges::moveTo(DayNumber day)
{
    if (timeKnown_ && knownDay_ == day) return 0;
    timeKnown_ = true;
    fieldsKnown_ = false;
    knownDay_ = day;
    // Comes before the price is read, so the move is charged at the new day's year.
    near(day);
    return prices_.move;
}

std::int64_t IcuCharges::set()
{
    // Of several fields set in a row only the first can be charged.
    const std::int64_t units = fieldsKnown_ ? 0 : prices_.fields;
    fieldsKnown_ = true;
    timeKnown_ = false;
    knownDay_.reset();
    return units;
}

std::int64_t IcuCharges::complete()
{
    std::int64_t units = timeKnown_ ? 0 : prices_.time;
    // Fields that were set are worked out again from the time, so after `set` both are charged.
    if (!timeKnown_ || !fieldsKnown_) units += prices_.fields;
    timeKnown_ = fieldsKnown_ = true;
    return units;
}

std::int64_t IcuCharges::time(DayNumber day)
{
    std::int64_t units = 0;
    if (!timeKnown_) {
        units = prices_.time;
        timeKnown_ = true;
        fieldsKnown_ = false;
    }
    // Remembered so that a `moveTo` to this same day costs nothing.
    knownDay_ = day;
    near(day);
    return units;
}

std::int64_t IcuCharges::add()
{
    const std::int64_t units = complete() + prices_.add;
    fieldsKnown_ = false;
    // The new day is unknown until `time` is told it, so a `moveTo` before that is charged in
    // full.
    knownDay_.reset();
    return units;
}

void IcuCharges::near(DayNumber day)
{
    // Dividing by 365 is close enough for a price: day 47482, 1 January 2100, gives 1970 + 130.
    if (costs_.fieldsPerYear) prices_ = AnswerPrices::at(costs_, 1970 + day / 365);
}

} // namespace tirak::recurrence
