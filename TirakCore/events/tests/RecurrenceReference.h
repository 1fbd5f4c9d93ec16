#pragma once

// What the calendar store must show of a series whose rule libical walks
// from its start (RecurrenceWalk.h): the reference that the store's
// expansion is compared with. Wall times are read as RFC 5545 reads
// them: a time a clock change skips with the offset before the change, a
// repeated one at its first pass; dates before 15 October 1582 are Julian,
// as in ICU's calendar, which libical steps with.

#include "TirakCore/events/tests/CalendarStoreTestSupport.h"
#include "TirakCore/testing/RecurrenceWalk.h"

#include <libical/ical.h>
#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/tztrans.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tirak::testing {

inline icaltimetype wallTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    icaltimetype wall = icaltime_null_time();
    wall.year = year, wall.month = month, wall.day = day;
    wall.hour = hour, wall.minute = minute, wall.second = second;
    return wall;
}

inline icaltimetype dateOnly(icaltimetype wall)
{
    wall.is_date = 1;
    wall.hour = wall.minute = wall.second = 0;
    wall.zone = nullptr;
    return wall;
}

inline std::tuple<int, int, int> dayOf(const icaltimetype& wall) { return {wall.year, wall.month, wall.day}; }

inline std::tuple<int, int, int, int, int, int> fieldsOf(const icaltimetype& wall)
{
    return {wall.year, wall.month, wall.day, wall.is_date ? 0 : wall.hour, wall.is_date ? 0 : wall.minute,
            wall.is_date ? 0 : wall.second};
}

// "20240131T093000", "20240131" for a date, with "Z" for a time in UTC.
inline std::string icalText(const icaltimetype& wall)
{
    char text[32];
    if (wall.is_date)
        std::snprintf(text, sizeof text, "%04d%02d%02d", wall.year, wall.month, wall.day);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", wall.year, wall.month, wall.day, wall.hour,
                      wall.minute, wall.second, icaltime_is_utc(wall) ? "Z" : "");
    return text;
}

// The wall time `days` and `seconds` later in ICU's calendar (Julian before the change).
inline icaltimetype addingCalendarTime(icaltimetype wall, int days, int seconds = 0)
{
    UErrorCode status = U_ZERO_ERROR;
    thread_local icu::GregorianCalendar calendar(icu::TimeZone::getGMT()->clone(), status);
    calendar.clear();
    if (wall.is_date)
        calendar.set(wall.year, wall.month - 1, wall.day, 12, 0, 0);
    else
        calendar.set(wall.year, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second);
    calendar.add(UCAL_DATE, days, status);
    if (seconds) calendar.add(UCAL_SECOND, seconds, status);
    wall.year = calendar.get(UCAL_EXTENDED_YEAR, status);
    wall.month = calendar.get(UCAL_MONTH, status) + 1;
    wall.day = calendar.get(UCAL_DATE, status);
    if (!wall.is_date) {
        wall.hour = calendar.get(UCAL_HOUR_OF_DAY, status);
        wall.minute = calendar.get(UCAL_MINUTE, status);
        wall.second = calendar.get(UCAL_SECOND, status);
    }
    return wall;
}

