/*
 * Checks that a font weight maps to the nearest multiple of 100 from 100 to 900.
 */
#include "TirakCore/kit/TirakType.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(TirakType, WeightGoesToTheNearestRowAndTiesToTheLighter)
{
    struct Case {
        int weight;
        int axis;
    };
    // 150 is 50 away from both 100 and 200 and stays at 100, while 1000 is held at 900.
    const Case cases[] = {
        {1, 100}, {100, 100}, {149, 100}, {150, 100}, {151, 200}, {400, 400}, {450, 400},
        {451, 500}, {600, 600}, {650, 600}, {700, 700}, {850, 800}, {900, 900}, {1000, 900},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TirakType::axis(c.weight), c.axis) << c.weight;
}

} // namespace
} // namespace tirak
