#pragma once

// The two local rate sites a currency or metal price can come from.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tirak {

class LocalRateSource {
public:
    enum Value : std::uint8_t { nerkhAra, nerkhsanj };

    constexpr LocalRateSource(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }       // NOLINT(google-explicit-constructor)

    // Exact match: "NerkhAra" or "Nerkhsanj".
    static std::optional<LocalRateSource> fromRawValue(std::string_view text);

    std::string_view rawValue() const;
    std::string_view name(bool persian) const;
    // The site's root page; none while the configuration leaves the site's address empty.
    std::optional<std::string> url() const;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, LocalRateSource source);

} // namespace tirak

template <>
struct std::hash<tirak::LocalRateSource> {
    std::size_t operator()(tirak::LocalRateSource source) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(source));
    }
};
