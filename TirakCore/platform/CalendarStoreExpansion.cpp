#include "TirakCore/platform/CalendarStoreExpansion.h"

#include "TirakCore/platform/CalendarStoreClocks.h"
#include "TirakCore/recurrence/Recurrence.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace tirak::calendarexpansion {

using std::chrono::microseconds;

namespace {

// What reading one event and starting the walk of one rule cost, in steps of a walk: a yearly rule's
// whole walk of a month, started, walked and its day placed, takes some 3 µs.
constexpr std::int64_t stepsPerEvent = 16;
constexpr std::int64_t stepsPerRule = 12;

// An event longer than this (DURATION:P99999999W) is not one anyone keeps,
// and its end would not fit in a date.
constexpr std::int64_t maxEventDays = 3'660'000; // about 10,000 years

// --- Events -----------------------------------------------------------------

struct Occurrence {
    icaltimetype wall; // in the series' clock; a date for all-day events
    Date start;
    Date end;
};

// One VEVENT: a single event, a series, or an override of one occurrence.
struct EventRecord {
    std::optional<std::string> uid;
    std::string identifier;
    std::optional<std::string> title;
    bool cancelled = false;
    bool allDay = false;
    icaltimetype startWall{};
    WallClock clock;
    // end = (lengthDays ? the wall time lengthDays later : start) + extra.
    int lengthDays = 0;
    microseconds extra{0};
    std::optional<Date> recurrenceID;

    Occurrence at(icaltimetype wall) const
    {
        wall = allDay ? asDate(wall) : withoutZone(wall);
        return startingAt(wall, clock.toInstant(wall));
    }

    // A timed occurrence that starts at an instant named by a time of its own.
    Occurrence at(Date start) const { return startingAt(clock.toWall(start), start); }

    Occurrence startingAt(const icaltimetype& wall, Date start) const
    {
        Date end = start;
        if (lengthDays != 0) end = clock.toInstant(addingDays(wall, lengthDays));
        return {wall, start, end + extra};
    }

    // The longest an occurrence lasts, to know how far back one can start and still reach a window.
    microseconds span() const
    {
        using namespace std::chrono;
        // A day of wall-clock time may last longer than 24 h: one more covers it.
        const microseconds nominal = lengthDays == 0 ? microseconds(0) : duration_cast<microseconds>(days(lengthDays + 1));
        return std::max(microseconds(0), nominal + extra);
    }
};

std::optional<EventRecord> readEvent(icalcomponent* event, int position, ZoneBook& zones)
{
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!startProperty) return std::nullopt;
    const icaltimetype start = icalproperty_get_dtstart(startProperty);
    if (!isUsable(start)) return std::nullopt;

    EventRecord record;
    if (const char* uid = icalcomponent_get_uid(event); uid && *uid) record.uid = uid;
    record.identifier = record.uid.value_or("#" + std::to_string(position));
    if (const char* summary = icalcomponent_get_summary(event); summary && *summary) record.title = summary;
    record.cancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
    record.allDay = start.is_date != 0;
    record.clock = record.allDay ? zones.floating() : zones.clockFor(startProperty, start);
    record.startWall = record.allDay ? asDate(start) : withoutZone(start);

    if (icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(endProperty);
        if (!isUsable(end)) {
            record.lengthDays = record.allDay ? 1 : 0;
        } else if (record.allDay) {
            record.lengthDays = static_cast<int>(dayNumberOf(calendarDateOf(end)) - dayNumberOf(calendarDateOf(record.startWall)));
        } else {
            const Date endInstant = end.is_date ? record.clock.toInstant(end)
                                                : zones.clockFor(endProperty, end).toInstant(withoutZone(end));
            record.extra = endInstant - record.clock.toInstant(record.startWall);
        }
    } else if (icalproperty* durationProperty = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype duration = icalproperty_get_duration(durationProperty);
        const int sign = duration.is_neg ? -1 : 1;
        // Days and weeks are nominal (wall-clock days); hours and less are exact.
        const std::int64_t days = sign * (std::int64_t{duration.weeks} * 7 + std::int64_t{duration.days});
        const std::int64_t seconds =
            sign * (std::int64_t{duration.hours} * 3600 + std::int64_t{duration.minutes} * 60 + duration.seconds);
        if (std::abs(days) > maxEventDays || std::abs(seconds) / 86400 > maxEventDays) return std::nullopt;
        if (record.allDay) {
            record.lengthDays = static_cast<int>(days + seconds / 86400);
        } else {
            record.lengthDays = static_cast<int>(days);
            record.extra = std::chrono::seconds(seconds);
        }
    } else {
        record.lengthDays = record.allDay ? 1 : 0;
    }

