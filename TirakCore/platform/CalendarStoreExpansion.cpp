#include "TirakCore/platform/CalendarStoreExpansion.h"

#include "TirakCore/platform/CalendarStoreClocks.h"
#include "TirakCore/platform/Fiber.h"
#include "TirakCore/recurrence/Recurrence.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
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
    SeriesExpander(const EventRecord& record, icalcomponent* event, ZoneBook& zones, Date windowStart, Date windowEnd,
                   ReadLimits& limits, SeriesAllowance& allowance)
        : record_(record)
        , event_(event)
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

    // The occurrences that overlap the window, by original start, without the excluded ones.
    std::map<Date, Occurrence> occurrences()
    {
        // The start is always the first occurrence, even when the rule would skip it.
        add(record_.at(record_.startWall));
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_RRULE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_RRULE_PROPERTY))
            if (!limits_.spent()) expandRule(icalproperty_get_rrule(property));
        // Listed in any order: a later one past what the series may hold does not end the look at the rest.
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_RDATE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_RDATE_PROPERTY)) {
            if (!limits_.take()) break;
            addExtraDate(property);
        }
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_EXDATE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_EXDATE_PROPERTY)) {
            // An excluded date is looked for among all occurrences found so far. Without the work for it the
            // series shows nothing rather than an occurrence it excludes.
            if (!limits_.take(1 + static_cast<std::int64_t>(found_.size() / 64))) {
                allowance_.change(-static_cast<std::ptrdiff_t>(found_.size()));
                found_.clear();
                break;
            }
            exclude(property);
        }
        if (limits_.spent()) complete_ = false;
        allowance_.holding = nullptr; // handed over
        return std::move(found_);
    }

private:
    bool overlapsWindow(const Occurrence& occurrence) const
    {
        return occurrence.start <= windowEnd_ && occurrence.end >= windowStart_;
    }

    // Keeps the occurrence when it reaches the window, within what the series may hold: past it, an
    // earlier one than all it holds takes the latest's place, a later one ends the walk.
    bool add(const Occurrence& occurrence)
    {
        if (!overlapsWindow(occurrence)) return true;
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


    void expandRule(icalrecurrencetype rule)
    {
        if (rule.freq == ICAL_NO_RECURRENCE) return;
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
        if (!limits_.take(stepsPerRule)) {
            complete_ = false;
            return;
        }
        const recurrence::Take take = [this](std::int64_t count) { return limits_.take(count); };
        const bool finished =
            recurrence::forEachTime(rule, record_.startWall, walls_.first, through, take, [&](WallSeconds time, int) {
                if (!limits_.take()) {
                    complete_ = false;
                    return false;
                }
                const Occurrence occurrence = record_.at(wallOf(time));
                if (untilInstant && occurrence.start > *untilInstant) return true; // a later one may not be
                if (occurrence.start > windowEnd_) return true;
                return add(occurrence);
            });
        if (!finished) complete_ = false;
    }

    bool addExtraDate(icalproperty* property)
    {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
        if (!icaltime_is_null_time(value.time)) {
            if (!isUsable(value.time)) return true;
            if (record_.allDay || value.time.is_date) {
                icaltimetype wall = record_.startWall;
                wall.year = value.time.year, wall.month = value.time.month, wall.day = value.time.day;
                return add(record_.at(wall));
            }
            // A time in UTC or a zone names its instant, whatever the series' clock makes of its wall time.
            return add(record_.at(zones_.clockFor(property, value.time).toInstant(withoutZone(value.time))));
        }
        const icalperiodtype period = value.period;
        if (!isUsable(period.start)) return true;
        const WallClock& clock = zones_.clockFor(property, period.start);
        Occurrence occurrence;
        occurrence.start = clock.toInstant(withoutZone(period.start));
        occurrence.wall = record_.clock.toWall(occurrence.start);
        if (!icaltime_is_null_time(period.end) && isUsable(period.end))
            occurrence.end = zones_.clockFor(property, period.end).toInstant(withoutZone(period.end));
        else
            occurrence.end = occurrence.start + std::chrono::seconds(icaldurationtype_as_int(period.duration));
        return add(occurrence);
    }

    void exclude(icalproperty* property)
    {
        const icaltimetype value = icalproperty_get_exdate(property);
        if (!isUsable(value)) return;
        if (record_.allDay || value.is_date) {
            // A date excludes whatever occurs on it in the series' own clock.
            const DateKey excluded = dateKey(value);
            allowance_.change(-static_cast<std::ptrdiff_t>(
                std::erase_if(found_, [&](const auto& entry) { return dateKey(entry.second.wall) == excluded; })));
            return;
        }
        allowance_.change(-static_cast<std::ptrdiff_t>(found_.erase(zones_.clockFor(property, value).toInstant(withoutZone(value)))));
    }

    const EventRecord& record_;
    icalcomponent* event_;
    ZoneBook& zones_;
    Date windowStart_;
    Date windowEnd_;
    // Where the series' wall times are looked for; what is found is kept by its instants.
    WallWindow walls_;
    ReadLimits& limits_;
    SeriesAllowance& allowance_;
    std::map<Date, Occurrence> found_;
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
    SeriesExpander expander(one.record, one.event, *data.zones[one.zones], windowStart, windowEnd, limits, allowance);
    const std::map<Date, Occurrence> found = expander.occurrences();
    for (const auto& [originalStart, occurrence] : found) {
        if (one.moved.contains(originalStart)) {
            allowance.change(-1);
            continue;
        }
        out.push_back({one.order, occurrenceOf(one.record, occurrence, originalStart, data.floatingZone)});
    }
    if (expander.complete()) return Walked::whole;
    return limits.spent() ? Walked::outOfWork : Walked::partial;
}

