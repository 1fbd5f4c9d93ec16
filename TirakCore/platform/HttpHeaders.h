#pragma once

// HTTP header fields in the order they were sent or received. Names are
// matched without regard to case, as HTTP requires; every value is kept.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirak {

class HttpHeaders {
public:
    struct Field {
        std::string name;
        std::string value;
        friend bool operator==(const Field&, const Field&) = default;
    };

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    void add(std::string name, std::string value);
    // Replaces every field of that name by one field.
    void set(std::string name, std::string value);
    void remove(std::string_view name);

    // The first value of the name.
    std::optional<std::string> value(std::string_view name) const;
    std::vector<std::string> values(std::string_view name) const;
    bool contains(std::string_view name) const;

    const std::vector<Field>& fields() const { return fields_; }
    std::vector<Field>::const_iterator begin() const { return fields_.begin(); }
    std::vector<Field>::const_iterator end() const { return fields_.end(); }
    std::size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }
    void clear() { fields_.clear(); }

    friend bool operator==(const HttpHeaders&, const HttpHeaders&) = default;

    // ASCII comparison without regard to case, as header names are compared.
    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<Field> fields_;
};

} // namespace tirak
