#pragma once

// Exchange-listed instruments: indices, shares, funds and commodities, with
// their price section group and the unit their quotes are expressed in.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tirak {

class ListedGroup {
public:
    enum Value : std::uint8_t { iranIndex, iranStock, fixedIncome, goldFund, worldIndex, worldStock, commodity };

    constexpr ListedGroup(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }   // NOLINT(google-explicit-constructor)

    // Exact, case-sensitive match of the case name.
    static std::optional<ListedGroup> fromRawValue(std::string_view text);
    std::string_view rawValue() const;

private:
    Value value_;
};

class ListedUnit {
public:
    enum Value : std::uint8_t { points, tomanPerShare, tomanPerUnit, usdPerShare, usdPerOunce, tomanPerGram, usdPerBarrel };

    constexpr ListedUnit(Value value) : value_(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }  // NOLINT(google-explicit-constructor)

    // Exact, case-sensitive match of the case name ("Points" is none).
    static std::optional<ListedUnit> fromRawValue(std::string_view text);
    std::string_view rawValue() const;

    // Quotes in these units are converted to toman with the dollar rate.
    bool usesUSD() const;
    // The caption under a listed price ("Toman per share").
    std::string_view label(bool persian) const;
    // One counted quantity in this unit ("shares", "troy oz").
    std::string_view quantityName(bool persian) const;

private:
    Value value_;
};

struct ListedInstrument {
    std::string id;     // key of its quotes, unique ignoring case ("IR-TEDPIX")
    std::string symbol; // short ticker, also its short English name
    std::string fa;
    std::string en;
    ListedGroup group;
    ListedUnit unit;

    bool operator==(const ListedInstrument&) const = default;
};

std::ostream& operator<<(std::ostream& out, ListedGroup group);
std::ostream& operator<<(std::ostream& out, ListedUnit unit);
std::ostream& operator<<(std::ostream& out, const ListedInstrument& instrument);

} // namespace tirak

template <>
struct std::hash<tirak::ListedGroup> {
    std::size_t operator()(tirak::ListedGroup group) const noexcept { return std::hash<int>{}(static_cast<int>(group)); }
};

template <>
struct std::hash<tirak::ListedUnit> {
    std::size_t operator()(tirak::ListedUnit unit) const noexcept { return std::hash<int>{}(static_cast<int>(unit)); }
};

template <>
struct std::hash<tirak::ListedInstrument> {
    std::size_t operator()(const tirak::ListedInstrument& instrument) const noexcept;
};
