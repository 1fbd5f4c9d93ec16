/*
 * Checks the panel's geometry as plain arithmetic on rectangles, without a window. targetFrame()
 * turns an anchor, a visible frame and a wanted size into the panel's frame; screenFor() picks the
 * screen an anchor belongs to. Rectangles are written as x, y, width, height.
 */
#include "TirakApp/shell/PanelPlacement.h"

#include <gtest/gtest.h>

#include <vector>

namespace tirak {
namespace {

TEST(PanelPlacement, TargetFrame)
{
    // A 1920 x 1080 screen; bars of 28 at the top or bottom, 40 at a side.
    const QRect topBar(0, 28, 1920, 1052);
    const QRect bottomBar(0, 0, 1920, 1052);
    const QRect leftBar(40, 0, 1880, 1080);
    const QRect rightBar(0, 0, 1880, 1080);
    struct Case {
        const char* name;
        QRect anchor;
        QRect visible;
        QSize size;
        QRect expected;
    };
    // The first row centres on the icon: 1000 + 12 - 260 = 752. In the second, 1820 - 220 = 1600
    // would end at 2040, so the left edge is held at 1920 - 440 = 1480. The low pointer has no
    // room for 315 below 1001 in a frame ending at 1052, so the panel goes up to 1000 - 315 = 685.
    const Case cases[] = {
        {"under the icon, centred", {1000, 2, 24, 24}, topBar, {520, 668}, {752, 28, 520, 668}},
        {"right edge 100 from the centre", {1808, 2, 24, 24}, topBar, {440, 668}, {1480, 28, 440, 668}},
        {"kept off the left edge", {10, 2, 24, 24}, topBar, {520, 668}, {0, 28, 520, 668}},
        {"tray at the bottom opens upward", {1000, 1054, 24, 24}, bottomBar, {520, 668}, {752, 384, 520, 668}},
        {"tray in a left bar opens beside it", {8, 500, 24, 24}, leftBar, {520, 668}, {40, 178, 520, 668}},
        {"tray in a right bar", {1888, 1040, 24, 24}, rightBar, {520, 668}, {1360, 412, 520, 668}},
        {"small screen: height cut to the room", {600, 2, 24, 24}, QRect(0, 28, 800, 572), {520, 668}, {280, 28, 520, 572}},
        {"screen narrower than the panel", {200, 2, 24, 24}, QRect(0, 28, 400, 572), {520, 300}, {0, 28, 400, 300}},
        {"pointer in the middle, room below", {900, 400, 1, 1}, bottomBar, {520, 315}, {640, 401, 520, 315}},
        {"pointer low on the screen", {900, 1000, 1, 1}, bottomBar, {520, 315}, {640, 685, 520, 315}},
        {"second screen to the right", {2900, 2, 24, 24}, QRect(1920, 28, 2560, 1412), {520, 668}, {2652, 28, 520, 668}},
        {"anchor below the visible frame", {500, 1100, 24, 24}, QRect(0, 0, 1920, 1052), {520, 300}, {252, 752, 520, 300}},
    };
    for (const auto& c : cases) {
        const QRect frame = targetFrame(c.anchor, c.visible, c.size);
        EXPECT_EQ(frame, c.expected) << c.name;
        EXPECT_TRUE(c.visible.contains(frame)) << c.name;
    }
}

TEST(PanelPlacement, NoRoomAtAllStillOnePointHigh)
{
    // The anchor spans 100 to 124 and so ends at the frame's lower edge, leaving nothing beneath
    // it; the check is on a positive height, not on a side.
    const QRect frame = targetFrame({0, 100, 24, 24}, QRect(0, 0, 800, 124), {520, 300});
    EXPECT_GE(frame.height(), 1);
}

TEST(PanelPlacement, ScreenOfTheAnchor)
{
    // The second screen starts above the first, at y = -200, and ends at 1240. An anchor at 3000,
    // 1300 lies on neither: it is 60 below the second but 1080 to the right of the first.
    const std::vector<ScreenArea> screens{
        {QRect(0, 0, 1920, 1080), QRect(0, 28, 1920, 1052)},
        {QRect(1920, -200, 2560, 1440), QRect(1920, -172, 2560, 1412)},
    };
    struct Case {
        const char* name;
        QRect anchor;
        int screen;
    };
    const Case cases[] = {
        {"first", {100, 2, 24, 24}, 0},
        {"second", {3000, -190, 24, 24}, 1},
        {"in the gap below the second, nearest is the second", {3000, 1300, 24, 24}, 1},
        {"left of everything", {-500, 500, 1, 1}, 0},
    };
    for (const auto& c : cases) {
        const auto area = screenFor(c.anchor, screens);
        ASSERT_TRUE(area) << c.name;
        EXPECT_EQ(area->geometry, screens[std::size_t(c.screen)].geometry) << c.name;
    }
    EXPECT_FALSE(screenFor({0, 0, 1, 1}, {}));
}

} // namespace
} // namespace tirak
