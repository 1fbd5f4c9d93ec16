/*
 * Checks a single card widget with no lane or store around it: its texts, which button runs which
 * callback, how high it wraps and how its menu is filled. The tests build a bare BoardTask, give
 * it to a TaskTile with flags for the compact form and for Persian, and read the results from the
 * tile's buttons. Each test that makes a tile calls viewtesting::application() first, because Qt
 * needs an application object before any widget.
 */
#include "TirakApp/board/TaskTile.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Fields not set here keep their defaults, which will do for a tile whose task is never stored.
BoardTask task(TaskColumn column, std::string title, std::optional<CivilDay> due = std::nullopt)
{
    BoardTask t;
    t.title = std::move(title);
    t.column = column;
    t.dueDate = due;
    return t;
}

TEST(TaskTile, StageButtonByColumn)
{
    viewtesting::application();
    struct Case {
        TaskColumn column;
        const char* english;
        const char16_t* persian;
    };
    const Case cases[] = {
        {TaskColumn::todo, "Start task", u"شروع کار"},
        {TaskColumn::inProgress, "Mark complete", u"انجام شد"},
        {TaskColumn::done, "Reopen task", u"بازگرداندن کار"},
    };
    for (const auto& c : cases) {
        int advanced = 0;
        int edited = 0;
        // The callbacks go in the order edit, advance, fill the menu. A counter for each shows
        // that the title button edits and the stage button advances, and that neither sets off the
        // other.
        TaskTile tile(task(c.column, "Pay rent"), false, false,
                      {[&] { ++edited; }, [&] { ++advanced; }, {}});
        EXPECT_EQ(tile.stageButton()->toolTip(), QString::fromLatin1(c.english));
        EXPECT_EQ(tile.stageButton()->accessibleName(), QString::fromLatin1(c.english) + QStringLiteral(" · Pay rent"));
        EXPECT_EQ(taskStageAction(c.column, true), QString::fromUtf16(c.persian));
        // mouseClick() aims at the middle of a button, so the tile needs a size and a layout
        // before the clicks.
        tile.resize(300, 60);
        tile.show();
        QTest::mouseClick(tile.stageButton(), Qt::LeftButton);
        QTest::mouseClick(tile.titleButton(), Qt::LeftButton);
        EXPECT_EQ(advanced, 1);
        EXPECT_EQ(edited, 1);
    }
}

TEST(TaskTile, DueDayTexts)
{
    const auto day = CivilDay::validated(1405, 1, 12);
    ASSERT_TRUE(day);
    // The label leaves the year out, while the spoken text and the tooltip carry it.
    EXPECT_EQ(taskDueLabel(*day, false), QStringLiteral("12 Farvardin"));
    EXPECT_EQ(taskDueAccessibleText(*day, false), QStringLiteral("Due 12 Farvardin 1405"));
    EXPECT_EQ(taskDueTooltip(*day, true), QStringLiteral("۱۲ فروردین ۱۴۰۵"));
    EXPECT_TRUE(taskDueAccessibleText(*day, true).startsWith(QStringLiteral("موعد ۱۲")));
}

TEST(TaskTile, LongTitleWrapsToThreeLinesInThePanelOnly)
{
    viewtesting::application();
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "word ";
    TaskTile compact(task(TaskColumn::todo, words), true, false, {});
    TaskTile wide(task(TaskColumn::todo, words), false, false, {});
    const int compactHeight = compact.titleButton()->heightForWidth(200);
    const int wideHeight = wide.titleButton()->heightForWidth(200);
    // Sixty words fill far more lines at this width than the compact tile allows. The bound is a
    // ratio, so it doesn't hang on the font's line height.
    EXPECT_GT(wideHeight, 2 * compactHeight);
    // A due day adds its line under the title.
    TaskTile dated(task(TaskColumn::todo, "Short", CivilDay::validated(1405, 2, 1)), false, false, {});
    TaskTile plain(task(TaskColumn::todo, "Short"), false, false, {});
    EXPECT_GT(dated.titleButton()->heightForWidth(200), plain.titleButton()->heightForWidth(200));
}

TEST(TaskTile, HeightWithoutACardIsTheCardsOwn)
{
    viewtesting::application();
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += "word ";
    const auto due = CivilDay::validated(1405, 2, 1);
    const struct {
        BoardTask task;
        bool compact;
        bool fa;
    } cases[] = {
        {task(TaskColumn::todo, "Short"), false, false},
        {task(TaskColumn::done, "Short", due), false, true},
        {task(TaskColumn::todo, words), false, false},
        {task(TaskColumn::todo, words, due), true, false},
        {task(TaskColumn::inProgress, "خرید نان و شیر برای صبحانهٔ فردا و پس\u200cفردا", due), true, true},
        {task(TaskColumn::todo, ""), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task.title);
        TaskTile tile(c.task, c.compact, c.fa, {});
        // The tile has no parent to take a direction from, so it is set to match the language.
        tile.setLayoutDirection(c.fa ? Qt::RightToLeft : Qt::LeftToRight);
        // The static height and the tile's own must agree to the pixel at narrow and wide widths
        // alike, or a layout planned with heightFor() would leave gaps or overlaps once the tile
        // is made.
        for (const int width : {120, 220, 400})
            EXPECT_EQ(TaskTile::heightFor(c.task, c.compact, c.fa, width), tile.heightForWidth(width)) << width;
    }
}

TEST(TaskTile, AmpersandInTheTitleIsNoShortcut)
{
    viewtesting::application();
    TaskTile tile(task(TaskColumn::todo, "R&D budget"), false, false, {});
    // "R&D" must not grab Alt+D, and is still read as written.
    EXPECT_TRUE(QKeySequence::mnemonic(tile.titleButton()->text()).isEmpty());
    // The name is checked apart from the button's text, since what keeps Qt from finding a
    // shortcut in the text must not reach a screen reader.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tile.titleButton());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("R&D budget"));
}

TEST(TaskTile, MenuButtonAndContextMenuShareTheActions)
{
    viewtesting::application();
    int filled = 0;
    TaskTile tile(task(TaskColumn::todo, "Call"), false, true, {{}, {}, [&](QMenu& menu) {
                      ++filled;
                      menu.addAction(QStringLiteral("Delete"));
                  }});
    // The phrase around the title is Persian, and the title goes in as it was written.
    EXPECT_EQ(tile.menuButton()->accessibleName(), QStringLiteral("گزینه\u200cهای Call"));
    QMenu menu;
    tile.fillMenu(menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(filled, 1);
    ASSERT_NE(tile.menuButton()->menu(), nullptr);
    // Emitted by hand to run what happens on opening, with no popup on screen. The button's menu
    // gets its action through the same callback as the menu above.
    Q_EMIT tile.menuButton()->menu()->aboutToShow();
    EXPECT_EQ(tile.menuButton()->menu()->actions().size(), 1);
}

} // namespace
} // namespace tirak
