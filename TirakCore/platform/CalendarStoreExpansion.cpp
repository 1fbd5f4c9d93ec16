#include "TirakCore/platform/CalendarStoreExpansion.h"

#include "TirakCore/platform/CalendarStoreAllDaySeries.h"
#include "TirakCore/platform/CalendarStoreClocks.h"
#include "TirakCore/platform/CalendarStoreRuleParts.h"
#include "TirakCore/platform/CalendarStoreTimedSeries.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>

namespace tirak::calendarexpansion {

using std::chrono::microseconds;

namespace {

// A walk ends after this many steps that show nothing. Series start close to
// the window (a whole number of their cycles after their start); only counted
// rules without a cycle to count by are walked from their start.
constexpr int maxWalkSteps = 200'000;
// What reading one event and starting the walk of one rule cost, in steps of a walk.
constexpr std::int64_t stepsPerEvent = 16;
constexpr std::int64_t stepsPerRule = 100;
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

class SeriesExpander {
public:
    SeriesExpander(const EventRecord& record, icalcomponent* event, ZoneBook& zones, Date windowStart, Date windowEnd,
                   ReadLimits& limits)
        : record_(record)
        , event_(event)
        , zones_(zones)
        , windowStart_(windowStart)
        , windowEnd_(windowEnd)
        , walls_(wallWindowOf(record.clock, windowStart - record.span(), windowEnd))
        , limits_(limits)
    {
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
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_RDATE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_RDATE_PROPERTY))
            if (limits_.take()) addExtraDate(property);
        for (icalproperty* property = icalcomponent_get_first_property(event_, ICAL_EXDATE_PROPERTY); property;
             property = icalcomponent_get_next_property(event_, ICAL_EXDATE_PROPERTY)) {
            // An excluded date is looked for among all occurrences found so far. Without the work for it the
            // series shows nothing rather than an occurrence it excludes.
            if (!limits_.take(1 + static_cast<std::int64_t>(found_.size() / 64))) {
                found_.clear();
                break;
            }
            exclude(property);
        }
        if (limits_.spent()) complete_ = false;
        return std::move(found_);
    }

private:
    bool overlapsWindow(const Occurrence& occurrence) const
    {
        return occurrence.start <= windowEnd_ && occurrence.end >= windowStart_;
    }

    // Whether the occurrence reaches the window.
    bool add(const Occurrence& occurrence)
    {
        if (!overlapsWindow(occurrence)) return false;
        found_.emplace(occurrence.start, occurrence);
        return true;
    }

