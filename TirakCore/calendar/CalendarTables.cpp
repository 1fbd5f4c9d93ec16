/*
 * Converts between calendar dates and day numbers for the Persian and Gregorian calendars, using
 * per-year tables filled from ICU on first use. Both directions ask the table for the year's
 * layout and do plain arithmetic on its month offsets; when there is no layout they fall back to a
 * calendar owned by the calling thread. Each table has its own calendar for filling, guarded by a
 * mutex, while finished years are read through an atomic state without locking.
 */
#include "TirakCore/calendar/CalendarTables.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <array>
#include <atomic>
#include <mutex>

namespace tirak::calendar_detail {

namespace {

// Dates are placed at noon, half a day away from either day boundary.
constexpr std::int64_t noonMilliseconds = 12 * 3'600'000;

// Persian year 9999 ends in Gregorian 10621; both tables keep the same span.
constexpr std::int64_t lastKeptYear = 10999;
constexpr std::int64_t lastDomainYear = 9999;

enum class CalendarKind { persian, gregorian };

std::unique_ptr<icu::Calendar> makeCalendar(CalendarKind kind, const icu::TimeZone& zone)
{
    return kind == CalendarKind::persian ? makePersianCalendar(zone) : makeGregorianCalendar(zone);
}

// Floor division matters before 1970: noon on 31 December 1969 is -43,200,000 ms and must give day
// -1, where plain division would give 0.
DayNumber dayOf(UDate millis) { return floorDivide(static_cast<std::int64_t>(millis), millisecondsPerDay); }

UDate noonOf(DayNumber day) { return static_cast<UDate>(day * millisecondsPerDay + noonMilliseconds); }

// ICU's reading of a date at noon UTC; none when ICU refuses it or moves it
// (a day the month lacks carries over, and the read-back tells).
std::optional<DayNumber> icuDayNumber(icu::Calendar& calendar, std::int64_t year, std::int64_t month, std::int64_t day)
{
    // Clearing drops the fields left by the previous use of this shared calendar. ICU counts
    // months from 0, hence the shift by one here and in the read-back. 31 Mehr, for example, reads
    // back as 1 Aban and is refused.
    UErrorCode status = U_ZERO_ERROR;
    calendar.clear();
    calendar.set(static_cast<int32_t>(year), static_cast<int32_t>(month - 1), static_cast<int32_t>(day), 12, 0, 0);
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    const YearMonthDay readBack{calendar.get(UCAL_EXTENDED_YEAR, status), calendar.get(UCAL_MONTH, status) + 1,
                                calendar.get(UCAL_DATE, status)};
    if (U_FAILURE(status) || readBack != YearMonthDay{year, month, day})
        return std::nullopt;
    return dayOf(millis);
}

YearMonthDay icuDate(icu::Calendar& calendar, DayNumber day)
{
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(noonOf(day), status);
    // The extended year runs on through 0 and negative numbers without an era, so days before year
    // 1 still get one unbroken year count.
    return {calendar.get(UCAL_EXTENDED_YEAR, status), calendar.get(UCAL_MONTH, status) + 1,
            calendar.get(UCAL_DATE, status)};
}

// Each thread gets its own pair, since ICU calendars must not be shared between threads. The
// reference carries state: the next user on the same thread overwrites the date set in it.
icu::Calendar& threadCalendar(CalendarKind kind)
{
    thread_local const auto persian = makePersianCalendar(*icu::TimeZone::getGMT());
    thread_local const auto gregorian = makeGregorianCalendar(*icu::TimeZone::getGMT());
    return kind == CalendarKind::persian ? *persian : *gregorian;
}

// For a Persian year the offsets run 0, 31, 62 and so on, with 186 for month 7 and 365 or 366 in
// the last entry.
struct YearLayout {
    DayNumber start = 0;
    // Days from the year's start to day 1 of each month; the last entry is the year's length.
    std::array<std::uint16_t, 13> monthOffset{};
};

// ICU's year starts and month lengths, filled in per year on first use and
// never changed afterwards, so readers need no lock.
class YearTable {
public:
    // All zero, so the tables are in the program's zeroed memory from the
    // start: constructing them at run time wrote 880 KB of zeros at start-up.
    constexpr YearTable() = default;