    if (icalproperty* idProperty = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
        const icaltimetype original = icalproperty_get_recurrenceid(idProperty);
        if (isUsable(original) && original.is_date)
            record.recurrenceID = zones.floating().toInstant(asDate(original));
        else if (isUsable(original))
            record.recurrenceID = zones.clockFor(idProperty, original).toInstant(withoutZone(original));
    }
    return record;
}

using DateKey = std::tuple<int, int, int>;

DateKey dateKey(const icaltimetype& time) { return {time.year, time.month, time.day}; }

class SeriesExpander final : public HeldOccurrences {
public:
    SeriesExpander(const EventRecord& record, icalcomponent* event, const std::set<Date>& moved, ZoneBook& zones,
                   Date windowStart, Date windowEnd, ReadLimits& limits, SeriesAllowance& allowance)
        : record_(record)
        , event_(event)
        , moved_(moved)
        , zones_(zones)
        , windowStart_(windowStart)
        , windowEnd_(windowEnd)
        , walls_(wallWindowOf(record.clock, windowStart - record.span(), windowEnd))
        , limits_(limits)
        , allowance_(allowance)
    {
        allowance_.holding = this;
    }
    ~SeriesExpander() { allowance_.holding = nullptr; }
    SeriesExpander(const SeriesExpander&) = delete;
    SeriesExpander& operator=(const SeriesExpander&) = delete;

    void keepEarliest(std::size_t most) override
    {
        while (found_.size() > most) {
            found_.erase(std::prev(found_.end()));
            allowance_.change(-1);
        }
    }

    // False when the walk stopped before the end of the series' occurrences in the window.
    bool complete() const { return complete_; }

    // The occurrences that overlap the window, by original start, without the excluded and moved ones.
    // Cut short, they are the earliest: what it found up to where every walk of it reached.
    std::map<Date, Occurrence> occurrences()
    {
        // The exclusions come first, so that no occurrence takes a place it would lose later. Without the
        // work for them the series shows nothing rather than an occurrence it excludes.
        if (!readExclusions()) {
            complete_ = false;
            return {};
        }
        // The extra dates are read before the walk, while the work lasts, and join what it finds.
        std::vector<Occurrence> extra;
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_RDATE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_RDATE_PROPERTY)) {
            if (!limits_.take()) {
                // An extra date not read may be the earliest of all.
                complete_ = false;
                return {};
            }
            if (const auto occurrence = extraDate(property)) extra.push_back(*occurrence);
        }
        // The start is always the first occurrence, even when the rule would skip it.
        const Occurrence first = record_.at(record_.startWall);
        add(first);
        int rules = icalcomponent_count_properties(event_, ICAL_RRULE_PROPERTY);
        std::optional<Date> known; // all occurrences up to it are found, when some walk was cut short
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_RRULE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_RRULE_PROPERTY)) {
            allowance_.endable = --rules == 0;
            // A rule gives no time before the start; a walk cut short knows its times up to the last it looked at.
            Date reached = first.start;
            if (limits_.spent() || !expandRule(icalproperty_get_rrule(property), reached)) {
                complete_ = false;
                known = std::min(known.value_or(reached), reached);
            }
        }
        allowance_.endable = false;
        if (known) {
            while (!found_.empty() && std::prev(found_.end())->first > *known) {
                found_.erase(std::prev(found_.end()));
                allowance_.change(-1);
            }
        }
        // Listed in any order: a later one past what the series may hold does not end the look at the rest.
        for (const Occurrence& occurrence : extra)
            if (!known || occurrence.start <= *known) add(occurrence);
        allowance_.holding = nullptr; // handed over
        return std::move(found_);
    }