    void expandRule(icalrecurrencetype rule)
    {
        if (rule.freq == ICAL_NO_RECURRENCE) return;
        if (!icaltime_is_null_time(rule.until)) {
            // The iterator compares wall times; an UNTIL in UTC is moved onto the series' clock.
            icaltimetype until = rule.until;
            if (icaltime_is_utc(until) && !until.is_date)
                until = record_.clock.toWall(zones_.utc().toInstant(withoutZone(until)));
            until = withoutZone(until);
            if (record_.allDay) {
                until = asDate(until);
            } else if (until.is_date) {
                until.is_date = 0; // the whole last day
                until.hour = 23, until.minute = 59, until.second = 59;
            }
            rule.until = until;
        }
        // Rules of days and shorter steps are never handed to libical: one step of its walk may look
        // through centuries. Weeks, months and years are walked, but for dates that never come.
        if (stepsByFixedTime(rule)) {
            if (record_.allDay)
                expandAllDaySeries(rule);
            else
                expandTimedSeries(rule);
            return;
        }
        if (datesNeverCome(rule)) return;

        // The walk starts close to the window: a whole number of the rule's cycles after the series' start,
        // at least a cycle before anything that can reach the window, so that the phase stays and a start that
        // behaves unlike the rest ends too early to show.
        icaltimetype seriesStart = record_.startWall;
        const std::int64_t first = wallSecondsOf(record_.startWall);
        const std::int64_t target = walls_.first;
        if (rule.count == 0) {
            if (const std::int64_t period = inWholeDays(uncountedCycle(rule)); period > 0 && target > first) {
                const std::int64_t periods = (target - first) / period - 1;
                if (periods > 0) seriesStart = shifted(record_.startWall, periods * period);
            }
        } else if (!skipCounted(rule, seriesStart, first, target)) {
            return; // the count ends before the window
        }
        if (!limits_.take(stepsPerRule)) {
            complete_ = false;
            return;
        }
        std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)> iterator(
            icalrecur_iterator_new(rule, seriesStart), icalrecur_iterator_free);
        if (!iterator) return;
        // libical jumps monthly and yearly rules without COUNT itself, keeping their phase.
        const bool canJump = rule.count == 0 && uncountedCycle(rule) == 0
                             && (rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE
                                 || rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE);
        if (canJump) {
            icaltimetype from = wallOf(walls_.first);
            if (record_.allDay) from = asDate(from);
            if (icaltime_compare(from, record_.startWall) > 0 && !icalrecur_iterator_set_start(iterator.get(), from))
                iterator.reset(icalrecur_iterator_new(rule, record_.startWall));
            if (!iterator) return;
        }
        // The walk ends past the window or at the series' end; it is cut short at the cap, after too many
        // steps that show nothing, past the earliest occurrences the read keeps, or when the read's work is spent.
        // An all-day series of hours or minutes gives each date many times over: one occurrence.
        std::optional<DateKey> lastDate;
        bool lastShown = false;
        for (int idle = 0; idle < maxWalkSteps && found_.size() < maxOccurrencesPerRead;) {
            if (!limits_.take()) break;
            const icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next) || !isUsable(next)) return;
            if (record_.allDay) {
                if (lastDate == dateKey(next)) {
                    if (!lastShown) ++idle;
                    continue;
                }
                lastDate = dateKey(next);
            }
            if (wallSecondsOf(next) > walls_.last) return;
            const Occurrence occurrence = record_.at(next);
            if (occurrence.start > windowEnd_) continue; // a later wall time may still start in the window
            if (limits_.beyondKept(occurrence.start)) break;
            lastShown = add(occurrence);
            if (!lastShown) ++idle;
        }
        complete_ = false;
    }

    // A rule without parts: every interval from its start.
    static bool isPlain(const icalrecurrencetype& rule)
    {
        return !has(rule.by_second) && !has(rule.by_minute) && !has(rule.by_hour) && !has(rule.by_day)
               && !has(rule.by_month_day) && !has(rule.by_year_day) && !has(rule.by_week_no) && !has(rule.by_month)
               && !has(rule.by_set_pos);
    }

    // The same start some 400-year cycles of the calendar later, where rules are counted: libical places
    // the weekdays of early centuries as the Julian calendar does.
    static icaltimetype inModernCycles(icaltimetype wall)
    {
        if (wall.year < 1900) wall.year += (1900 - wall.year + 399) / 400 * 400;
        return wall;
    }

    // The wall time `seconds` later; an all-day series moves by whole days and stays a date.
    icaltimetype shifted(const icaltimetype& wall, std::int64_t seconds) const
    {
        if (record_.allDay) return asDate(addingDays(wall, seconds / 86400));
        return wallOf(wallSecondsOf(wall) + seconds);
    }

    // A cycle an all-day series may move by: whole days too. libical walks a date start's hours from
    // midnight and treats it unlike a time of day (its UNTIL, its BYHOUR), so the start must stay a date.
    std::int64_t inWholeDays(std::int64_t cycle) const
    {
        return record_.allDay && cycle > 0 ? std::lcm(cycle, std::int64_t{86400}) : cycle;
    }

    // For a weekly rule: how far its start may move at once and keep every occurrence, in seconds; 0 for
    // monthly and yearly rules, which libical moves itself, and for week numbers and set positions.
    static std::int64_t uncountedCycle(const icalrecurrencetype& rule)
    {
        if (rule.freq != ICAL_WEEKLY_RECURRENCE || has(rule.by_week_no) || has(rule.by_set_pos)) return 0;
        return std::max<std::int64_t>(1, rule.interval) * 7 * 86400;
    }

    // For a counted rule: the length of the cycle after which its occurrences repeat, shifted by it, in
    // seconds; 0 when the rule has no such cycle short enough to count (months picked, monthly and
    // yearly rules).
    static std::int64_t countedCycle(const icalrecurrencetype& rule)
    {
        return has(rule.by_month) ? 0 : uncountedCycle(rule);
    }

    // Moves a counted rule's start close to the window and takes the occurrences skipped off its count;
    // false when the count ends before the window. A rule that repeats in a cycle skips its first cycle's
    // occurrences and the later cycles' (cyclesOf). A plain monthly or yearly rule on a day that every
    // month has occurs once a period. Any other rule is walked from its start.
    bool skipCounted(icalrecurrencetype& rule, icaltimetype& seriesStart, std::int64_t first, std::int64_t target)
    {
        if (target <= first) return true;
        if (isPlain(rule) && (rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE)) {
            if (record_.startWall.day > 28) return true; // months without the day are skipped
            const std::int64_t step =
                std::max<std::int64_t>(1, rule.interval) * (rule.freq == ICAL_YEARLY_RECURRENCE ? 12 : 1);
            const icaltimetype until = wallOf(target);
            const std::int64_t months = (std::int64_t{until.year} - record_.startWall.year) * 12
                                        + (until.month - record_.startWall.month);
            const std::int64_t periods = months / step - 1;
            if (periods <= 0) return true;
            if (periods >= rule.count) return false;
            rule.count -= static_cast<int>(periods);
            const std::int64_t month = record_.startWall.month - 1 + periods * step;
            seriesStart.year = static_cast<int>(record_.startWall.year + month / 12);
            seriesStart.month = static_cast<int>(month % 12 + 1);
            return true;
        }
        const std::int64_t cycle = inWholeDays(countedCycle(rule));
        if (cycle <= 0) return true;
        const std::int64_t cycles = (target - first) / cycle - 1;
        if (cycles < 2) return true;
        const auto found = cyclesOf(rule, inModernCycles(record_.startWall), cycle);
        if (!found) return true;
        const std::int64_t skipped = found->first.count + (cycles - 1) * found->later.count;
        // What is left after the new start falls in its first cycle, before anything can reach the window.
        const std::int64_t left = rule.count - skipped;
        if (left <= found->later.count) return false;
        rule.count = static_cast<int>(left);
        seriesStart = shifted(record_.startWall, cycles * cycle);
        return true;
    }

    // The occurrences of one cycle of a rule, as seconds into the cycle: their number, whether one begins
    // the cycle, and for an all-day series its dates' offsets with the occurrences on each.
    struct Cycle {
        std::int64_t count = 0;
        bool begun = false;
        std::vector<std::pair<std::int64_t, std::int64_t>> dates;

        void add(std::int64_t offset, bool allDay)
        {
            ++count;
            begun = begun || offset == 0;
            if (!allDay) return;
            if (dates.empty() || dates.back().first != offset) dates.emplace_back(offset, 0);
            ++dates.back().second;
        }
    };

    // The first two cycles of the rule walked from `start` (or the first alone); none when the series
    // ends before or the read's work is spent.
    std::optional<std::pair<Cycle, Cycle>> walkedCycles(const icalrecurrencetype& rule, const icaltimetype& start,
                                                        std::int64_t cycle, int cycles)
    {
        std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)> iterator(
            icalrecur_iterator_new(rule, start), icalrecur_iterator_free);
        if (!iterator) return std::nullopt;
        const std::int64_t from = wallSecondsOf(start);
        std::pair<Cycle, Cycle> found;
        for (;;) {
            if (!limits_.take()) return std::nullopt;
            const icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next) || !isUsable(next)) return std::nullopt;
            const std::int64_t at = wallSecondsOf(next) - from;
            if (at >= cycles * cycle) return found;
            if (at < cycle)
                found.first.add(at, record_.allDay);
            else
                found.second.add(at - cycle, record_.allDay);
        }
    }

    struct Cycles {
        Cycle first;
        Cycle later; // every cycle after the first
    };

    // The occurrences of the rule's first cycle and of every later one, from `start`: every interval for a
    // plain rule; for any other, its first two cycles walked, every later one taken to hold the second's. A
    // series moved a cycle on must then show the second cycle's: libical counts its start as an occurrence,
    // so for a time of day the second cycle must begin with one; an all-day series shows its hours only as
    // dates, so the moved series is walked too.
    std::optional<Cycles> cyclesOf(const icalrecurrencetype& rule, const icaltimetype& start, std::int64_t cycle)
    {
        if (isPlain(rule)) {
            const std::int64_t period = uncountedCycle(rule);
            if (period <= 0) return std::nullopt;
            Cycle each;
            for (std::int64_t at = 0; at < cycle; at += period)
                each.add(record_.allDay ? at - at % 86400 : at, record_.allDay);
            return Cycles{each, each};
        }
        const auto two = walkedCycles(rule, start, cycle, 2);
        if (!two) return std::nullopt;
        if (!record_.allDay) {
            if (!two->second.begun) return std::nullopt;
            return Cycles{two->first, two->second};
        }
        const auto again = walkedCycles(rule, shifted(start, cycle), cycle, 1);
        if (!again || again->first.count != two->second.count || again->first.dates != two->second.dates)
            return std::nullopt;
        return Cycles{two->first, two->second};
    }

    // An all-day series of days, hours, minutes or seconds gives each date many times over: walked by
    // libical, a date costs as many steps, and a far window all the dates before it. Its dates follow from
    // its start and step instead, counted as libical counts them. A rule this does not follow is cut short.
    void expandAllDaySeries(const icalrecurrencetype& rule)
    {
        const auto series = AllDaySeries::of(rule, calendarDateOf(record_.startWall));
        if (!series || !limits_.take(stepsPerRule)) {
            complete_ = false;
            return;
        }
        const DayNumber from = std::max(series->firstDay(), dayNumberOf(calendarDateOf(wallOf(walls_.first))));
        const DayNumber through = std::min(series->lastDay(), dayNumberOf(calendarDateOf(wallOf(walls_.last))));
        std::int64_t counted = 0;
        if (rule.count > 0) {
            std::int64_t work = 0;
            counted = series->timesBefore(from, work);
            if (!limits_.take(work)) {
                complete_ = false;
                return;
            }
        }
        for (DayNumber day = from; day <= through; ++day) {
            // Days without a time cost little, but a window of millennia holds many.
            if ((day - from) % daysPerStep == daysPerStep - 1 && !limits_.take()) {
                complete_ = false;
                return;
            }
            const std::int64_t times = series->timesOn(day);
            if (times == 0) continue;
            if (rule.count > 0 && counted >= rule.count) return;
            counted += times;
            if (!limits_.take()) {
                complete_ = false;
                return;
            }
            const CalendarDate date = calendarDateOf(day);
            icaltimetype wall = record_.startWall;
            wall.year = date.year, wall.month = date.month, wall.day = date.day;
            const Occurrence occurrence = record_.at(wall);
            if (occurrence.start > windowEnd_) return;
            if (limits_.beyondKept(occurrence.start) || found_.size() >= maxOccurrencesPerRead) {
                complete_ = false;
                return;
            }
            add(occurrence);
        }
    }

    // A timed series of days, hours, minutes or seconds: its times in the window follow from its start,
    // step and parts, and COUNT from the days before the window. A rule this does not follow is cut short.
    void expandTimedSeries(const icalrecurrencetype& rule)
    {
        const auto series = TimedSeries::of(rule, record_.startWall);
        if (!series || !limits_.take(stepsPerRule)) {
            complete_ = false;
            return;
        }
        const TimedSeries::Take take = [this](std::int64_t count) { return limits_.take(count); };
        const WallSeconds from = walls_.first;
        const WallSeconds through = walls_.last;
        std::int64_t counted = 0;
        if (rule.count > 0) {
            const auto before = series->countBefore(from, take);
            if (!before) {
                complete_ = false;
                return;
            }
            counted = *before;
        }
        const bool finished = series->forEach(from, through, take, [&](WallSeconds time, int times) {
            if (rule.count > 0 && counted >= rule.count) return false;
            counted += times;
            if (!limits_.take()) {
                complete_ = false;
                return false;
            }
            // Near a change a later time may start earlier: the walk goes on to the window's last wall time.
            const Occurrence occurrence = record_.at(wallOf(time));
            if (occurrence.start > windowEnd_) return true;
            if (limits_.beyondKept(occurrence.start) || found_.size() >= maxOccurrencesPerRead) {
                complete_ = false;
                return false;
            }
            add(occurrence);
            return true;
        });
        if (!finished) complete_ = false;
    }

    void addExtraDate(icalproperty* property)
    {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
        if (!icaltime_is_null_time(value.time)) {
            if (!isUsable(value.time)) return;
            if (record_.allDay || value.time.is_date) {
                icaltimetype wall = record_.startWall;
                wall.year = value.time.year, wall.month = value.time.month, wall.day = value.time.day;
                add(record_.at(wall));
            } else {
                // A time in UTC or a zone names its instant, whatever the series' clock makes of its wall time.
                add(record_.at(zones_.clockFor(property, value.time).toInstant(withoutZone(value.time))));
            }
            return;
        }
        const icalperiodtype period = value.period;
        if (!isUsable(period.start)) return;
        const WallClock& clock = zones_.clockFor(property, period.start);
        Occurrence occurrence;
        occurrence.start = clock.toInstant(withoutZone(period.start));
        occurrence.wall = record_.clock.toWall(occurrence.start);
        if (!icaltime_is_null_time(period.end) && isUsable(period.end))
            occurrence.end = zones_.clockFor(property, period.end).toInstant(withoutZone(period.end));
        else
            occurrence.end = occurrence.start + std::chrono::seconds(icaldurationtype_as_int(period.duration));
        add(occurrence);
    }

    void exclude(icalproperty* property)
    {
        const icaltimetype value = icalproperty_get_exdate(property);
        if (!isUsable(value)) return;
        if (record_.allDay || value.is_date) {
            // A date excludes whatever occurs on it in the series' own clock.
            const DateKey excluded = dateKey(value);
            std::erase_if(found_, [&](const auto& entry) { return dateKey(entry.second.wall) == excluded; });
            return;
        }
        found_.erase(zones_.clockFor(property, value).toInstant(withoutZone(value)));
    }

    const EventRecord& record_;
    icalcomponent* event_;
    ZoneBook& zones_;
    Date windowStart_;
    Date windowEnd_;
    // Where the series' wall times are looked for; what is found is kept by its instants.
    WallWindow walls_;
    ReadLimits& limits_;
    std::map<Date, Occurrence> found_;
    bool complete_ = true;
};

} // namespace