    // None outside the kept years and for years whose months ICU does not lay
    // end to end; those go to ICU directly. `kind` is the table's own.
    const YearLayout* layout(CalendarKind kind, std::int64_t year)
    {
        // Checked before the year becomes an array index.
        if (year < 1 || year > lastKeptYear)
            return nullptr;
        const auto index = static_cast<std::size_t>(year);
        // Pairs with the release store below: a reader that sees `regular` also sees the
        // completely written layout, without taking the lock.
        std::uint8_t state = states_[index].load(std::memory_order_acquire);
        if (state == unknown) {
            std::lock_guard lock(mutex_);
            // Read again under the lock, because another thread may have filled the year in the
            // meantime. The mutex already orders this read, so relaxed is enough.
            state = states_[index].load(std::memory_order_relaxed);
            if (state == unknown) {
                // A refusal is remembered too, so ICU is not asked to lay out an irregular year a
                // second time.
                state = fill(kind, year, layouts_[index]) ? regular : irregular;
                states_[index].store(state, std::memory_order_release);
            }
        }
        return state == regular ? &layouts_[index] : nullptr;
    }

private:
    // Has to be 0, because the zeroed states_ array must mean that no year has been asked for yet.
    static constexpr std::uint8_t unknown = 0;
    static constexpr std::uint8_t regular = 1;
    static constexpr std::uint8_t irregular = 2;

    // Writes the layout only after all checks have passed. The caller must hold mutex_, as the
    // calendar is created and changed here.
    bool fill(CalendarKind kind, std::int64_t year, YearLayout& layout)
    {
        if (!calendar_)
            calendar_ = makeCalendar(kind, *icu::TimeZone::getGMT());
        // Twelve month starts plus the first day of the next year, which closes month 12 and gives
        // the year's length.
        std::array<DayNumber, 13> starts{};
        for (int month = 1; month <= 13; ++month) {
            const auto start = month <= 12 ? icuDayNumber(*calendar_, year, month, 1)
                                           : icuDayNumber(*calendar_, year + 1, 1, 1);
            if (!start)
                return false;
            starts[month - 1] = *start;
        }
        // The distance to the next start must equal ICU's own month length. October 1582 has a
        // last day of 31 but only 21 days before 1 November, so that Gregorian year is refused.
        for (int month = 0; month < 12; ++month) {
            UErrorCode status = U_ZERO_ERROR;
            calendar_->setTime(noonOf(starts[month]), status);
            const int32_t length = calendar_->getActualMaximum(UCAL_DATE, status);
            if (U_FAILURE(status) || starts[month + 1] - starts[month] != length)
                return false;
        }
        layout.start = starts[0];
        for (int month = 0; month < 13; ++month)
            layout.monthOffset[month] = static_cast<std::uint16_t>(starts[month] - starts[0]);
        return true;
    }