// The wall times of one ICU zone.
class ZoneWalls {
public:
    explicit ZoneWalls(const std::string& zone)
        : zone_(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)))
    {
        UErrorCode status = U_ZERO_ERROR;
        first_ = std::make_unique<icu::GregorianCalendar>(zone_->clone(), status);
        last_ = std::make_unique<icu::GregorianCalendar>(zone_->clone(), status);
        for (icu::Calendar* calendar : {first_.get(), last_.get()})
            calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
        first_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        last_->setRepeatedWallTimeOption(UCAL_WALLTIME_LAST);
    }

    // A date is its midnight.
    Date instant(const icaltimetype& wall) const { return instantBy(*first_, wall); }

    icaltimetype wall(Date instant) const
    {
        UErrorCode status = U_ZERO_ERROR;
        const auto seconds = std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count();
        first_->setTime(static_cast<UDate>(seconds) * 1000.0, status);
        return wallTime(first_->get(UCAL_EXTENDED_YEAR, status), first_->get(UCAL_MONTH, status) + 1,
                        first_->get(UCAL_DATE, status), first_->get(UCAL_HOUR_OF_DAY, status),
                        first_->get(UCAL_MINUTE, status), first_->get(UCAL_SECOND, status));
    }

    // Whether a clock change skips or repeats the wall time.
    bool atChange(const icaltimetype& wall) const
    {
        const Date first = instant(wall);
        if (first != instantBy(*last_, wall)) return true;
        return fieldsOf(this->wall(first)) != fieldsOf(wall);
    }

    // Whether the zone's offset changes within `margin` of `instant`.
    bool changesNear(Date instant, std::chrono::microseconds margin) const
    {
        return !changes(instant - margin, instant + margin).empty();
    }

    // The offset changes from `from` through `through`.
    std::vector<Date> changes(Date from, Date through) const
    {
        std::vector<Date> found;
        const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(zone_.get());
        if (!basic) return found;
        const auto offset = [](const icu::TimeZoneRule* rule) { return rule->getRawOffset() + rule->getDSTSavings(); };
        UDate base = static_cast<UDate>(std::chrono::floor<std::chrono::milliseconds>(from).time_since_epoch().count());
        icu::TimeZoneTransition transition;
        while (basic->getNextTransition(base, false, transition)) {
            const Date at{std::chrono::milliseconds(static_cast<std::int64_t>(transition.getTime()))};
            if (at > through) break;
            if (offset(transition.getFrom()) != offset(transition.getTo())) found.push_back(at);
            base = transition.getTime();
        }
        return found;
    }

private:
    static Date instantBy(icu::Calendar& calendar, const icaltimetype& wall)
    {
        UErrorCode status = U_ZERO_ERROR;
        calendar.clear();
        if (wall.is_date)
            calendar.set(wall.year, wall.month - 1, wall.day, 0, 0, 0);
        else
            calendar.set(wall.year, wall.month - 1, wall.day, wall.hour, wall.minute, wall.second);
        return Date(std::chrono::milliseconds(static_cast<std::int64_t>(calendar.getTime(status))));
    }

    std::unique_ptr<icu::TimeZone> zone_;
    std::unique_ptr<icu::Calendar> first_;
    std::unique_ptr<icu::Calendar> last_;
};

// The wall times of a zone, made once a thread: ICU builds a zone and its calendars slowly.
inline const ZoneWalls& wallsOf(const std::string& zone)
{
    thread_local std::map<std::string, std::unique_ptr<ZoneWalls>> made;
    auto& walls = made[zone];
    if (!walls) walls = std::make_unique<ZoneWalls>(zone);
    return *walls;
}

// An instant as "2024-03-31T01:30:00Z", readable in a failure: in ICU's calendar, as the file's dates.
inline std::string utcText(Date instant)
{
    const icaltimetype wall = wallsOf("UTC").wall(instant);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", wall.year, wall.month, wall.day, wall.hour,
                  wall.minute, wall.second);
    return text;
}

// A series and its overrides as one calendar file holds them. Wall times are
// in the series' zone, dates for an all-day series; a value whose zone is
// UTC is written and read in UTC.
struct RecurringEvent {
    std::string zone; // a TZID, "UTC" for times in UTC, empty for floating times
    icaltimetype start = icaltime_null_time(); // a date for an all-day series
    // Its length: nominal days and exact seconds, as DTEND (the wall time that
    // much later) or as DURATION. An all-day series lasts whole days.
    int lengthDays = 0;
    int lengthSeconds = 0;
    bool lengthAsDuration = false;
    std::string rule; // the RRULE's value; none when empty
    std::vector<icaltimetype> excluded; // EXDATE values
    std::vector<icaltimetype> extra;    // RDATE values
    struct Override {
        icaltimetype original; // RECURRENCE-ID
        icaltimetype start;
        int minutes = 0; // its length; days for an all-day series
        bool cancelled = false;
    };
    std::vector<Override> overrides;