void keepEarliest(std::vector<CalendarEvent>& events, std::size_t limit, std::set<std::string>* dropped)
{
    if (events.size() <= limit) return;
    std::vector<std::size_t> order(events.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(limit), order.end(),
                     [&](std::size_t a, std::size_t b) { return std::tie(events[a].start, a) < std::tie(events[b].start, b); });
    std::vector<bool> kept(events.size(), false);
    for (std::size_t i = 0; i < limit; ++i) kept[order[i]] = true;
    std::size_t next = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!kept[i]) {
            if (dropped) dropped->insert(events[i].calendarIdentifier);
            continue;
        }
        if (next != i) events[next] = std::move(events[i]);
        ++next;
    }
    events.resize(next);
}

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
    data.lineChange = static_cast<std::int64_t>(data.brief.size() + data.lasting.size());
    if (!data.complete) return;

    // What was filed leaves the tree. Removed in order, each is near the head of its parent's list.
    for (icalcomponent* calendar : calendars) {
        for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;) {
            icalcomponent* next = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT);
            if (!walked.contains(event)) {
                data.lineChange -= linesOf(event);
                icalcomponent_remove_component(calendar, event);
                icalcomponent_free(event);
            }
            event = next;
        }
    }
}

FileEvents::~FileEvents() = default;
FileEvents::FileEvents(FileEvents&&) noexcept = default;
FileEvents& FileEvents::operator=(FileEvents&&) noexcept = default;

