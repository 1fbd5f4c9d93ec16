#pragma once

// The foreign currencies whose toman price the programs follow.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace tirak {

class FiatCurrency {
public:
    // Declaration order is the order of every currency list.
    enum Value : std::uint8_t {
        usd, eur, aed, tryLira, cny, gbp, cad, aud, chf, iqd,
        sar, rub, afn, amd, gel, azn, omr, qar, kwd, inr,
    };

    constexpr FiatCurrency(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }    // NOLINT(google-explicit-constructor)

    // The currency of an upper-case ISO 4217 code, matched exactly ("try" is none).
    static std::optional<FiatCurrency> fromRawValue(std::string_view code);
    static std::span<const FiatCurrency> allCases();

    // The ISO 4217 code, the stored form in the rate cache.
    std::string_view rawValue() const;
    std::string_view name(bool isPersian) const;

private:
    Value value_;
};

std::ostream& operator<<(std::ostream& out, FiatCurrency currency);

} // namespace tirak

template <>
struct std::hash<tirak::FiatCurrency> {
    std::size_t operator()(tirak::FiatCurrency currency) const noexcept
    {
        return std::hash<int>{}(static_cast<int>(currency));
    }
};
