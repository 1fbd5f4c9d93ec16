/*
 * Turns the calendar store's occurrences into sorted events for a range of civil days. Both read
 * overloads end in readNamingCutShort, which checks the request and access, picks the calendars,
 * fetches a window of instants, and only then decides by civil day what belongs. colorHex and
 * eventID supply the text fields of each event and depend on nothing but their arguments.
 */
#include "TirakCore/events/PersonalAgenda.h"

#include "TirakCore/storage/SharedSpace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tirak {

namespace {

CalendarStore openStore() { return CalendarStore(CalendarStore::Folders::ofThisProcess(), SharedSpace::defaults()); }

} // namespace

bool PersonalAgenda::hasReadAccess() { return openStore().hasReadAccess(); }

std::vector<SharedEvent> PersonalAgenda::read(const CivilDay& from, const CivilDay& through,
                                              const std::optional<std::set<std::string>>& calendarIDs,
                                              const TimeZoneID& zone, std::stop_token stop)
{
    // Tested before openStore so that a request with no possible result does not open the store;
    // readNamingCutShort repeats the test for callers that bring their own.
    if (through < from || (calendarIDs && calendarIDs->empty())) return {};
    return read(openStore(), from, through, calendarIDs, zone, std::move(stop));
}

std::vector<SharedEvent> PersonalAgenda::read(const CalendarStore& store, const CivilDay& from,
                                              const CivilDay& through,
                                              const std::optional<std::set<std::string>>& calendarIDs,
                                              const TimeZoneID& zone, std::stop_token stop)
{
    return readNamingCutShort(store, from, through, calendarIDs, zone, std::move(stop)).events;
}

PersonalAgenda::Reading PersonalAgenda::readNamingCutShort(const CalendarStore& store, const CivilDay& from,
                                                           const CivilDay& through,
                                                           const std::optional<std::set<std::string>>& calendarIDs,
                                                           const TimeZoneID& zone, std::stop_token stop)
{
    if (through < from || (calendarIDs && calendarIDs->empty())) return {};
    if (!store.hasReadAccess() || stop.stop_requested()) return {};

    auto calendars = store.calendars(stop);
    if (calendarIDs)
        std::erase_if(calendars,
                      [&](const PersonalCalendar& calendar) { return !calendarIDs->contains(calendar.identifier); });
    // Identifiers in the selection that match no calendar simply drop out, which can leave nothing
    // to read.
    if (calendars.empty()) return {};

    // One civil day wider on each side: the store's window is in instants,
    // while the events' days are settled below in `zone`.
    const Date windowStart = from.addingDays(-1).interval(zone).start;
    // For 10 March alone the window runs from the start of 9 March to the end of 11 March in
    // `zone`.
    const Date windowEnd = through.addingDays(1).interval(zone).end;
    const auto [fetched, cutShort] = store.read(windowStart, windowEnd, calendars, zone, stop);
    // Access or the stop may have changed during the read, so a result that could be partial is
    // dropped whole, cutShort included.
    if (!store.hasReadAccess() || stop.stop_requested()) return {};

    std::map<std::string, std::string> colors;
    for (const auto& calendar : calendars) colors[calendar.identifier] = colorHex(calendar.color);

    Reading reading{{}, cutShort};
    std::vector<SharedEvent>& events = reading.events;
    for (const CalendarEvent& fetchedEvent : fetched) {
        if (fetchedEvent.end < fetchedEvent.start) continue;
        // The occurrence date goes into the id because the occurrences of a series can share one
        // event identifier. An event without its own zone takes the agenda's, which then fixes the
        // civil days of an all-day event.
        SharedEvent event(eventID(fetchedEvent.calendarIdentifier, fetchedEvent.eventIdentifier,
                                  fetchedEvent.occurrenceDate),
                          fetchedEvent.title.value_or("\u2014"), fetchedEvent.start, fetchedEvent.end,
                          fetchedEvent.allDay, colors[fetchedEvent.calendarIdentifier],
                          fetchedEvent.calendarIdentifier, fetchedEvent.timeZone.value_or(zone));
        // The widened window let in events of the neighbouring days.
        const auto days = event.days(zone);
        // Keeps events that overlap the range at either end: with `from` at 10 March, one covering
        // 9 to 10 March stays and one ending on 9 March goes.
        if (!days || days->first > through || days->second < from) continue;
        events.push_back(std::move(event));
    }
    std::stable_sort(events.begin(), events.end(), [](const SharedEvent& a, const SharedEvent& b) {
        if (a.allDay != b.allDay) return a.allDay;
        if (a.start != b.start) return a.start < b.start;
        return a.id < b.id;
    });
    return reading;
}

std::string PersonalAgenda::colorHex(const std::optional<CalendarColor>& color)
{
    if (!color) return "347760";
    const auto byte = [](double component) {
        // Written as a negation because comparisons with NaN are false; a plain `component < 0`
        // would let NaN through to lround, whose result is then unspecified.
        if (!(component >= 0)) return 0L; // also not a number
        // 0.5 gives 127.5, which lround takes away from zero to 128, written "80".
        return std::lround(std::min(component, 1.0) * 255);
    };
    char text[7];
    std::snprintf(text, sizeof text, "%02lX%02lX%02lX", static_cast<unsigned long>(byte(color->red)),
                  static_cast<unsigned long>(byte(color->green)), static_cast<unsigned long>(byte(color->blue)));
    return text;
}

std::string PersonalAgenda::eventID(const std::string& calendarID, const std::string& eventID, Date occurrence)
{
    char digits[64];
    const double seconds = secondsSinceReferenceDate(occurrence);
    const auto written = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed);
    std::string text(digits, written.ptr);
    // Whole seconds come out of to_chars without a point: 86400 becomes "86400.0", and the id then
    // reads "work|42|86400.0".
    if (text.find('.') == std::string::npos) text += ".0";
    return calendarID + '|' + eventID + '|' + text;
}

} // namespace tirak