private:
    bool overlapsWindow(const Occurrence& occurrence) const
    {
        return occurrence.start <= windowEnd_ && occurrence.end >= windowStart_;
    }

    bool excluded(const Occurrence& occurrence) const
    {
        return excludedInstants_.contains(occurrence.start) || moved_.contains(occurrence.start)
               || (!excludedDates_.empty() && excludedDates_.contains(dateKey(occurrence.wall)));
    }

    // Keeps the occurrence when it reaches the window, within what the series may hold: past it, an
    // earlier one than all it holds takes the latest's place, a later one ends the walk.
    bool add(const Occurrence& occurrence)
    {
        if (!overlapsWindow(occurrence) || excluded(occurrence)) return true;
        if (const auto known = found_.find(occurrence.start); known != found_.end()) {
            known->second = occurrence;
            return true;
        }
        if (found_.size() >= allowance_.most) {
            complete_ = false;
            allowance_.filled = true;
            if (found_.empty() || occurrence.start > std::prev(found_.end())->first) return false;
            // Found out of order: the latest gives way.
            found_.erase(std::prev(found_.end()));
            found_.emplace(occurrence.start, occurrence);
            return true;
        }
        found_.emplace(occurrence.start, occurrence);
        allowance_.change(1);
        if (allowance_.room && allowance_.room->held > 2 * maxOccurrencesPerRead) allowance_.room->crowded();
        // Made to give some up: what it finds from now on is later still.
        if (allowance_.filled) complete_ = false;
        return !allowance_.filled;
    }

    // Reads the EXDATEs, a step each; false when the work ran out first.
    bool readExclusions()
    {
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_EXDATE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_EXDATE_PROPERTY)) {
            if (!limits_.take()) return false;
            const icaltimetype value = icalproperty_get_exdate(property);
            if (!isUsable(value)) continue;
            // A date excludes whatever occurs on it in the series' own clock.
            if (record_.allDay || value.is_date)
                excludedDates_.insert(dateKey(value));
            else
                excludedInstants_.insert(zones_.clockFor(property, value).toInstant(withoutZone(value)));
        }
        return true;
    }

    // Walks one rule; false when the walk was cut short before the window's end (the caller says the
    // series is not complete), with `reached` the start of the last time it looked at.
    bool expandRule(icalrecurrencetype rule, Date& reached)
    {
        if (rule.freq == ICAL_NO_RECURRENCE) return true;
        WallSeconds through = walls_.last;
        std::optional<Date> untilInstant;
        if (!icaltime_is_null_time(rule.until)) {
            icaltimetype until = withoutZone(rule.until);
            if (icaltime_is_utc(rule.until) && !rule.until.is_date && !record_.allDay) {
                // A UTC UNTIL names an instant, and the series holds every time at or before it. Near a change
                // the walk gives a time past it before one that is not, so the engine (which ends at its first
                // time past a wall UNTIL) gets none: the walk goes on to the last wall time whose instant may be
                // at or before UNTIL, and the times past it are left out.
                untilInstant = zones_.utc().toInstant(until);
                through = std::min(through, wallWindowOf(record_.clock, *untilInstant, *untilInstant).last);
                rule.until = icaltime_null_time();
            } else {
                if (record_.allDay) {
                    // A time of day, even in UTC, ends an all-day series on its own date, whatever the read's zone.
                    until = asDate(until);
                } else if (until.is_date) {
                    until.is_date = 0; // the whole last day
                    until.hour = 23, until.minute = 59, until.second = 59;
                }
                rule.until = until;
            }
        }
        if (!limits_.take(stepsPerRule)) return false;
        const recurrence::Take take = [this](std::int64_t count) { return limits_.take(count); };
        bool full = false; // ended by what the series may hold: all it would find is later
        const bool finished =
            recurrence::forEachTime(rule, record_.startWall, walls_.first, through, take, [&](WallSeconds time, int) {
                if (!limits_.take()) return false;
                const Occurrence occurrence = record_.at(wallOf(time));
                reached = std::max(reached, occurrence.start);
                if (untilInstant && occurrence.start > *untilInstant) return true; // a later one may not be
                if (occurrence.start > windowEnd_) return true;
                full = !add(occurrence);
                return !full;
            });
        // Ended full, it is not complete either: add() said so.
        return finished || full;
    }

    // The occurrence an RDATE names, when it names one.
    std::optional<Occurrence> extraDate(icalproperty* property) const
    {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
        if (!icaltime_is_null_time(value.time)) {
            if (!isUsable(value.time)) return std::nullopt;
            if (record_.allDay || value.time.is_date) {
                icaltimetype wall = record_.startWall;
                wall.year = value.time.year, wall.month = value.time.month, wall.day = value.time.day;
                return record_.at(wall);
            }
            // A time in UTC or a zone names its instant, whatever the series' clock makes of its wall time.
            return record_.at(zones_.clockFor(property, value.time).toInstant(withoutZone(value.time)));
        }
        const icalperiodtype period = value.period;
        if (!isUsable(period.start)) return std::nullopt;
        const WallClock& clock = zones_.clockFor(property, period.start);
        Occurrence occurrence;
        occurrence.start = clock.toInstant(withoutZone(period.start));
        occurrence.wall = record_.clock.toWall(occurrence.start);
        if (!icaltime_is_null_time(period.end) && isUsable(period.end))
            occurrence.end = zones_.clockFor(property, period.end).toInstant(withoutZone(period.end));
        else
            occurrence.end = occurrence.start + std::chrono::seconds(icaldurationtype_as_int(period.duration));
        return occurrence;
    }

    const EventRecord& record_;
    icalcomponent* event_;
    const std::set<Date>& moved_; // original starts that overrides replace
    ZoneBook& zones_;
    Date windowStart_;
    Date windowEnd_;
    // Where the series' wall times are looked for; what is found is kept by its instants.
    WallWindow walls_;
    ReadLimits& limits_;
    SeriesAllowance& allowance_;
    std::map<Date, Occurrence> found_;
    std::set<Date> excludedInstants_;
    std::set<DateKey> excludedDates_;
    bool complete_ = true;
};

} // namespace