    bool allDay() const { return start.is_date != 0; }

    // "NAME;TZID=…:value", "NAME;VALUE=DATE:…", "NAME:…Z", "NAME:…".
    std::string property(const std::string& name, const icaltimetype& wall) const
    {
        if (wall.is_date) return name + ";VALUE=DATE:" + icalText(wall) + "\r\n";
        if (icaltime_is_utc(wall)) return name + ":" + icalText(wall) + "\r\n";
        if (zone == "UTC") {
            icaltimetype utc = wall;
            utc.zone = icaltimezone_get_utc_timezone();
            return name + ":" + icalText(utc) + "\r\n";
        }
        if (zone.empty()) return name + ":" + icalText(wall) + "\r\n";
        return name + ";TZID=" + zone + ":" + icalText(wall) + "\r\n";
    }

    static icaltimetype endWall(const icaltimetype& from, int days, int seconds)
    {
        return addingCalendarTime(from, days, from.is_date ? 0 : seconds);
    }

    std::string length() const
    {
        if (!lengthAsDuration) return property("DTEND", endWall(start, lengthDays, lengthSeconds));
        std::string text = "DURATION:P" + std::to_string(lengthDays) + "D";
        if (lengthSeconds) text += "T" + std::to_string(lengthSeconds) + "S";
        return text + "\r\n";
    }

    std::string text() const
    {
        std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:series\r\nSUMMARY:S\r\n";
        text += property("DTSTART", start) + length();
        if (!rule.empty()) text += "RRULE:" + rule + "\r\n";
        for (const auto& value : extra) text += property("RDATE", value);
        for (const auto& value : excluded) text += property("EXDATE", value);
        text += "END:VEVENT\r\n";
        for (const auto& moved : overrides) {
            text += "BEGIN:VEVENT\r\nUID:series\r\nSUMMARY:Moved\r\n" + property("RECURRENCE-ID", moved.original);
            text += property("DTSTART", moved.start);
            text += property("DTEND", allDay() ? addingCalendarTime(moved.start, moved.minutes)
                                               : endWall(moved.start, 0, moved.minutes * 60));
            if (moved.cancelled) text += "STATUS:CANCELLED\r\n";
            text += "END:VEVENT\r\n";
        }
        return text + "END:VCALENDAR\r\n";
    }
};

// What a read of the series must show, found from libical's walk of its rule
// from its start, and whether anything it shows or leaves out depends on how a
// clock change is read.
struct ReferenceRead {
    std::vector<Seen> occurrences; // sorted
    bool capped = false;           // the walk reached its cap: no reference
    bool atChange = false;
};

inline bool bySeen(const Seen& a, const Seen& b)
{
    return std::tie(a.start, a.title, a.end, a.occurrence) < std::tie(b.start, b.title, b.end, b.occurrence);
}

