/*
 * Keeps header fields in one vector, in order of arrival, and finds them by a linear scan. Lookup
 * and removal both match names through sameName, so "ETag" and "etag" are one name everywhere.
 */
#include "TirakCore/platform/HttpHeaders.h"

#include <algorithm>

namespace tirak {

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool HttpHeaders::sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields)
    : fields_(fields)
{
}

void HttpHeaders::add(std::string name, std::string value)
{
    fields_.push_back({std::move(name), std::move(value)});
}

void HttpHeaders::set(std::string name, std::string value)
{
    // Removal comes first, while name still holds its text; the new field goes to the end, not to
    // the old one's place.
    remove(name);
    add(std::move(name), std::move(value));
}

void HttpHeaders::remove(std::string_view name)
{
    std::erase_if(fields_, [&](const Field& field) { return sameName(field.name, name); });
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const
{
    for (const auto& field : fields_) {
        if (sameName(field.name, name))
            return field.value;
    }
    return std::nullopt;
}

std::vector<std::string> HttpHeaders::values(std::string_view name) const
{
    std::vector<std::string> found;
    for (const auto& field : fields_) {
        if (sameName(field.name, name))
            found.push_back(field.value);
    }
    return found;
}

bool HttpHeaders::contains(std::string_view name) const
{
    // A field with an empty value still counts as present.
    return value(name).has_value();
}

} // namespace tirak