const TimeZoneID& FileEvents::floatingZone() const { return data_->floatingZone; }

bool FileEvents::complete() const { return data_->complete; }

std::int64_t FileEvents::lineChange() const { return data_->lineChange; }

void FileEvents::collect(const std::string& calendarIdentifier, Date windowStart, Date windowEnd, ReadLimits& limits,
                         std::vector<CalendarEvent>& out, std::set<std::string>& cutShort) const
{
    const Data& data = *data_;
    if (!data.complete) cutShort.insert(calendarIdentifier);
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

    const auto emit = [&](CalendarEvent event) {
        event.calendarIdentifier = calendarIdentifier;
        limits.kept(event.start);
        out.push_back(std::move(event));
    };
    // The filed ones and the series, in the file's order.
    auto filed = found.begin();
    auto series = data.series.begin();
    while (filed != found.end() || series != data.series.end()) {
        if (!limits.take()) {
            cutShort.insert(calendarIdentifier);
            break;
        }
        if (series == data.series.end() || (filed != found.end() && (*filed)->order < series->order)) {
            emit((*filed++)->event);
            continue;
        }
        const Series& one = *series++;
        SeriesExpander expander(one.record, one.event, *data.zones[one.zones], windowStart, windowEnd, limits);
        for (const auto& [originalStart, occurrence] : expander.occurrences()) {
            if (one.moved.contains(originalStart)) continue;
            emit(occurrenceOf(one.record, occurrence, originalStart, data.floatingZone));
        }
        if (!expander.complete()) cutShort.insert(calendarIdentifier);
        // Bounds what many long series hold at once; the read trims to the cap at its end.
        if (out.size() > 2 * maxOccurrencesPerRead) keepEarliest(out, maxOccurrencesPerRead, &cutShort);
    }
}

} // namespace tirak::calendarexpansion
