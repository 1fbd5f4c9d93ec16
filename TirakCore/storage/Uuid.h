#pragma once

// A 128-bit identifier (tasks, holding revisions, probe files) in the usual
// 8-4-4-4-12 hexadecimal text form.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tirak {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A new random (version 4) identifier.
    static Uuid random();

    // Exactly 36 characters: hexadecimal digits of either case in groups of
    // 8, 4, 4, 4 and 12 joined by hyphens; anything else is none.
    static std::optional<Uuid> fromString(std::string_view text);

    // Upper-case hexadecimal digits, for example "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string toString() const;

    auto operator<=>(const Uuid&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Uuid& uuid);

} // namespace tirak

template <>
struct std::hash<tirak::Uuid> {
    std::size_t operator()(const tirak::Uuid& uuid) const noexcept
    {
        std::size_t h = 0;
        for (const auto b : uuid.bytes) h = h * 131 + b;
        return h;
    }
};
