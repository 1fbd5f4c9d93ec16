#pragma once

// The cases of a table-backed enumeration class, in declaration order.

#include <array>
#include <cstddef>
#include <utility>

namespace tirak::detail {

template <class Enum, std::size_t Count>
constexpr std::array<Enum, Count> enumCases()
{
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Enum, Count>{Enum(static_cast<typename Enum::Value>(I))...};
    }(std::make_index_sequence<Count>{});
}

} // namespace tirak::detail