namespace {

// Events that last longer are few; every read looks through them all.
constexpr microseconds briefSpan = std::chrono::hours(72);

// An occurrence settled once: a single event or a moved occurrence.
struct Filed {
    CalendarEvent event; // without its calendar
    std::uint32_t order; // the event's place among the file's events
};

struct Series {
    icalcomponent* event;
    EventRecord record;
    std::set<Date> moved; // original starts that overrides replace
    std::uint32_t order;
    std::size_t zones; // its calendar's clocks
};

CalendarEvent occurrenceOf(const EventRecord& record, const Occurrence& occurrence, Date originalStart,
                           const TimeZoneID& floatingZone)
{
    CalendarEvent result;
    result.eventIdentifier = record.identifier;
    result.title = record.title;
    result.start = occurrence.start;
    result.end = occurrence.end;
    result.allDay = record.allDay;
    result.timeZone = record.allDay ? std::optional<TimeZoneID>(floatingZone) : record.clock.zone();
    result.occurrenceDate = originalStart;
    return result;
}

bool isSeries(icalcomponent* event)
{
    return icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)
           || icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY)
           || icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY);
}

// The lines a component took in its file, about.
std::int64_t linesOf(icalcomponent* component)
{
    std::int64_t lines = 2 + icalcomponent_count_properties(component, ICAL_ANY_PROPERTY);
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        lines += linesOf(child);
    return lines;
}

// libical looks for a child it removes from the head of its parent's list, where a calendar keeps
// its VTIMEZONEs (which stay: the calendar's zones are made of them). Past this many, filed events
// are emptied where they stand rather than each looked for behind all of them.
constexpr std::int64_t mostZonesPassed = 32;

