#pragma once

// JSON for feeds, caches and documents, with exact numbers: a number keeps
// the text it was read or made from, so a price never passes through double.
//
// Json is nlohmann's ordered DOM (object keys in insertion order). Walk
// objects and arrays with its API, but read and make numbers only through
// the functions below (never Json::is_number, get<double>() or Json::dump):
// how a number is held is private to this file.

#include "TirakCore/platform/Clock.h"
#include "TirakCore/platform/Decimal.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tirak {

using Json = nlohmann::ordered_json;

// Objects and arrays nested deeper than this fail the parse.
inline constexpr int maxJsonDepth = 256;

// Reading. None on any syntax error, trailing bytes, invalid UTF-8, nesting
// deeper than maxJsonDepth, or a number beyond double's range (nlohmann's
// lexer refuses those). A repeated key keeps its first position and its last
// value. An integer "-0" reads as 0.
std::optional<Json> parseJson(std::string_view bytes);

// Whether no object or array in the text nests deeper than `maxDepth`, by a
// linear scan that needs no parse: a guard for readers that use nlohmann's
// own DOM, whose copies and comparisons recurse once per level.
bool jsonNestingWithin(std::string_view bytes, int maxDepth = maxJsonDepth);

// Writing: numbers from their exact text, keys in insertion order, strings
// escaped (invalid UTF-8 replaced by U+FFFD); pretty indents by two spaces.
std::string dumpJson(const Json& value, bool pretty = false);

// Accessors for outside input: none when the value is absent or of another
// kind; they never throw. The pointer forms take member()'s result directly.
bool isNumber(const Json& value);                                        // any JSON number
std::optional<Decimal> decimalValue(const Json& value);                  // number, exactly (≤ 34 digits)
std::optional<Decimal> decimalFromNumberOrText(const Json& value);       // number, or string in Decimal::parse form
std::optional<std::int64_t> int64Value(const Json& value);               // integral number within int64
std::optional<std::int64_t> integerValue(const Json& value);             // JSON integer (no fraction or exponent) within int64
std::optional<double> doubleValue(const Json& value);                    // number within double's range
std::optional<std::string> stringValue(const Json& value);               // string
std::optional<bool> boolValue(const Json& value);                        // true or false
std::optional<Date> dateValue(const Json& value);                        // seconds since 2001-01-01 UTC
const Json* member(const Json& object, std::string_view key);            // null unless an object with the key

bool isNumber(const Json* value);
std::optional<Decimal> decimalValue(const Json* value);
std::optional<Decimal> decimalFromNumberOrText(const Json* value);
std::optional<std::int64_t> int64Value(const Json* value);
std::optional<std::int64_t> integerValue(const Json* value);
std::optional<double> doubleValue(const Json* value);
std::optional<std::string> stringValue(const Json* value);
std::optional<bool> boolValue(const Json* value);
std::optional<Date> dateValue(const Json* value);

// Building numbers.
Json jsonNumber(const Decimal& value); // its plain text; null when not finite
Json jsonNumber(double value);         // shortest round-trip text; null when not finite
Json jsonDate(Date date);              // seconds since 2001-01-01 UTC, written as a double

namespace detail {
Json jsonNumberFromText(std::string text);
} // namespace detail

template <std::integral T>
    requires(!std::same_as<T, bool>)
Json jsonNumber(T value) // exactly
{
    return detail::jsonNumberFromText(std::to_string(value));
}

// Sets object[key] to the value, or removes the key when the optional is
// empty (an absent optional is an absent key). T: Decimal, an integer,
// double, Date, bool, std::string or Json. Turns a null object into one.
template <class T>
void setOptional(Json& object, std::string_view key, const std::optional<T>& value)
{
    const std::string name(key);
    if (!value) {
        if (object.is_object())
            object.erase(name);
        return;
    }
    if constexpr (std::is_same_v<T, Date>)
        object[name] = jsonDate(*value);
    else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, Json>)
        object[name] = *value;
    else if constexpr (std::is_same_v<T, Decimal> || std::is_same_v<T, double> || std::is_integral_v<T>)
        object[name] = jsonNumber(*value);
    else
        static_assert(sizeof(T) == 0, "setOptional: no JSON form for this type");
}

} // namespace tirak
