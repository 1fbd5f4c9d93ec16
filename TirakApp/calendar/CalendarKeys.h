#pragma once

// The day step of an arrow key in the day grids. The grids run right to left
// in Persian, so Left is the next day there and the previous day in English.

#include <optional>

namespace tirak {

enum class ArrowKey { left, right, up, down };

inline std::optional<int> arrowStep(ArrowKey key, bool persian)
{
    switch (key) {
    case ArrowKey::up:
        return -7;
    case ArrowKey::down:
        return 7;
    case ArrowKey::left:
        return persian ? 1 : -1;
    case ArrowKey::right:
        return persian ? -1 : 1;
    }
    return std::nullopt;
}

} // namespace tirak
