/*
 * Chooses the calendar that counts a rule and holds what is common to the scales. A scale's name
 * is lowered, goes to Gregorian arithmetic or to ICU, and there a second choice falls between
 * shared and unshared answers. The months monthsOf renumbers for the chosen scale are what
 * beyondLimits then checks.
 */
#include "TirakCore/recurrence/Scale.h"

#include "TirakCore/recurrence/DateParts.h"
#include "TirakCore/recurrence/GregorianScale.h"
#include "TirakCore/recurrence/IcuCalendar.h"
#include "TirakCore/recurrence/IcuScale.h"
#include "TirakCore/recurrence/SharedAnswers.h"
#include "TirakCore/recurrence/SharedIcuScale.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>

namespace tirak::recurrence {

namespace {

std::string lowered(std::string text)
{
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::atomic<bool> sharingAnswers{true};

} // namespace

int Scale::startOfWeek()
{
    // With weeks from Monday (2), a Sunday (1) gives -1, so 6 days back: from day 3 of the year
    // the week begins on day -3.
    int offset = weekday() - weekStart_;
    if (offset < 0) offset += 7;
    return dayOfYear() - offset;
}

std::unique_ptr<Scale> Scale::of(const char* rscale, int weekStart)
{
    // The Japanese calendar's months and days are the Gregorian ones (Julian before the change); only
    // its years count within eras, some of them a few years long, which no rule names.
    if (!rscale) return makeGregorianScale(weekStart);
    const std::string name = lowered(rscale);
    if (name == "gregorian" || name == "japanese") return makeGregorianScale(weekStart);
    return icu(name, weekStart);
}

bool Scale::sharing() { return sharingAnswers.load(std::memory_order_relaxed); }

// Affects only scales made afterwards; one already made stays shared or unshared.
void Scale::setSharing(bool shared) { sharingAnswers.store(shared, std::memory_order_relaxed); }

void Scale::forgetSharedAnswers() { SharedAnswers::forget(); }

std::unique_ptr<Scale> Scale::icu(const std::string& name, int weekStart)
{
    const CalendarTypeFacts* facts = CalendarTypeFacts::of(name);
    // A name without facts goes on unshared, where icuCalendarType decides whether there is a
    // scale at all.
    return icu(name, weekStart, facts && facts->sharesAnswers && sharing());
}

std::unique_ptr<Scale> Scale::icu(const std::string& name, int weekStart, bool shared)
{
    // An explicit request to share is followed even when sharing() is off or the facts advise
    // against it.
    if (shared) {
        // What a type's scales share besides their answers is found once.
        const CalendarTypeFacts* facts = CalendarTypeFacts::of(name);
        if (!facts) return nullptr;
        return std::make_unique<SharedIcuScale>(*facts, weekStart);
    }
    if (icuCalendarType(name) < 0) return nullptr;
    auto calendar = makeCalendar(name, weekStart);
    if (!calendar) return nullptr;
    return std::make_unique<IcuScale>(std::move(calendar), weekStart, name);
}

std::vector<int> monthsOf(const icalrecurrencetype& rule, const Scale& scale)
{
    std::vector<int> months = listOf(rule.by_month);
    if (scale.hebrew())
        for (int& month : months)
            if (month > 5) month = (month & ~leapMonth) + 1;
    return months;
}

bool beyondLimits(const icalrecurrencetype& rule, const std::vector<int>& months, const ScaleLimits& limits)
{
    const auto beyond = [](const std::vector<int>& values, int largest) {
        // Parts counted from the end are negative, so their size is what counts.
        return std::any_of(values.begin(), values.end(), [&](int value) { return std::abs(value) > largest; });
    };
    std::vector<int> monthIndices, positions;
    // The limit counts months from 0: month 12 becomes 11, which a limit of 11 allows, and 13 is
    // refused. The leap mark must go first, or 5L would exceed it.
    for (const int month : months) monthIndices.push_back((month & ~leapMonth) - 1);
    for (const int part : listOf(rule.by_day))
        positions.push_back(icalrecurrencetype_day_position(static_cast<short>(part)));
    return beyond(monthIndices, limits.month) || beyond(positions, limits.weekOfYear)
           || beyond(listOf(rule.by_month_day), limits.dayOfMonth) || beyond(listOf(rule.by_year_day), limits.dayOfYear)
           || beyond(listOf(rule.by_week_no), limits.weekOfYear) || beyond(listOf(rule.by_set_pos), limits.dayOfYear);
}

} // namespace tirak::recurrence