    std::mutex mutex_;
    std::unique_ptr<icu::Calendar> calendar_; // only under mutex_
    std::array<std::atomic<std::uint8_t>, lastKeptYear + 1> states_{};
    std::array<YearLayout, lastKeptYear + 1> layouts_{};
};

YearTable& table(CalendarKind kind)
{
    constinit static YearTable persian;
    constinit static YearTable gregorian;
    return kind == CalendarKind::persian ? persian : gregorian;
}

std::optional<DayNumber> dayNumber(CalendarKind kind, std::int64_t year, std::int64_t month, std::int64_t day)
{
    // Applied to both paths, so ICU sees only small values that survive the casts to int32_t. The
    // limit of 31 is coarse; the real month length is tested below.
    if (year < 1 || year > lastDomainYear || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    if (const YearLayout* layout = table(kind).layout(kind, year)) {
        // For Persian month 7 the offsets are 186 and 216, so day 31 exceeds the length of 30 and
        // gives none, while day 1 lands on the year's start plus 186.
        const int offset = layout->monthOffset[month - 1];
        if (day > layout->monthOffset[month] - offset)
            return std::nullopt;
        return layout->start + offset + day - 1;
    }
    return icuDayNumber(threadCalendar(kind), year, month, day);
}

YearMonthDay date(CalendarKind kind, DayNumber day)
{
    YearTable& years = table(kind);
    // Year 1 anchors the guess. A day before it steps the loop down to year 0, which ends the loop
    // and leaves the answer to ICU.
    if (const YearLayout* first = years.layout(kind, 1)) {
        // A first guess from the mean year; the kept starts settle it.
        const std::int64_t meanYearTenThousandths = kind == CalendarKind::persian ? 3'652'422 : 3'652'425;
        std::int64_t year = 1;
        if (day > first->start)
            year = 1 + floorDivide((day - first->start) * 10'000, meanYearTenThousandths);
        // Each pass moves the year by one towards the day. The step limit and the year bounds end
        // the search for days outside the table, and an irregular year breaks out; ICU then
        // answers.
        for (int step = 0; step < 8 && year >= 1 && year <= lastKeptYear; ++step) {
            const YearLayout* layout = years.layout(kind, year);
            if (!layout)
                break;
            if (day < layout->start) {
                --year;
                continue;
            }
            const std::int64_t offset = day - layout->start;
            // Offsets count from 0, so one equal to the year's length is already the first day of
            // the next year.
            if (offset >= layout->monthOffset[12]) {
                ++year;
                continue;
            }
            // Stops at month 1 at the latest, whose offset is 0. Persian offset 190 passes 216 and
            // stops at 186, which gives month 7, day 5.
            int month = 12;
            while (layout->monthOffset[month - 1] > offset)
                --month;
            return {year, month, offset - layout->monthOffset[month - 1] + 1};
        }
    }
    return icuDate(threadCalendar(kind), day);
}

} // namespace

std::unique_ptr<icu::Calendar> makePersianCalendar(const icu::TimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    // The locale's calendar keyword selects the Persian calendar. A failure in ICU gives null.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(zone, icu::Locale("fa_IR@calendar=persian"), status));
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

std::unique_ptr<icu::Calendar> makeGregorianCalendar(const icu::TimeZone& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    // Constructed directly instead of through the locale factory, so the locale cannot choose
    // another calendar system.
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale("en_US"), status);
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

std::optional<DayNumber> persianDayNumber(std::int64_t year, std::int64_t month, std::int64_t day)
{
    return dayNumber(CalendarKind::persian, year, month, day);
}

YearMonthDay persianDate(DayNumber day) { return date(CalendarKind::persian, day); }

int persianMonthLength(std::int64_t year, std::int64_t month)
{
    if (year < 1 || year > lastDomainYear || month < 1 || month > 12)
        return 0;
    if (const YearLayout* layout = table(CalendarKind::persian).layout(CalendarKind::persian, year))
        return layout->monthOffset[month] - layout->monthOffset[month - 1];
    icu::Calendar& calendar = threadCalendar(CalendarKind::persian);
    // Besides checking the month, this call leaves the calendar set to its first day, which
    // getActualMaximum below depends on.
    if (!icuDayNumber(calendar, year, month, 1))
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = calendar.getActualMaximum(UCAL_DATE, status);
    return U_SUCCESS(status) ? length : 0;
}

std::optional<DayNumber> gregorianDayNumber(std::int64_t year, std::int64_t month, std::int64_t day)
{
    return dayNumber(CalendarKind::gregorian, year, month, day);
}

YearMonthDay gregorianDate(DayNumber day) { return date(CalendarKind::gregorian, day); }

} // namespace tirak::calendar_detail
