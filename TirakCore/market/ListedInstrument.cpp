/*
 * Maps the group and unit enumerations to their texts through constant tables indexed by enum
 * value, and gives ListedInstrument its stream form and hash. Parsing walks a table and casts the
 * matching index back to the enum, so reading and writing a raw value are inverses as long as the
 * rows follow the enum order. The views returned point at string literals and do not dangle.
 */
#include "TirakCore/market/ListedInstrument.h"

#include <array>
#include <ostream>

namespace tirak {

namespace {

// The position is the ListedGroup value: worldIndex is 4 and so reads the fifth name. Reordering
// only one side would silently change what a raw text means.
constexpr std::array<std::string_view, 7> groupNames{
    "iranIndex", "iranStock", "fixedIncome", "goldFund", "worldIndex", "worldStock", "commodity",
};

// Only raw takes part in parsing and hashing; the other texts are for display and can be reworded
// freely.
struct UnitText {
    std::string_view raw;
    std::string_view labelEnglish;
    std::string_view labelPersian;
    std::string_view quantityEnglish;
    std::string_view quantityPersian;
    bool usesUSD;
};

// Indexed by ListedUnit::Value.
constexpr std::array<UnitText, 7> unitTexts{{
    {"points", "points", "واحد شاخص", "points", "واحد شاخص", false},
    {"tomanPerShare", "Toman per share", "تومان برای هر سهم", "shares", "سهم", false},
    {"tomanPerUnit", "Toman per fund unit", "تومان برای هر واحد صندوق", "fund units", "واحد صندوق", false},
    {"usdPerShare", "USD per share", "دلار برای هر سهم", "shares", "سهم", true},
    {"usdPerOunce", "USD per troy ounce", "دلار برای هر اونس تروا", "troy oz", "اونس تروا", true},
    {"tomanPerGram", "Toman per gram", "تومان برای هر گرم", "g", "گرم", false},
    {"usdPerBarrel", "USD per barrel", "دلار برای هر بشکه", "barrels", "بشکه", true},
}};

} // namespace

std::optional<ListedGroup> ListedGroup::fromRawValue(std::string_view text)
{
    for (std::size_t i = 0; i < groupNames.size(); ++i)
        if (groupNames[i] == text) return ListedGroup(static_cast<Value>(i));
    return std::nullopt;
}

std::string_view ListedGroup::rawValue() const { return groupNames[value_]; }

std::optional<ListedUnit> ListedUnit::fromRawValue(std::string_view text)
{
    // For example "usdPerOunce" matches row 4, and 4 cast to Value is usdPerOunce; an empty or
    // unknown text falls through to none.
    for (std::size_t i = 0; i < unitTexts.size(); ++i)
        if (unitTexts[i].raw == text) return ListedUnit(static_cast<Value>(i));
    return std::nullopt;
}

std::string_view ListedUnit::rawValue() const { return unitTexts[value_].raw; }

bool ListedUnit::usesUSD() const { return unitTexts[value_].usesUSD; }

std::string_view ListedUnit::label(bool persian) const
{
    return persian ? unitTexts[value_].labelPersian : unitTexts[value_].labelEnglish;
}

std::string_view ListedUnit::quantityName(bool persian) const
{
    return persian ? unitTexts[value_].quantityPersian : unitTexts[value_].quantityEnglish;
}

std::ostream& operator<<(std::ostream& out, ListedGroup group) { return out << group.rawValue(); }
std::ostream& operator<<(std::ostream& out, ListedUnit unit) { return out << unit.rawValue(); }

// Leaves out fa and en, so instruments that differ only in those names print alike.
std::ostream& operator<<(std::ostream& out, const ListedInstrument& instrument)
{
    return out << "listed(" << instrument.id << ", " << instrument.symbol << ", " << instrument.group << ", "
               << instrument.unit << ')';
}

} // namespace tirak

std::size_t std::hash<tirak::ListedInstrument>::operator()(const tirak::ListedInstrument& instrument) const noexcept
{
    // Every field, in field order, so the hash agrees with equality over all six.
    std::size_t seed = 0;
    // Folding in the shifted seed makes the result depend on order, so swapping fa and en normally
    // changes the hash. From a seed of 0 the shifts add nothing, and the first step leaves the
    // hash of id plus the constant.
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    const std::hash<std::string_view> text;
    mix(text(instrument.id));
    mix(text(instrument.symbol));
    mix(text(instrument.fa));
    mix(text(instrument.en));
    mix(text(instrument.group.rawValue()));
    mix(text(instrument.unit.rawValue()));
    return seed;
}