// The store's rules for a series: its start is always an occurrence; the
// rule's walk; RDATEs, a date one at the start's time of day; EXDATE dates
// remove whatever falls on them in the series' clock, EXDATE times the
// occurrence at that instant; an override replaces the occurrence that
// starts at its RECURRENCE-ID and shows unless cancelled. A timed DTEND
// lasts the exact time from DTSTART; DURATION's days are wall-clock days.
// A time in UTC as UNTIL keeps every time whose instant is at or before it,
// whatever their order; a local UNTIL ends the walk at its first wall time
// past it, a date after its whole day. An all-day series ends on the date of
// its UNTIL, even of one in UTC. Floating times and dates are placed in
// `floatingZone`. Occurrences that touch from … through (both included) show.
inline ReferenceRead referenceRead(const RecurringEvent& event, Date from, Date through, const TimeZoneID& floatingZone,
                                   std::int64_t maxSteps)
{
    using namespace std::chrono;
    ReferenceRead result;
    const bool allDay = event.allDay();
    const ZoneWalls& series = wallsOf(allDay || event.zone.empty() ? floatingZone.id : event.zone);
    const ZoneWalls& utc = wallsOf("UTC");
    const auto instantOf = [&](const icaltimetype& wall) {
        return icaltime_is_utc(wall) ? utc.instant(wall) : series.instant(wall);
    };
    // Only the times that reach near the window decide whether it is at a change.
    const microseconds reach = days(2 + event.lengthDays) + seconds(event.lengthSeconds);
    const auto near = [&](Date at) { return at >= from - reach && at <= through + reach; };
    const auto noteWall = [&](const icaltimetype& wall) {
        if (!icaltime_is_utc(wall) && near(instantOf(wall)) && series.atChange(wall)) result.atChange = true;
    };

    struct Occurrence {
        icaltimetype wall;
        Date start;
        Date end;
    };
    // A DTEND lasts as long from every start as from the first: where a change meets those two, everywhere.
    microseconds timedExtra(0);
    if (!allDay && !event.lengthAsDuration) {
        const icaltimetype end = RecurringEvent::endWall(event.start, event.lengthDays, event.lengthSeconds);
        timedExtra = instantOf(end) - instantOf(event.start);
        if (series.atChange(event.start) || series.atChange(end)) result.atChange = true;
    }
    const auto occurrenceAt = [&](icaltimetype wall, std::optional<Date> start = std::nullopt) {
        wall = allDay ? dateOnly(wall) : wall;
        wall.zone = nullptr;
        Occurrence occurrence{wall, start.value_or(instantOf(wall)), {}};
        noteWall(wall);
        if (allDay) {
            const icaltimetype end = addingCalendarTime(wall, event.lengthDays);
            noteWall(end);
            occurrence.end = instantOf(end);
        } else if (event.lengthAsDuration) {
            Date end = occurrence.start;
            if (event.lengthDays) {
                const icaltimetype later = addingCalendarTime(wall, event.lengthDays);
                noteWall(later);
                end = instantOf(later);
            }
            occurrence.end = end + seconds(event.lengthSeconds);
        } else {
            occurrence.end = occurrence.start + timedExtra;
        }
        return occurrence;
    };
    std::map<Date, Occurrence> found;
    const auto add = [&](const Occurrence& occurrence) {
        if (occurrence.start <= through && occurrence.end >= from) found.emplace(occurrence.start, occurrence);
    };
    add(occurrenceAt(event.start));

    if (!event.rule.empty()) {
        const ParsedRule parsed(event.rule);
        icalrecurrencetype rule = *parsed;
        const icaltimetype until = rule.until;
        rule.until = icaltime_null_time();
        std::optional<Date> untilInstant;
        if (!icaltime_is_null_time(until) && !until.is_date && icaltime_is_utc(until) && !allDay) {
            untilInstant = utc.instant(until);
            if (series.changesNear(*untilInstant, days(1))) result.atChange = true;
        }
        // Wall times a day or more away from an instant are on its side of it, whatever the offsets: the
        // walk compares those without a conversion.
        const auto wallBefore = [&](Date instant) { return fieldsOf(series.wall(instant - days(1))); };
        const auto wallAfter = [&](Date instant) { return fieldsOf(series.wall(instant + days(1))); };
        // libical may give a period's times out of order (week numbers, listed hours), a day's at most for
        // steps of a day or less: the walk goes a period past the window, and past a UTC UNTIL.
        const microseconds beyond = rule.freq == ICAL_YEARLY_RECURRENCE    ? days(800)
                                    : rule.freq == ICAL_MONTHLY_RECURRENCE ? days(70)
                                    : rule.freq == ICAL_WEEKLY_RECURRENCE  ? days(21)
                                                                           : days(2);
        const auto surelyBeforeUntil = untilInstant ? wallBefore(*untilInstant) : fieldsOf(until);
        const auto surelyPastUntil = untilInstant ? wallAfter(*untilInstant + beyond) : fieldsOf(until);
        // Whether the walk is past UNTIL, and whether this time is.
        const auto walkPastUntil = [&](const icaltimetype& wall) {
            if (icaltime_is_null_time(until)) return false;
            if (untilInstant) return fieldsOf(wall) > surelyPastUntil;
            if (until.is_date || allDay) return dayOf(wall) > dayOf(until);
            return fieldsOf(wall) > fieldsOf(until);
        };
        const auto pastUntil = [&](const icaltimetype& wall) {
            return untilInstant && fieldsOf(wall) > surelyBeforeUntil && series.instant(wall) > *untilInstant;
        };
        const auto surelyBeforeWindow = wallBefore(from - reach);
        const auto surelyPastWindow = wallAfter(through + beyond);
        icaltimetype start = event.start;
        start.zone = nullptr;
        const WalkEnd end = walkRule(rule, start, maxSteps, [&](icaltimetype next) {
            next.zone = nullptr;
            if (allDay) next = dateOnly(next);
            if (walkPastUntil(next)) return false;
            if (pastUntil(next)) return true;
            if (fieldsOf(next) > surelyPastWindow) return false;
            if (fieldsOf(next) < surelyBeforeWindow) return true;
            add(occurrenceAt(next));
            return true;
        });
        if (end == WalkEnd::capped) result.capped = true;
    }

    for (const icaltimetype& value : event.extra) {
        if (allDay || value.is_date) {
            icaltimetype wall = event.start;
            wall.year = value.year, wall.month = value.month, wall.day = value.day;
            add(occurrenceAt(wall));
        } else {
            noteWall(value);
            const Date start = instantOf(value);
            add(occurrenceAt(series.wall(start), start));
        }
    }
    for (const icaltimetype& value : event.excluded) {
        if (allDay || value.is_date) {
            std::erase_if(found, [&](const auto& entry) { return dayOf(entry.second.wall) == dayOf(value); });
        } else {
            noteWall(value);
            found.erase(instantOf(value));
        }
    }
    for (const auto& moved : event.overrides) {
        const Date original = moved.original.is_date ? wallsOf(floatingZone.id).instant(moved.original)
                                                     : instantOf(moved.original);
        if (!moved.original.is_date) noteWall(moved.original);
        found.erase(original);
        if (moved.cancelled) continue;
        noteWall(moved.start);
        const icaltimetype endWall = allDay ? addingCalendarTime(moved.start, moved.minutes)
                                            : event.endWall(moved.start, 0, moved.minutes * 60);
        noteWall(endWall);
        const Date start = instantOf(moved.start), end = instantOf(endWall);
        if (start <= through && end >= from) result.occurrences.push_back({"Moved", start, end, original});
    }
    for (const auto& [start, occurrence] : found)
        result.occurrences.push_back({"S", occurrence.start, occurrence.end, start});
    std::sort(result.occurrences.begin(), result.occurrences.end(), bySeen);
    for (const Date at : {from, through})
        if (series.changesNear(at, reach)) result.atChange = true;
    return result;
}

// Occurrences as a failure shows them: "start … end (@occurrence) title", one a line.
inline std::string describe(const std::vector<Seen>& occurrences)
{
    std::string text;
    for (const auto& occurrence : occurrences)
        text += "  " + utcText(occurrence.start) + " .. " + utcText(occurrence.end) + " (@"
                + utcText(occurrence.occurrence) + ") " + occurrence.title + "\n";
    return text.empty() ? "  (none)\n" : text;
}

} // namespace tirak::testing