void FileEvents::collect(const std::string& calendarIdentifier, Date windowStart, Date windowEnd, ReadLimits& limits,
                         std::vector<CalendarEvent>& out, std::set<std::string>& cutShort) const
{
    collectShared({{calendarIdentifier, this, nullptr}}, windowStart, windowEnd, limits, out, cutShort);
}

namespace {

// A claimant still walking, whose need is not known yet.
constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

// Shares `total` among claimants as fairly as their needs allow: each gets what it needs up to a level
// that those below it raise with what they leave; the odd ones over go to the first in the read's order.
std::vector<std::size_t> fairShares(std::size_t total, const std::vector<std::size_t>& needs)
{
    std::vector<std::size_t> shares(needs.size(), 0);
    std::vector<std::size_t> order(needs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return needs[a] < needs[b]; });
    std::size_t left = total;
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::size_t claimants = order.size() - at;
        const std::size_t level = left / claimants;
        if (needs[order[at]] <= level) {
            shares[order[at]] = needs[order[at]];
            left -= needs[order[at]];
            continue;
        }
        std::vector<std::size_t> rest(order.begin() + static_cast<std::ptrdiff_t>(at), order.end());
        std::sort(rest.begin(), rest.end());
        std::size_t odd = left % claimants;
        for (const std::size_t index : rest) {
            shares[index] = level + (odd > 0 ? 1 : 0);
            if (odd > 0) --odd;
        }
        break;
    }
    return shares;
}

// Keeps the `limit` earliest (the first placed among equal starts); false when some were dropped.
bool keepEarliest(std::vector<PlacedEvent>& events, std::size_t limit)
{
    if (events.size() <= limit) return true;
    std::stable_sort(events.begin(), events.end(),
                     [](const PlacedEvent& a, const PlacedEvent& b) { return a.event.start < b.event.start; });
    events.resize(limit);
    std::stable_sort(events.begin(), events.end(),
                     [](const PlacedEvent& a, const PlacedEvent& b) { return a.order < b.order; });
    return false;
}

// A walk shorter than this is not worth the turn it takes.
constexpr std::int64_t leastShare = 64;
// Walks paused at once, each on a stack of its own (some 16 KB touched): shared among the calendars still
// walking, so that a calendar of many costly series cannot keep another's from starting.
constexpr std::size_t mostWaiting = 1024;

// One series of a read, walked on a fiber of its own so that it can wait for more work.
struct SeriesWalk {
    std::size_t part = 0;
    std::size_t series = 0;
    SeriesAllowance allowance;
    ReadLimits::MoreWork moreWork;
    std::unique_ptr<Fiber> fiber;
    std::vector<PlacedEvent> found;
    FileEvents::Walked walked = FileEvents::Walked::outOfWork;
    std::int64_t credit = 0; // what its last share left, kept for the next
    int turns = 0;
    bool started = false;
    bool ended = false;
    bool mayWait = true;  // false once no stack is left for it to wait on
    bool refused = false; // it is to end where it stands

    bool paused() const { return started && !ended; }
};

