#pragma once

// Reading the optional fields of the crypto snapshot's file form: an absent
// key or null is none, any other value must have the field's type.

#include "TirakCore/platform/Json.h"

#include <optional>
#include <string_view>

namespace tirak::detail {

// False when the key holds a value of another type; `out` is set otherwise.
template <class T, class Reader>
bool readOptional(const Json& object, std::string_view key, std::optional<T>& out, Reader read)
{
    const Json* value = member(object, key);
    if (!value || value->is_null()) {
        out.reset();
        return true;
    }
    out = read(*value);
    return out.has_value();
}

} // namespace tirak::detail
