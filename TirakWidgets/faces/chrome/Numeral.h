#pragma once

#include <QString>

#include <cstdint>

namespace tirak::widgets::face {

// A whole number's decimal digits with no grouping: Persian digits
// (U+06F0…U+06F9) when `persian`, Latin otherwise; a minus sign stays.
QString numeral(std::int64_t value, bool persian);

} // namespace tirak::widgets::face