// A rule kept in the tree holds the whole of libical's recurrence type: some thousands of bytes,
// where a parsed line holds some hundreds.
constexpr std::int64_t linesPerRule = 1 + static_cast<std::int64_t>(sizeof(icalrecurrencetype)) / 256;

// Frees what a component holds, all but itself: each property and child is taken from the head.
void emptyOut(icalcomponent* component)
{
    while (icalproperty* property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY)) {
        icalcomponent_remove_property(component, property);
        icalproperty_free(property);
    }
    while (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT)) {
        icalcomponent_remove_component(component, child);
        icalcomponent_free(child);
    }
}

} // namespace

struct FileEvents::Data {
    TimeZoneID floatingZone;
    bool complete = true;
    std::int64_t lineChange = 0;
    std::vector<std::unique_ptr<ZoneBook>> zones;
    std::vector<Filed> brief;   // by start
    microseconds longestBrief{0};
    std::vector<Filed> lasting; // in order
    std::vector<Series> series; // in order
};

FileEvents::FileEvents(const std::vector<icalcomponent*>& calendars, const TimeZoneID& floatingZone,
                       ReadLimits& limits)
    : data_(std::make_unique<Data>())
{
    Data& data = *data_;
    data.floatingZone = floatingZone;
    std::uint32_t order = 0;
    std::set<icalcomponent*> walked; // the series, which stay in the tree
    for (icalcomponent* calendar : calendars) {
        const std::size_t book = data.zones.size();
        ZoneBook& zones = *data.zones.emplace_back(std::make_unique<ZoneBook>(calendar, floatingZone));
        std::vector<std::tuple<icalcomponent*, EventRecord, std::uint32_t>> records;
        records.reserve(icalcomponent_count_components(calendar, ICAL_VEVENT_COMPONENT));
        int position = 0;
        for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            if (!limits.take(stepsPerEvent)) {
                data.complete = false;
                break;
            }
            if (auto record = readEvent(event, position++, zones))
                records.emplace_back(event, std::move(*record), order++);
        }

        std::map<std::string, std::set<Date>> overridden; // uid → original starts that overrides replace
        std::set<std::string> cancelledSeries;
        for (const auto& [event, record, place] : records) {
            if (!record.uid) continue;
            if (record.recurrenceID)
                overridden[*record.uid].insert(*record.recurrenceID);
            else if (record.cancelled)
                cancelledSeries.insert(*record.uid);
        }
        const auto file = [&](CalendarEvent event, std::uint32_t place) {
            auto& into = event.end - event.start > briefSpan ? data.lasting : data.brief;
            if (&into == &data.brief) data.longestBrief = std::max(data.longestBrief, event.end - event.start);
            into.push_back({std::move(event), place});
        };
        for (auto& [event, record, place] : records) {
            // Charged as it was read; a stop ends it here too.
            if (limits.stopped()) {
                data.complete = false;
                break;
            }
            if (record.cancelled) continue;
            if (record.recurrenceID) {
                if (record.uid && cancelledSeries.contains(*record.uid)) continue;
                file(occurrenceOf(record, record.at(record.startWall), *record.recurrenceID, floatingZone), place);
                continue;
            }
            std::set<Date> moved;
            if (record.uid)
                if (const auto found = overridden.find(*record.uid); found != overridden.end()) moved = found->second;
            if (isSeries(event)) {
                walked.insert(event);
                data.lineChange += (linesPerRule - 1) * icalcomponent_count_properties(event, ICAL_RRULE_PROPERTY);
                data.series.push_back({event, std::move(record), std::move(moved), place, book});
                continue;
            }
            const Occurrence occurrence = record.at(record.startWall);
            if (!moved.contains(occurrence.start)) file(occurrenceOf(record, occurrence, occurrence.start, floatingZone), place);
        }
        if (!data.complete) break;
    }
    std::stable_sort(data.brief.begin(), data.brief.end(),
                     [](const Filed& a, const Filed& b) { return a.event.start < b.event.start; });
    data.lineChange += static_cast<std::int64_t>(data.brief.size() + data.lasting.size());
    if (!data.complete) return;

    // What was filed leaves the tree, a step a line freed, until the work runs out or a stop comes: the
    // events are filed whole by then, and what stays in the tree is only held longer. Every other
    // component is taken out and put back behind the rest, so that the next one is again found right
    // behind the zones and the tree keeps its order.
    for (icalcomponent* calendar : calendars) {
        std::vector<icalcomponent*> children;
        std::int64_t zones = 0;
        for (icalcomponent* child = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            if (icalcomponent_isa(child) == ICAL_VTIMEZONE_COMPONENT)
                ++zones;
            else
                children.push_back(child);
        }
        const bool unlinking = zones <= mostZonesPassed;
        for (icalcomponent* child : children) {
            if (icalcomponent_isa(child) != ICAL_VEVENT_COMPONENT || walked.contains(child)) {
                if (!unlinking) continue;
                if (!limits.take()) return;
                icalcomponent_remove_component(calendar, child);
                icalcomponent_add_component(calendar, child);
                continue;
            }
            const std::int64_t lines = linesOf(child);
            if (!limits.take(lines)) return;
            if (unlinking) {
                icalcomponent_remove_component(calendar, child);
                icalcomponent_free(child);
                data.lineChange -= lines;
            } else {
                emptyOut(child);
                data.lineChange -= lines - 1; // its shell stays
            }
        }
    }
}

