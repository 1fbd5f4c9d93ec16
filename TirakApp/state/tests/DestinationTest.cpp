/*
 * Checks the page and tab tables against values written out by hand. One table row per page drives
 * the raw text in both directions, both titles and the backdrop under two themes. A second test
 * pins the order of the panel's tabs and their heights, so a change to either has to be made here
 * too.
 */
#include "TirakApp/state/Destination.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

TEST(Destination, RawValuesTitlesAndScenes)
{
    // Holds two backdrops because the converter's depends on the theme; the other rows repeat the
    // same one.
    struct Row {
        Destination destination;
        const char* raw;
        const char* english;
        const char* persian;
        IranScene iranScene;
        IranScene otherScene;
    };
    // The rows must stand in the order of allDestinations, since the loop compares the two by
    // index.
    const Row rows[] = {
        {Destination::calendar, "calendar", "Calendar", "تقویم", IranScene::damavand, IranScene::damavand},
        {Destination::board, "board", "Tasks", "کارها", IranScene::persepolis, IranScene::persepolis},
        {Destination::prices, "prices", "Prices", "قیمت\u200cها", IranScene::isfahan, IranScene::isfahan},
        {Destination::converter, "converter", "Date converter", "تبدیل تاریخ", IranScene::kashan,
         IranScene::dashboardPersepolis},
        {Destination::tools, "tools", "Settings", "تنظیمات", IranScene::kashan, IranScene::kashan},
    };
    // Stops the test when a page is added without a row, before the loop indexes both lists.
    ASSERT_EQ(std::size(rows), allDestinations.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(allDestinations[i], row.destination);
        EXPECT_EQ(rawValue(row.destination), row.raw);
        EXPECT_EQ(destinationFromRawValue(row.raw), row.destination);
        EXPECT_EQ(title(row.destination, false), row.english);
        EXPECT_EQ(title(row.destination, true), row.persian);
        EXPECT_EQ(scene(row.destination, TirakTheme::iran), row.iranScene) << row.raw;
        // The space theme stands for any theme other than iran.
        EXPECT_EQ(scene(row.destination, TirakTheme::space), row.otherScene) << row.raw;
    }
    // The lookup is exact: the English title differs from the raw text "calendar" only by its
    // capital and is still refused.
    EXPECT_EQ(destinationFromRawValue("Calendar"), std::nullopt);
    EXPECT_EQ(destinationFromRawValue(""), std::nullopt);
}

TEST(MenuTab, PanelOrderAndHeights)
{
    // The whole array is compared because its order is the order of the tabs in the panel.
    EXPECT_EQ(allMenuTabs, (std::array<MenuTab, 5>{MenuTab::calendar, MenuTab::prices, MenuTab::board,
                                                    MenuTab::calculator, MenuTab::note}));
    EXPECT_EQ(preferredPanelHeight(MenuTab::calendar), 668);
    EXPECT_EQ(preferredPanelHeight(MenuTab::prices), 420);
    EXPECT_EQ(preferredPanelHeight(MenuTab::board), 396);
    EXPECT_EQ(preferredPanelHeight(MenuTab::calculator), 354);
    EXPECT_EQ(preferredPanelHeight(MenuTab::note), 300);
}

} // namespace
} // namespace tirak
