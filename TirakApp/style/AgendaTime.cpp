#include "TirakApp/style/AgendaTime.h"

#include <unicode/datefmt.h>
#include <unicode/dtintrv.h>
#include <unicode/dtitvfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace tirak {
namespace {

UDate toUDate(Date date)
{
    return UDate(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

QString fromICU(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The formats of the last locale and zone asked on this thread: a day's rows
// all ask the same, and making them costs more than the writing.
struct Formats {
    bool persian = false;
    std::string zone;
    std::unique_ptr<icu::DateIntervalFormat> interval;
    std::unique_ptr<icu::DateFormat> time;
    bool made = false;
};

Formats& formats(bool persian, const TimeZoneID& zone)
{
    thread_local Formats cached;
    if (cached.made && cached.persian == persian && cached.zone == zone.id)
        return cached;
    cached = Formats{persian, zone.id, nullptr, nullptr, true};
    const icu::Locale locale(persian ? "fa_IR" : "en_US");
    const std::unique_ptr<icu::TimeZone> icuZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.id)));
    UErrorCode status = U_ZERO_ERROR;
    cached.interval.reset(icu::DateIntervalFormat::createInstance(icu::UnicodeString(u"jm"), locale, status));
    if (U_FAILURE(status))
        cached.interval.reset();
    if (cached.interval)
        cached.interval->adoptTimeZone(icuZone->clone());
    cached.time.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    if (cached.time)
        cached.time->adoptTimeZone(icuZone->clone());
    return cached;
}

} // namespace

QString agendaTime(const SharedEvent& event, const CivilDay& day, bool persian, const TimeZoneID& zone)
{
    if (event.allDay)
        return persian ? QStringLiteral("تمام روز") : QStringLiteral("All day");

    const DateInterval bounds = day.interval(zone);
    const Date start = std::max(bounds.start, event.start);
    const Date end = std::min(bounds.end, event.end);

    const Formats& format = formats(persian, zone);
    UErrorCode status = U_ZERO_ERROR;

    // A range inside one local day takes the locale's own interval pattern
    // ("9:00 – 10:30 AM"); one that reaches the next midnight would make ICU
    // add the dates, so its two ends are written as plain times.
    const bool sameDay = end < bounds.end || start == end;
    if (sameDay && format.interval) {
        icu::DateInterval interval(toUDate(start), toUDate(end));
        icu::UnicodeString out;
        icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
        format.interval->format(&interval, out, position, status);
        if (U_SUCCESS(status))
            return fromICU(out);
    }
    if (!format.time)
        return {};
    icu::UnicodeString from;
    icu::UnicodeString to;
    format.time->format(toUDate(start), from);
    format.time->format(toUDate(end), to);
    return fromICU(from) + QStringLiteral(" – ") + fromICU(to);
}

} // namespace tirak
