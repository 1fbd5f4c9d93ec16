/*
 * Checks lane titles and symbols in both languages, then how a board surface is filled and
 * outlined. The opacities are tested first as plain numbers, then through the pixels of an 80 by
 * 60 picture painted with the same two switches: reduced transparency for the fill, increased
 * contrast for the outline.
 */
#include "TirakApp/board/BoardSurface.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(LaneLabels, TitlesAndSymbols)
{
    struct Case {
        TaskColumn column;
        const char16_t* persian;
        const char* english;
        const char* symbol;
    };
    // The Persian title of the last lane holds a zero-width non-joiner, written as an escape
    // because it cannot be seen; an ordinary space in its place would fail the comparison.
    const Case cases[] = {
        {TaskColumn::todo, u"برای انجام", "To Do", "circle"},
        {TaskColumn::inProgress, u"در حال انجام", "In Progress", "circle.lefthalf.filled"},
        {TaskColumn::done, u"انجام\u200cشده", "Done", "checkmark.circle"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(laneTitle(c.column, true), QString::fromUtf16(c.persian));
        EXPECT_EQ(laneTitle(c.column, false), QString::fromLatin1(c.english));
        EXPECT_EQ(laneSymbol(c.column), QString::fromLatin1(c.symbol));
    }
}

TEST(BoardSurface, OpacitiesFollowTheDesktopWishes)
{
    const BoardSurfaceStyle style{Qt::white, 0.4, 12};
    EXPECT_DOUBLE_EQ(boardSurfaceFillOpacity(style, false), 0.4);
    EXPECT_DOUBLE_EQ(boardSurfaceFillOpacity(style, true), 1.0);
    EXPECT_DOUBLE_EQ(boardSurfaceOutlineOpacity(false), 0.23);
    EXPECT_DOUBLE_EQ(boardSurfaceOutlineOpacity(true), 0.8);
}

TEST(BoardSurface, ReduceTransparencyPaintsOpaqueAndContrastStrengthensTheOutline)
{
    viewtesting::application();
    const BoardSurfaceStyle style{TirakColors::card(false), 0.4, 10};
    auto paint = [&](bool reduce, bool contrast) {
        return viewtesting::paint({80, 60}, [&](QPainter& p) {
            paintBoardSurfaceFill(p, QRectF(0, 0, 80, 60), style, reduce);
            paintBoardSurfaceOutline(p, QRectF(0, 0, 80, 60), style, false, contrast);
        });
    };
    // The middle of the picture lies clear of the outline, so this reads the fill alone. An opaque
    // colour at 0.4 has alpha 102 of 255, which leaves room below 120.
    EXPECT_LT(qAlpha(paint(false, false).pixel(40, 30)), 120);
    EXPECT_EQ(qAlpha(paint(true, false).pixel(40, 30)), 255);
    // The outline on the left edge, half way down, is stronger under increased contrast.
    EXPECT_GT(qAlpha(paint(false, true).pixel(0, 30)), qAlpha(paint(false, false).pixel(0, 30)));
    EXPECT_EQ(qAlpha(paint(false, false).pixel(0, 0)), 0) << "rounded corner";
}

} // namespace
} // namespace tirak
