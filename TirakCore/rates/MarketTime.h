#pragma once

// Times of market quotes: the Tehran zone they are shown in, the text of a
// quote time, and the reader of the ISO 8601 timestamps that feeds send.

#include "TirakCore/platform/Clock.h"

#include <unicode/timezone.h>

#include <optional>
#include <string>
#include <string_view>

namespace tirak {

// "Asia/Tehran", looked up once per process.
const icu::TimeZone& tehran();

// The date at Tehran wall-clock time: a Solar Hijri date in Persian ("fa_IR"),
// a Gregorian one in English ("en_US"), with the time of day when `hasTime`.
std::string marketQuoteTime(Date date, bool hasTime, bool persian);
// The same at `zone`'s wall-clock time.
std::string marketQuoteTime(Date date, bool hasTime, bool persian, const icu::TimeZone& zone);

// An ISO 8601 internet date-time with "Z" or an offset; a text holding "."
// must carry fractional seconds, any other must not. None when rejected.
std::optional<Date> marketISO8601Date(std::string_view text);

} // namespace tirak
