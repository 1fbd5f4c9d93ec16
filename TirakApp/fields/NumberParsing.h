#pragma once

// Reading one typed number of a date field, in the digits of any script.

#include <QString>

#include <optional>
#include <string_view>

namespace tirak {

// Fields never hold more digits than a year has.
inline constexpr int maximumNumberDigits = 4;

// The number of a text of 1 ... 4 decimal digits (Unicode Nd, any script,
// scripts may mix) with white space around it; none for anything else: signs,
// separators, inner spaces, letters, digits carrying a combining mark, and
// numerals that are not decimal digits (fractions, circled or Roman numbers).
std::optional<int> parseNumber(const QString& text);
std::optional<int> parseNumber(std::string_view utf8);

} // namespace tirak
