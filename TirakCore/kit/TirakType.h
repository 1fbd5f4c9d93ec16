#pragma once

// The two typefaces and the weight table shared by every view. The painting
// side (registration, QFont building) lives in the views library.

#include <array>
#include <string_view>

namespace tirak {

struct TirakWeight {
    int platform; // QFont weight (1...1000)
    int axis;     // value of the 'wght' axis, that is the static instance to use
};

struct TirakType {
    static constexpr std::string_view vazirmatn = "Vazirmatn-Variable";
    static constexpr std::string_view inter = "Inter-Variable";

    static constexpr std::array<TirakWeight, 9> weights{{
        {100, 100}, {200, 200}, {300, 300}, {400, 400}, {500, 500},
        {600, 600}, {700, 700}, {800, 800}, {900, 900},
    }};

    // The row nearest to the weight; on a tie the lighter row wins.
    static constexpr int axis(int platformWeight)
    {
        int best = 400;
        int bestDistance = -1;
        for (const auto& row : weights) {
            const int distance = row.platform > platformWeight ? row.platform - platformWeight
                                                               : platformWeight - row.platform;
            if (bestDistance < 0 || distance < bestDistance) {
                best = row.axis;
                bestDistance = distance;
            }
        }
        return best;
    }
};

} // namespace tirak