// Runs `end` however the scope is left.
class AtExit {
public:
    explicit AtExit(std::function<void()> end)
        : end_(std::move(end))
    {
    }
    ~AtExit() { end_(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    std::function<void()> end_;
};

} // namespace

void collectShared(const std::vector<CalendarPart>& parts, Date windowStart, Date windowEnd, ReadLimits& limits,
                   std::vector<CalendarEvent>& out, std::set<std::string>& cutShort)
{
    // The walks take turns on this thread, so every file's walk lock is held for the whole read; taken in
    // one order by every read, so that two reads never wait on each other.
    std::vector<std::mutex*> locks;
    for (const CalendarPart& part : parts)
        if (part.walking) locks.push_back(part.walking);
    std::sort(locks.begin(), locks.end(), std::less<>());
    locks.erase(std::unique(locks.begin(), locks.end()), locks.end());
    std::vector<std::unique_lock<std::mutex>> walkLocks;
    walkLocks.reserve(locks.size());
    for (std::mutex* lock : locks) walkLocks.emplace_back(*lock);

    OccurrenceRoom room;
    std::vector<std::vector<PlacedEvent>> filed(parts.size());
    std::size_t seriesCount = 0;
    for (std::size_t part = 0; part < parts.size(); ++part) {
        const CalendarPart& calendar = parts[part];
        if (!calendar.events->complete()) cutShort.insert(calendar.identifier);
        if (!calendar.events->filedIn(windowStart, windowEnd, limits, filed[part])) cutShort.insert(calendar.identifier);
        room.held += filed[part].size();
        seriesCount += calendar.events->seriesCount();
    }

    // Kept by the thread from read to read: most reads need a stack or two, and a new one costs faults.
    thread_local FiberStacks stacks(mostWaiting + 1);
    struct KeepFew {
        ~KeepFew() { stacks.keep(8); }
    } keepFew; // once the fibers below handed their stacks back
    std::vector<SeriesWalk> walks(seriesCount);
    std::vector<std::vector<SeriesWalk*>> members(parts.size()); // by calendar, in the file's order
    const auto wait = [&](SeriesWalk& walk) {
        if (!Fiber::inside() || walk.refused || !walk.mayWait) return false;
        Fiber::pause();
        return !walk.refused;
    };
    {
        std::size_t at = 0;
        for (std::size_t part = 0; part < parts.size(); ++part) {
            for (std::size_t series = 0; series < parts[part].events->seriesCount(); ++series) {
                SeriesWalk& walk = walks[at++];
                walk.part = part;
                walk.series = series;
                walk.moreWork = [&wait, &walk] { return wait(walk); };
                walk.allowance.room = &room;
                members[part].push_back(&walk);
            }
        }
    }
    const auto resume = [&](SeriesWalk& walk) {
        walk.started = true;
        if (!walk.fiber && walk.mayWait) {
            walk.fiber = std::make_unique<Fiber>(stacks, [&, one = &walk] {
                one->walked = parts[one->part].events->walkSeries(one->series, windowStart, windowEnd, limits,
                                                                  one->allowance, one->found);
            });
        }
        if (walk.fiber && walk.fiber->usable()) {
            walk.ended = walk.fiber->resume();
        } else {
            // Without a stack of its own the walk cannot wait: it ends where its share does.
            walk.mayWait = false;
            walk.walked = parts[walk.part].events->walkSeries(walk.series, windowStart, windowEnd, limits,
                                                              walk.allowance, walk.found);
            walk.ended = true;
        }
        if (walk.ended) walk.fiber.reset();
    };
    // Ends a paused walk where it stands, with what it found.
    const auto end = [&](SeriesWalk& walk) {
        walk.refused = true;
        if (walk.fiber) {
            const ReadLimits::Share none(limits, 0, &walk.moreWork);
            resume(walk);
        }
        walk.ended = true;
    };
    // However the read ends, no walk is left paused: each unwinds and hands its stack back.
    const AtExit endAll([&] {
        for (SeriesWalk& walk : walks) {
            if (!walk.paused()) continue;
            try {
                end(walk);
            } catch (...) {
                walk.ended = true; // an exception of its own on the way out; the read's is on its way
            }
        }
    });

    // The occurrences each claimant may keep: a calendar's filed ones, then each of its series. Shared by
    // need, first among the calendars, then within each; a walk still going, or one made to give some up,
    // needs at least what it holds, and, at the read's end, one made to give some up needs more.
    const auto shareRoom = [&](bool final) {
        std::vector<std::vector<std::size_t>> needs(parts.size());
        std::vector<std::size_t> calendarNeeds(parts.size(), 0);
        for (std::size_t part = 0; part < parts.size(); ++part) {
            needs[part].push_back(filed[part].size());
            calendarNeeds[part] = filed[part].size();
            for (const SeriesWalk* walk : members[part]) {
                const std::size_t need = final && walk->allowance.filled ? unbounded : walk->allowance.held;
                needs[part].push_back(need);
                std::size_t& calendar = calendarNeeds[part];
                calendar = need == unbounded || calendar == unbounded ? unbounded : calendar + need;
            }
        }
        const std::vector<std::size_t> calendarShares = fairShares(maxOccurrencesPerRead, calendarNeeds);
        std::vector<std::vector<std::size_t>> shares(parts.size());
        for (std::size_t part = 0; part < parts.size(); ++part) shares[part] = fairShares(calendarShares[part], needs[part]);
        return shares;
    };
    // When the walks hold twice the room, each claimant keeps its share of what all hold now: as walks
    // find more, no share can grow past it, so nothing given up could have been kept.
    room.crowded = [&] {
        const auto shares = shareRoom(false);
        for (std::size_t part = 0; part < parts.size(); ++part) {
            // Where a claimant gives some up, the calendar gets no more of the room than now, and none of its
            // claimants more than the most any is given now, however much the others turn out to need: a
            // series of it not yet walked needs no more either.
            bool giving = filed[part].size() > shares[part][0];
            for (std::size_t at = 0; at < members[part].size() && !giving; ++at)
                giving = members[part][at]->allowance.held > shares[part][1 + at];
            if (giving) {
                const std::size_t most = *std::max_element(shares[part].begin(), shares[part].end());
                for (SeriesWalk* walk : members[part]) walk->allowance.most = std::min(walk->allowance.most, most);
            }
            if (const std::size_t before = filed[part].size(); !keepEarliest(filed[part], shares[part][0])) {
                cutShort.insert(parts[part].identifier);
                room.held -= before - filed[part].size();
            }
            for (std::size_t at = 0; at < members[part].size(); ++at) {
                SeriesWalk& walk = *members[part][at];
                const std::size_t share = shares[part][1 + at];
                if (walk.allowance.held <= share) continue;
                walk.allowance.most = share;
                walk.allowance.filled = true;
                if (walk.allowance.holding) {
                    walk.allowance.holding->keepEarliest(share);
                } else {
                    const std::size_t before = walk.found.size();
                    keepEarliest(walk.found, share);
                    walk.allowance.change(-static_cast<std::ptrdiff_t>(before - walk.found.size()));
                }
            }
        }
    };

    // The most a series not yet walked could keep: its share were it to need all the room, beside what the
    // others hold. As they find more it can only shrink, so a walk started under it never needs more; a
    // flood's later series stop at what is left for them rather than walking their share of the work.
    // Worth working out only once the read holds half its room (no share is below the half left), and again
    // once the walks found more since.
    struct Fresh {
        std::size_t most = maxOccurrencesPerRead;
        std::size_t foundThen = 0;
    };
    std::vector<Fresh> fresh(parts.size());
    const auto freshMost = [&](std::size_t part) {
        Fresh& known = fresh[part];
        if (room.held <= maxOccurrencesPerRead / 2 || room.found - known.foundThen < maxOccurrencesPerRead / 16)
            return known.most;
        std::vector<std::size_t> calendarNeeds(parts.size(), 0);
        for (std::size_t other = 0; other < parts.size(); ++other) {
            calendarNeeds[other] = filed[other].size();
            for (const SeriesWalk* walk : members[other]) calendarNeeds[other] += walk->allowance.held;
        }
        calendarNeeds[part] = unbounded;
        std::vector<std::size_t> needs{filed[part].size()};
        for (const SeriesWalk* walk : members[part]) needs.push_back(walk->allowance.held);
        needs.push_back(unbounded);
        // One more for the odd one over, which may fall to it.
        known.most = fairShares(fairShares(maxOccurrencesPerRead, calendarNeeds)[part], needs).back() + 1;
        known.foundThen = room.found;
        return known.most;
    };

    // Rounds: each calendar still walking gets an equal share of the work left, and each of its series
    // an equal share of that; a series that waits goes on where it stood at its next turn.
    std::vector<std::vector<SeriesWalk*>> walking = members; // by calendar, in the order of their next turn
    while (!limits.spent()) {
        // A walk made to give some up ends: all it would find is later still.
        for (SeriesWalk& walk : walks)
            if (walk.allowance.filled && walk.paused()) end(walk);
        std::size_t calendarsWalking = 0;
        for (auto& list : walking) {
            std::erase_if(list, [](const SeriesWalk* walk) { return walk->ended; });
            calendarsWalking += !list.empty();
        }
        if (calendarsWalking == 0) break;
        const std::int64_t calendarShare = limits.left() / static_cast<std::int64_t>(calendarsWalking);
        // Each calendar's walks may wait on as many stacks as its share of them; the others start as
        // those end. Past a thousand calendars, their walks cannot wait and take a calendar's turn whole.
        const std::size_t slots = mostWaiting / calendarsWalking;
        bool progressed = false;
        // Calendars of fewer series first: they are often done within their turn.
        std::vector<std::size_t> turns(parts.size());
        std::iota(turns.begin(), turns.end(), std::size_t{0});
        std::stable_sort(turns.begin(), turns.end(),
                         [&](std::size_t a, std::size_t b) { return walking[a].size() < walking[b].size(); });
        for (const std::size_t part : turns) {
            auto& list = walking[part];
            if (list.empty()) continue;
            std::size_t paused = static_cast<std::size_t>(
                std::count_if(list.begin(), list.end(), [](const SeriesWalk* walk) { return walk->paused(); }));
            // The walks that take a turn this round each get an equal share; when such shares are too
            // small to be worth a turn, as many get a whole one as the calendar's share allows.
            const std::size_t takingTurns = std::clamp<std::size_t>(slots, 1, list.size());
            const std::int64_t share =
                std::max(leastShare, calendarShare / static_cast<std::int64_t>(takingTurns));
            std::vector<SeriesWalk*> served, later;
            std::int64_t given = 0;
            for (SeriesWalk* walk : list) {
                // A walk's first turns are short and grow fourfold: the series of a flood then find their
                // occurrences side by side, and the room they share is known before any finds far more
                // than it keeps.
                const std::int64_t own = std::min(share, leastShare << (2 * std::min(walk->turns, 12)));
                if (limits.spent() || (given > 0 && given + own > calendarShare)
                    || (!walk->started && slots > 0 && paused >= slots)) {
                    later.push_back(walk); // first at the next round
                    continue;
                }
                if (!walk->started) {
                    walk->mayWait = slots > 0;
                    walk->allowance.most = std::min(walk->allowance.most, freshMost(part));
                }
                const bool wasPaused = walk->paused();
                ++walk->turns;
                const std::int64_t granted = walk->credit + (walk->mayWait ? own : std::max(share, calendarShare - given));
                {
                    const ReadLimits::Share turn(limits, granted, &walk->moreWork);
                    resume(*walk);
                    walk->credit = walk->ended ? 0 : turn.left();
                    given += std::max<std::int64_t>(1, granted - turn.left());
                }
                paused += walk->paused() && !wasPaused;
                paused -= wasPaused && !walk->paused();
                progressed = true;
                served.push_back(walk);
            }
            later.insert(later.end(), served.begin(), served.end());
            list = std::move(later);
        }
        if (!progressed) break;
    }

    // What still walks ends where it stands, with what it found.
    for (SeriesWalk& walk : walks) {
        if (walk.paused()) end(walk);
        walk.ended = true;
    }
    for (const SeriesWalk& walk : walks)
        if (walk.walked != FileEvents::Walked::whole) cutShort.insert(parts[walk.part].identifier);
    // A read stopped is not shown.
    if (limits.stopped()) return;

    const auto shares = shareRoom(true);
    struct Held {
        std::size_t part;
        PlacedEvent one;
    };
    std::vector<Held> held;
    const auto keep = [&](std::size_t part, std::vector<PlacedEvent>& events, std::size_t share) {
        if (!keepEarliest(events, share)) cutShort.insert(parts[part].identifier);
        for (PlacedEvent& one : events) held.push_back({part, std::move(one)});
    };
    for (std::size_t part = 0; part < parts.size(); ++part) {
        keep(part, filed[part], shares[part][0]);
        for (std::size_t at = 0; at < members[part].size(); ++at) {
            SeriesWalk& walk = *members[part][at];
            keep(part, walk.found, shares[part][1 + at]);
            if (walk.allowance.filled) cutShort.insert(parts[part].identifier);
        }
    }
    std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) {
        return std::tie(a.part, a.one.order) < std::tie(b.part, b.one.order);
    });
    out.reserve(out.size() + held.size());
    for (Held& one : held) {
        one.one.event.calendarIdentifier = parts[one.part].identifier;
        out.push_back(std::move(one.one.event));
    }
}

} // namespace tirak::calendarexpansion
