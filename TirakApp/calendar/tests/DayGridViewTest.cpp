// The two painted month grids: clicks, arrow keys by language and layout
// direction, and the colours they give a holiday and the selection.

#include "TirakApp/calendar/DayDescriptions.h"
#include "TirakApp/calendar/MonthGridView.h"
#include "TirakApp/calendar/PanelDayGrid.h"
#include "TirakApp/calendar/tests/CalendarFixtures.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tirak {
namespace {

using testing::day;

class DayGridViewTest : public ::testing::Test {
protected:
    // Qt widgets can only be built once an application object exists; the grids are created in the
    // test bodies, after this has run.
    DayGridViewTest() { viewtesting::application(); }

    // Today is fixed at 22 Ordibehesht, and there are no due days and no event index, so the marks
    // differ between tests only through the selection. The month shown is that of the selected
    // day.
    std::vector<DayMarks> ordibehesht(const CivilDay& selected)
    {
        return DayMarksModel::month(CalendarNavigation(selected), day(1405, 2, 22), {}, nullptr, occasions);
    }

    // The position found here is the one cellRect takes. A day outside the grid gives -1, so
    // callers ask only for days that the month's grid holds, including the greyed ones at its
    // edges.
    int indexOf(const DayGridWidget& grid, const CivilDay& which)
    {
        for (int i = 0; i < static_cast<int>(grid.cells().size()); ++i)
            if (grid.cells()[static_cast<std::size_t>(i)].day == which)
                return i;
        return -1;
    }

    // The folder has to be declared before the occasions: members are initialised in order of
    // declaration, and the occasions are built from the folder.
    testing::TempDir folder;
    CalendarOccasions occasions = testing::sampleOccasions(folder);
};

TEST_F(DayGridViewTest, ClickingADaySelectsItAndTakesFocus)
{
    MonthGridView grid;
    grid.setCells(ordibehesht(day(1405, 2, 20)));
    // Rendering comes before cellRect is asked for, so that the click is aimed at cells laid out
    // for this size.
    viewtesting::render(grid, {560, 400});
    std::vector<CivilDay> activated;
    QObject::connect(&grid, &DayGridWidget::dayActivated, [&](const CivilDay& d) { activated.push_back(d); });

    // A greyed day of the previous month in the first row takes clicks too.
    const QRectF cell = grid.cellRect(indexOf(grid, day(1405, 1, 30)));
    QTest::mouseClick(&grid, Qt::LeftButton, {}, cell.center().toPoint());
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0], day(1405, 1, 30));
}

TEST_F(DayGridViewTest, ArrowKeysFollowTheLanguage)
{
    // Language and layout direction change together here. In Persian the days run from right to
    // left, so the left arrow leads to the next day (+1) and in English to the previous one (-1);
    // up and down are a week in both.
    for (const bool persian : {true, false}) {
        PanelDayGrid grid;
        grid.setPersian(persian);
        grid.setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
        grid.setCells(ordibehesht(day(1405, 2, 20)));
        QSignalSpy steps(&grid, &DayGridWidget::stepRequested);
        // Five keys are sent but only the four arrows emit a step, in the order pressed, which is
        // why the positions 0 to 3 below stand for left, right, up and down.
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home})
            QTest::keyClick(&grid, key);
        ASSERT_EQ(steps.count(), 4) << "other keys do nothing";
        EXPECT_EQ(steps.at(0).at(0).toInt(), persian ? 1 : -1);
        EXPECT_EQ(steps.at(1).at(0).toInt(), persian ? -1 : 1);
        EXPECT_EQ(steps.at(2).at(0).toInt(), -7);
        EXPECT_EQ(steps.at(3).at(0).toInt(), 7);
    }
}

TEST_F(DayGridViewTest, SaturdayIsTheRightmostColumnInPersian)
{
    MonthGridView grid;
    grid.setCells(ordibehesht(day(1405, 2, 20)));
    grid.setLayoutDirection(Qt::RightToLeft);
    viewtesting::render(grid, {700, 400});
    // Cells 0 and 6 are the Saturday and the Friday of the first row. The direction is switched
    // back below without a new render, so cellRect must follow the current direction and not the
    // one last painted.
    EXPECT_GT(grid.cellRect(0).left(), grid.cellRect(6).left());
    grid.setLayoutDirection(Qt::LeftToRight);
    EXPECT_LT(grid.cellRect(0).left(), grid.cellRect(6).left());
}

TEST_F(DayGridViewTest, HolidayAndSelectionColours)
{
    // The scheme is set before the grid is painted, and the expected colours are asked for with
    // the same flag; otherwise the comparison would mix two schemes.
    AppColorScheme::applyToApplication(false);
    MonthGridView grid;
    grid.setWeekHeight(60);
    grid.setCells(ordibehesht(day(1405, 2, 20)));
    const QImage image = viewtesting::render(grid, {700, 400});

    // One matching pixel inside the cell is enough. Each channel may differ by up to 7, so a red
    // of 200 accepts 193 to 207, and faint pixels are skipped by the alpha limit. Rounding the
    // start up keeps the scan from touching the neighbouring cell.
    const auto hasColor = [&](const QRectF& area, const QColor& color) {
        for (int y = qCeil(area.top()); y < area.bottom(); ++y)
            for (int x = qCeil(area.left()); x < area.right(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (qAbs(pixel.red() - color.red()) < 8 && qAbs(pixel.green() - color.green()) < 8
                    && qAbs(pixel.blue() - color.blue()) < 8 && pixel.alpha() > 200)
                    return true;
            }
        return false;
    };
    const QRectF holiday = grid.cellRect(indexOf(grid, day(1405, 2, 14)));
    EXPECT_TRUE(hasColor(holiday, TirakColors::holiday(false)));
    const QRectF selected = grid.cellRect(indexOf(grid, day(1405, 2, 20)));
    EXPECT_TRUE(hasColor(selected, TirakColors::selectedFill(false)));
    // This is the counter-check: without it, a grid that painted all its Fridays in the holiday
    // colour would pass.
    const QRectF plain = grid.cellRect(indexOf(grid, day(1405, 2, 4)));
    EXPECT_FALSE(hasColor(plain, TirakColors::holiday(false))) << "a Friday without a holiday";
}

TEST_F(DayGridViewTest, DescriptionsOfADay)
{
    // The same marks are split differently. The page puts the holiday and the personal items in
    // the label and keeps only "Today" as the value, whereas the panel's label is the bare date
    // and its value carries all three. A due task alone, without events, is enough for "Personal
    // items".
    DayMarks marks{.day = day(1405, 1, 1), .inMonth = true, .today = true, .holiday = true, .dueTask = true};
    EXPECT_EQ(pageDayLabel(marks, false), "Saturday, 1 Farvardin 1405, Public holiday, Personal items");
    EXPECT_EQ(pageDayValue(marks, false), "Today");
    EXPECT_EQ(panelDayLabel(marks, false), "Saturday, 1 Farvardin 1405");
    EXPECT_EQ(panelDayValue(marks, false), "Today, Public holiday, Personal items");
    EXPECT_EQ(panelDayLabel(marks, true), QString::fromUtf8("شنبه، ۱ فروردین ۱۴۰۵"));
    EXPECT_EQ(panelDayValue(marks, true), QString::fromUtf8("امروز, تعطیل رسمی, برنامهٔ شخصی"));
}

} // namespace
} // namespace tirak
