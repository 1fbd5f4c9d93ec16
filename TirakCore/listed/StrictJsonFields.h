#pragma once

// Typed reading of a JSON object's fields for answers decoded as records: a
// required field that is missing, or any field present with another kind than
// declared, spoils the whole record. An optional field that is null is absent.

#include "TirakCore/platform/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tirak {

class StrictJsonFields {
public:
    // Fields of `object`; a value that is not an object spoils the record.
    explicit StrictJsonFields(const Json* object)
        : object_(object && object->is_object() ? object : nullptr)
    {
    }

    bool ok() const { return object_ && ok_; }

    std::optional<std::int64_t> integer(std::string_view key, bool required = true)
    {
        return read(key, required, [](const Json& v) { return integerValue(v); });
    }
    std::optional<Decimal> number(std::string_view key, bool required = true)
    {
        return read(key, required, [](const Json& v) { return decimalValue(v); });
    }
    std::optional<std::string> string(std::string_view key, bool required = true)
    {
        return read(key, required, [](const Json& v) { return stringValue(v); });
    }
    std::optional<bool> boolean(std::string_view key, bool required = true)
    {
        return read(key, required, [](const Json& v) { return boolValue(v); });
    }
    // An object or array member, unread.
    const Json* object(std::string_view key, bool required = true)
    {
        return node(key, required, [](const Json& v) { return v.is_object(); });
    }
    const Json* array(std::string_view key, bool required = true)
    {
        return node(key, required, [](const Json& v) { return v.is_array(); });
    }

private:
    template <class Reader>
    auto read(std::string_view key, bool required, Reader reader) -> decltype(reader(std::declval<const Json&>()))
    {
        const Json* value = object_ ? member(*object_, key) : nullptr;
        if (!value || value->is_null()) {
            if (required) ok_ = false;
            return std::nullopt;
        }
        auto result = reader(*value);
        if (!result) ok_ = false;
        return result;
    }

    template <class Test>
    const Json* node(std::string_view key, bool required, Test test)
    {
        const Json* value = object_ ? member(*object_, key) : nullptr;
        if (!value || value->is_null()) {
            if (required) ok_ = false;
            return nullptr;
        }
        if (!test(*value)) {
            ok_ = false;
            return nullptr;
        }
        return value;
    }

    const Json* object_;
    bool ok_ = true;
};

} // namespace tirak
