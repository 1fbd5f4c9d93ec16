/*
 * Checks which focus and activation events QuietFocus::changesNothing() calls quiet. The events
 * are built by hand and passed straight to that function, so no window is shown, no focus moves
 * and no filter is installed. The fixture supplies one button and one list in a common window,
 * because the answer depends on the kind of widget and on an attribute of its window.
 */
#include "TirakApp/style/QuietFocus.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QFocusEvent>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tirak {
namespace {

class QuietFocusTest : public ::testing::Test {
protected:
    QuietFocusTest()
    {
        auto* layout = new QVBoxLayout(&window);
        button = new QToolButton;
        list = new QListWidget;
        list->addItem(QStringLiteral("one"));
        // A current item is needed for the list to count as quiet on focus.
        list->setCurrentRow(0);
        layout->addWidget(button);
        layout->addWidget(list);
    }

    // Declared before the window: members are built in order, and a QWidget needs the application
    // to exist.
    struct Application {
        Application() { viewtesting::application(); }
    } application;
    QWidget window;
    QToolButton* button = nullptr;
    QListWidget* list = nullptr;
};

TEST_F(QuietFocusTest, OnlyAnActivationsFocusBeforeAnyTabIsQuiet)
{
    struct Case {
        QEvent::Type type;
        Qt::FocusReason reason;
        bool quiet;
    };
    // The reason decides, not the direction: both FocusIn and FocusOut are quiet for a window
    // activation, and neither is for a Tab, mouse or other reason.
    const Case cases[] = {
        {QEvent::FocusIn, Qt::ActiveWindowFocusReason, true},
        {QEvent::FocusOut, Qt::ActiveWindowFocusReason, true},
        {QEvent::FocusIn, Qt::TabFocusReason, false},
        {QEvent::FocusOut, Qt::MouseFocusReason, false},
        {QEvent::FocusIn, Qt::OtherFocusReason, false},
    };
    for (const Case& c : cases) {
        const QFocusEvent event(c.type, c.reason);
        EXPECT_EQ(QuietFocus::changesNothing(*button, event), c.quiet) << c.type << " " << c.reason;
        EXPECT_EQ(QuietFocus::changesNothing(*list, event), c.quiet) << c.type << " " << c.reason;
    }
}

TEST_F(QuietFocusTest, AfterATabTheRingIsDrawnAgain)
{
    // The attribute belongs to the window, so setting it once speaks for both widgets.
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    const QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    const QEvent deactivate(QEvent::WindowDeactivate);
    EXPECT_FALSE(QuietFocus::changesNothing(*button, out));
    EXPECT_FALSE(QuietFocus::changesNothing(*list, out));
    // The attribute is looked at before the palette, so this holds whatever the list's colours
    // are.
    EXPECT_FALSE(QuietFocus::changesNothing(*list, deactivate));
}

TEST_F(QuietFocusTest, APressedButtonIsReleasedByItsOwnHandler)
{
    button->setDown(true);
    EXPECT_FALSE(QuietFocus::changesNothing(*button, QFocusEvent(QEvent::FocusOut, Qt::ActiveWindowFocusReason)));
}

TEST_F(QuietFocusTest, AViewWithoutACurrentItemTakesOneOnFocus)
{
    // Being a child of the window gives it the same window() as the filled list; only the missing
    // current item differs.
    auto* empty = new QListWidget(&window);
    EXPECT_FALSE(QuietFocus::changesNothing(*empty, QFocusEvent(QEvent::FocusIn, Qt::ActiveWindowFocusReason)));
    EXPECT_TRUE(QuietFocus::changesNothing(*list, QFocusEvent(QEvent::FocusIn, Qt::ActiveWindowFocusReason)));
}

TEST_F(QuietFocusTest, ActivationIsQuietForAViewOnlyWhenItsColoursStay)
{
    const QEvent deactivate(QEvent::WindowDeactivate);
    const QEvent activate(QEvent::WindowActivate);
    QPalette same = list->palette();
    // Copies every active brush to the inactive group, so the two groups compare equal.
    for (int role = 0; role < QPalette::NColorRoles; ++role)
        same.setBrush(QPalette::Inactive, QPalette::ColorRole(role),
                      same.brush(QPalette::Active, QPalette::ColorRole(role)));
    list->setPalette(same);
    // Setting a palette merges it with inherited colours, so the starting point is confirmed
    // before the results are judged.
    ASSERT_TRUE(list->palette().isEqual(QPalette::Active, QPalette::Inactive));
    EXPECT_TRUE(QuietFocus::changesNothing(*list, deactivate));
    EXPECT_TRUE(QuietFocus::changesNothing(*list, activate));
    EXPECT_FALSE(QuietFocus::changesNothing(*button, deactivate)) << "only views repaint on activation";

    // One role that differs between the groups is enough to make the repaint necessary.
    QPalette differs = same;
    differs.setColor(QPalette::Inactive, QPalette::Highlight, Qt::gray);
    differs.setColor(QPalette::Active, QPalette::Highlight, Qt::blue);
    list->setPalette(differs);
    EXPECT_FALSE(QuietFocus::changesNothing(*list, deactivate));
}

} // namespace
} // namespace tirak
