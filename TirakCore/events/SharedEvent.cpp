/*
 * Settles which civil days an event covers and codes events as JSON. The constructor pins an
 * all-day event to its days in its own zone, as a first day and an exclusive end; days() turns
 * that into an inclusive pair, or works out a timed event's days in the zone asked for, and
 * occurs() tests against the pair. Decoding fills the fields directly, so pinned days come from
 * the JSON and are not derived again.
 */
#include "TirakCore/events/SharedEvent.h"

#include <ostream>

namespace tirak {

namespace {

// The day containing the instant's end, unless the instant is exactly that
// day's start: an exclusive end at midnight belongs to the day before.
CivilDay dayEndingAt(Date end, const TimeZoneID& zone)
{
    const CivilDay day = CivilDay::from(end, zone);
    // An end at 11 March 00:00 lies in 11 March and equals its start, so the result is 10 March;
    // an end at 00:01 gives 11 March.
    return end == day.interval(zone).start ? day.addingDays(-1) : day;
}

} // namespace

SharedEvent::SharedEvent(std::string id, std::string title, Date start, Date end, bool allDay, std::string colorHex,
                         std::optional<std::string> calendarID, const TimeZoneID& eventZone)
    : id(std::move(id))
    , title(std::move(title))
    , start(start)
    , end(end)
    , allDay(allDay)
    , colorHex(std::move(colorHex))
    , calendarID(std::move(calendarID))
{
    if (!allDay) return;
    allDayStart = CivilDay::from(start, eventZone);
    // Stores end all-day events either at the last second of their last day or
    // at the midnight after it; both give the same exclusive end.
    CivilDay last = CivilDay::from(end, eventZone);
    // For an event on 10 March, an end at 23:59:59 lies in 10 March and moves on to 11 March; an
    // end at 11 March 00:00 is already there and stays.
    if (end != last.interval(eventZone).start) last = last.addingDays(1);
    allDayEnd = last;
}

std::optional<std::pair<CivilDay, CivilDay>> SharedEvent::days(const TimeZoneID& zone) const
{
    if (end < start) return std::nullopt;
    if (allDay) {
        // The pinned day wins over `zone`; the instants serve only when no day was stored, as in
        // JSON without these members.
        const CivilDay first = allDayStart.value_or(CivilDay::from(start, zone));
        const CivilDay last = allDayEnd.value_or(CivilDay::from(end, zone)).addingDays(-1);
        // If start and end are both midnight of 10 March, the exclusive end is 10 March too and
        // `last` falls on 9 March, before `first`.
        return std::pair{first, std::max(first, last)}; // at least its first day
    }
    // Timed events move with the zone: 22:30 to 23:30 UTC on 10 March 2024 is 10 March in UTC but
    // 11 March in Tehran.
    const CivilDay first = CivilDay::from(start, zone);
    // A zero-length event at midnight stays on the day that midnight begins.
    const CivilDay last = start < end ? dayEndingAt(end, zone) : CivilDay::from(end, zone);
    return std::pair{first, last};
}

bool SharedEvent::occurs(const CivilDay& day, const TimeZoneID& zone) const
{
    const auto range = days(zone);
    return range && range->first <= day && day <= range->second;
}

Json SharedEvent::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    json["title"] = title;
    json["start"] = jsonDate(start);
    json["end"] = jsonDate(end);
    json["allDay"] = allDay;
    json["colorHex"] = colorHex;
    if (calendarID) json["calendarID"] = *calendarID;
    if (allDayStart) json["allDayStart"] = allDayStart->toJson();
    if (allDayEnd) json["allDayEnd"] = allDayEnd->toJson();
    return json;
}

std::optional<SharedEvent> SharedEvent::fromJson(const Json& json)
{
    const auto id = stringValue(member(json, "id"));
    const auto title = stringValue(member(json, "title"));
    const auto start = dateValue(member(json, "start"));
    const auto end = dateValue(member(json, "end"));
    const auto allDay = boolValue(member(json, "allDay"));
    const auto colorHex = stringValue(member(json, "colorHex"));
    if (!id || !title || !start || !end || !allDay || !colorHex) return std::nullopt;
    // Built empty because the other constructor needs the event's zone, which the JSON does not
    // hold.
    SharedEvent event;
    event.id = *id;
    event.title = *title;
    event.start = *start;
    event.end = *end;
    event.allDay = *allDay;
    event.colorHex = *colorHex;
    // An absent calendar is fine, but one that is present and not a string rejects the whole
    // event.
    if (const Json* calendar = member(json, "calendarID")) {
        const auto text = stringValue(*calendar);
        if (!text) return std::nullopt;
        event.calendarID = *text;
    }
    // The pairs point at the event's own fields, so one loop body decodes both days in place.
    for (auto [key, slot] : {std::pair{"allDayStart", &event.allDayStart}, std::pair{"allDayEnd", &event.allDayEnd}}) {
        const Json* coded = member(json, key);
        if (!coded) continue;
        const auto decoded = CivilDay::fromJson(*coded);
        if (!std::holds_alternative<CivilDay>(decoded)) return std::nullopt;
        *slot = std::get<CivilDay>(decoded);
    }
    return event;
}

std::ostream& operator<<(std::ostream& out, const SharedEvent& event)
{
    out << '{' << event.id << " \"" << event.title << "\" " << secondsSinceReferenceDate(event.start) << ".."
        << secondsSinceReferenceDate(event.end);
    if (event.allDay) {
        out << " all-day ";
        if (event.allDayStart) out << *event.allDayStart;
        out << "..";
        if (event.allDayEnd) out << *event.allDayEnd;
    }
    return out << '}';
}

} // namespace tirak
