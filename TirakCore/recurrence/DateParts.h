#pragma once

// What a rule's parts say, read as libical's iterator reads them: the lists
// of its struct, and the dates the parts on dates keep in a rule of seconds,
// minutes, hours or days, in its calendar scale.

#include "TirakCore/recurrence/DayNumbers.h"

#include <libical/ical.h>

#include <bitset>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace tirak::recurrence {

class ScaleDays;

bool has(const short* parts);

template <std::size_t size>
std::int64_t countOf(const short (&parts)[size])
{
    std::int64_t count = 0;
    while (count < static_cast<std::int64_t>(size) && parts[count] != ICAL_RECURRENCE_ARRAY_MAX) ++count;
    return count;
}

template <typename Value = int, std::size_t size>
std::vector<Value> listOf(const short (&parts)[size])
{
    std::vector<Value> values;
    for (std::size_t i = 0; i < size && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) values.push_back(parts[i]);
    return values;
}

template <std::size_t size>
bool within(const short (&parts)[size], int highest)
{
    for (std::size_t i = 0; i < size && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (parts[i] < 0 || parts[i] > highest) return false;
    return true;
}

// A time part libical checks against a date start's midnight: without 0 it keeps no time.
template <std::size_t size>
bool leavesOutMidnight(const short (&parts)[size])
{
    if (!has(parts)) return false;
    for (std::size_t i = 0; i < size && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (parts[i] == 0) return false;
    return true;
}

// The values libical compares a field with; others never match it.
template <std::size_t bits, std::size_t size>
std::optional<std::bitset<bits>> valuesOf(const short (&parts)[size])
{
    if (!has(parts)) return std::nullopt;
    std::bitset<bits> values;
    for (std::size_t i = 0; i < size && parts[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (parts[i] >= 0 && static_cast<std::size_t>(parts[i]) < bits) values.set(static_cast<std::size_t>(parts[i]));
    return values;
}

// The parts on dates of a rule of seconds, minutes, hours or days, which
// keep or drop each date whole. libical compares their values with the
// date's as they stand: a weekday with a position, a day counted from the
// month's or the year's end, keeps no date. In another scale than the
// Gregorian the months and days are the scale's (ScaleDays), asked of ICU.
class DateParts {
public:
    static DateParts of(const icalrecurrencetype& rule, const CalendarDate& start);

    // libical refuses the rule: a scale ICU does not know, parts past the scale's largest values.
    bool never() const { return never_; }
    bool any() const { return weekdays_ || monthDays_ || months_ || yearDays_ || scale_; }
    // Whether only weekdays are named, so that the dates kept repeat every week.
    bool onWeekdaysAlone() const { return weekdays_ && !monthDays_ && !months_ && !yearDays_ && !scale_; }
    bool keeps(DayNumber day) const;
    // What looking at a day costs: a weekday is arithmetic, a date's month and day a few divisions more.
    std::int64_t unitsPerDay() const { return monthDays_ || months_ || yearDays_ || scale_ ? 2 : 1; }
    // The work the scale's calendar took since last asked, made and answering, in units of a walk's
    // work; none in the Gregorian.
    std::int64_t spent() const;
    // The days after the start that libical takes its first step on: a daily rule in another scale
    // begins where its interval does, reckoned in the scale.
    int startsLaterBy() const { return laterDays_; }

private:
    std::optional<std::bitset<8>> weekdays_;
    std::optional<std::bitset<32>> monthDays_;
    std::optional<std::bitset<13>> months_;
    std::optional<std::bitset<367>> yearDays_;
    // Shared by the copies of a series, which walk one at a time.
    std::shared_ptr<ScaleDays> scale_;
    bool never_ = false;
    int laterDays_ = 0;
    mutable std::int64_t made_ = 0;
};

// A rule of seconds, minutes, hours or days: libical steps it by a fixed
// time and drops the steps its parts refuse one by one, inside one call.
bool stepsByFixedTime(const icalrecurrencetype& rule);

} // namespace tirak::recurrence