FileEvents::~FileEvents() = default;
FileEvents::FileEvents(FileEvents&&) noexcept = default;
FileEvents& FileEvents::operator=(FileEvents&&) noexcept = default;

const TimeZoneID& FileEvents::floatingZone() const { return data_->floatingZone; }

bool FileEvents::complete() const { return data_->complete; }

std::int64_t FileEvents::lineChange() const { return data_->lineChange; }

bool FileEvents::filedIn(Date windowStart, Date windowEnd, ReadLimits& limits, std::vector<PlacedEvent>& out) const
{
    const Data& data = *data_;
    const auto overlaps = [&](const Filed& filed) {
        return filed.event.start <= windowEnd && filed.event.end >= windowStart;
    };
    std::vector<const Filed*> found;
    const auto first = std::lower_bound(data.brief.begin(), data.brief.end(), windowStart - data.longestBrief,
                                        [](const Filed& filed, Date start) { return filed.event.start < start; });
    for (auto it = first; it != data.brief.end() && it->event.start <= windowEnd; ++it)
        if (overlaps(*it)) found.push_back(&*it);
    for (const Filed& filed : data.lasting)
        if (overlaps(filed)) found.push_back(&filed);
    std::sort(found.begin(), found.end(), [](const Filed* a, const Filed* b) { return a->order < b->order; });
    for (const Filed* filed : found) {
        if (!limits.take()) return false;
        out.push_back({filed->order, filed->event});
    }
    return true;
}

std::size_t FileEvents::seriesCount() const { return data_->series.size(); }

FileEvents::Walked FileEvents::walkSeries(std::size_t index, Date windowStart, Date windowEnd, ReadLimits& limits,
                                          SeriesAllowance& allowance, std::vector<PlacedEvent>& out) const
{
    const Data& data = *data_;
    const Series& one = data.series.at(index);
    if (!limits.take()) return Walked::outOfWork;
    SeriesExpander expander(one.record, one.event, one.moved, *data.zones[one.zones], windowStart, windowEnd, limits,
                            allowance);
    const std::map<Date, Occurrence> found = expander.occurrences();
    for (const auto& [originalStart, occurrence] : found)
        out.push_back({one.order, occurrenceOf(one.record, occurrence, originalStart, data.floatingZone)});
    if (expander.complete()) return Walked::whole;
    return limits.spent() ? Walked::outOfWork : Walked::partial;
}

void FileEvents::collect(const std::string& calendarIdentifier, Date windowStart, Date windowEnd, ReadLimits& limits,
                         std::vector<CalendarEvent>& out, std::set<std::string>& cutShort) const
{
    collectShared({{calendarIdentifier, this, nullptr}}, windowStart, windowEnd, limits, out, cutShort);
}

} // namespace tirak::calendarexpansion
