#pragma once

// Numbers on calendars: ordinary decimal text, or the same text with Persian
// digits. No grouping; a negative number keeps the ASCII hyphen-minus.

#include <QString>

#include <cstdint>

namespace tirak {

QString digits(std::int64_t value, bool fa);

// Every ASCII digit of `text` replaced by the Persian digit of the same value.
QString persianDigits(const QString& text);

} // namespace tirak
