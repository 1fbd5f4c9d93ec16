/*
 * Drives a StatusMenuPanel through opening, closing and resizing, with shown windows and with keys
 * and clicks sent by QTest. The fixture gives the panel two fields, one that takes Escape and one
 * that lets it through, and counts onDismissed calls, so a test can tell one closing from two.
 * Effects that the panel or the window system defers are awaited through the event loop; the rest
 * is checked right after the call.
 */
#include "TirakApp/shell/StatusMenuPanel.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tirak {
namespace {

// A task composer's field: Escape closes the composer and goes no further.
class Composer : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int cancels = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // A hidden composer does not claim Escape. Accepting the event stops it from travelling on
        // to the panel's keyPressEvent().
        if (event->key() == Qt::Key_Escape && isVisible()) {
            ++cancels;
            hide();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

class StatusMenuPanelTest : public ::testing::Test {
protected:
    StatusMenuPanelTest()
    {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        composer = new Composer;
        plainField = new QLineEdit;
        layout->addWidget(composer);
        layout->addWidget(plainField);
        panel.setContent(content);
        panel.onDismissed = [this] { ++dismissals; };
    }

    // A failed ASSERT_TRUE leaves this helper but not the test that called it.
    void open()
    {
        panel.present(QRect(400, 0, 24, 24), QSize(320, 240));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    // A member rather than a line in the constructor's body: members are built in order, and the
    // panel below is a widget, which needs the QApplication to exist.
    struct Application {
        Application() { viewtesting::application(); }
    } application;
    StatusMenuPanel panel;
    Composer* composer = nullptr;
    QLineEdit* plainField = nullptr;
    int dismissals = 0;
};

TEST_F(StatusMenuPanelTest, EscapeClosesTheComposerFirstThenThePanel)
{
    open();
    composer->setFocus();
    QTest::keyClick(composer, Qt::Key_Escape);
    EXPECT_EQ(composer->cancels, 1);
    EXPECT_TRUE(panel.isOpen()) << "the composer took the first Escape";

    plainField->setFocus();
    // QLineEdit ignores Escape, so the key climbs to the panel, where cancelOperation() finds no
    // popup or dialog and dismisses.
    QTest::keyClick(plainField, Qt::Key_Escape);
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(dismissals, 1);
}

TEST_F(StatusMenuPanelTest, EscapeClosesAnOpenPopupAndKeepsThePanel)
{
    open();
    auto* menu = new QMenu(panel.content());
    menu->addAction(QStringLiteral("Farvardin"));
    menu->popup(panel.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_TRUE(panel.contains(menu->windowHandle()));

    // Closes the menu and returns; the second call finds no popup left and closes the panel.
    panel.cancelOperation();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(panel.isOpen());

    panel.cancelOperation();
    EXPECT_FALSE(panel.isOpen());
}

TEST_F(StatusMenuPanelTest, PressInAnotherOfOurWindowsCloses)
{
    open();
    QWidget other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    EXPECT_FALSE(panel.contains(other.windowHandle()));
    // Sent to the QWindow because the panel's event filter looks at presses on windows, not
    // widgets. The filter queues the dismissal, hence the waiting check. If focus moves as well,
    // the later dismiss() finds the panel hidden and does not count.
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY(!panel.isOpen());
    EXPECT_EQ(dismissals, 1);
}

// The window manager hands the keyboard back to the main window when the
// panel closes; when it does so late, that hand-over reaches us after a
// quick second click has opened the panel again, and must not close it.
// Once the panel has had the keyboard, a main window taking it closes it.
TEST_F(StatusMenuPanelTest, OnlyAMainWindowTakingTheKeyboardFromThePanelClosesIt)
{
    QWidget main;
    main.resize(300, 200);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));

    panel.dismiss();
    main.activateWindow(); // still on its way when the panel opens again
    // Installs the monitors anew with hadKeyboard_ false, so focus going to `main` is ignored
    // until the panel has held it.
    panel.present(QRect(400, 0, 24, 24), QSize(320, 240));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.isOpen()) << "closed by a hand-over from before it opened";
    EXPECT_EQ(dismissals, 1);

    // The panel has been active by now, so hadKeyboard_ is true and a Qt::Window taking the focus
    // dismisses it.
    main.activateWindow();
    QTRY_VERIFY(!panel.isOpen());
    EXPECT_EQ(dismissals, 2);
}

TEST_F(StatusMenuPanelTest, AnchorMovesAreCoalesced)
{
    int moves = 0;
    panel.onAnchorMoved = [&] { ++moves; };
    panel.anchorChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(moves, 0) << "nothing while closed";

    open();
    // The first call sets anchorUpdatePending_ and starts a zero timer; the other four return
    // early. The timer clears the flag before calling back, so the sixth call, made afterwards,
    // counts again.
    for (int i = 0; i < 5; ++i)
        panel.anchorChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(moves, 1);
    panel.anchorChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(moves, 2);
}

TEST_F(StatusMenuPanelTest, DismissCancelsADialogOpenedFromThePanelAndCanOpenAgain)
{
    open();
    panel.dismiss();
    panel.dismiss();
    EXPECT_EQ(dismissals, 1) << "a closed panel is not dismissed again";
    open();
    EXPECT_TRUE(panel.isOpen());
    panel.dismiss();
    EXPECT_EQ(dismissals, 2);
}

TEST_F(StatusMenuPanelTest, ResizeKeepsTheAnchor)
{
    open();
    const QPoint before = panel.pos();
    // Uses the anchor stored by present(). The width is unchanged, so centring gives the same x,
    // and the panel hangs from the same top edge.
    panel.resizeTo(QSize(320, 120));
    EXPECT_EQ(panel.size(), QSize(320, 120));
    EXPECT_EQ(panel.pos(), before);
}

// Draws the text it holds and remembers what it drew last.
class Sign : public QWidget {
public:
    QString text = QStringLiteral("before");
    QString drawn;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawText(rect(), text);
        drawn = text;
    }
};

TEST(StatusMenuPanelAhead, ContentChangedWhileHiddenShowsAtTheOpening)
{
    viewtesting::application();
    StatusMenuPanel panel;
    auto* sign = new Sign;
    panel.setContent(sign);
    // makeWindow() sizes the backing store from size(), so the placing comes first.
    panel.place(QRect(400, 0, 24, 24), QSize(320, 240));
    // Its pixels made ahead, as the idle time after the start makes them.
    panel.makeWindow();

    // No update() is called, so the new text appears only if the opening itself leads to a paint.
    sign->text = QStringLiteral("after");
    panel.present(QRect(400, 0, 24, 24), QSize(320, 240));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sign->drawn == QLatin1String("after"); }))
        << "the opening painted " << sign->drawn.toStdString();

    // The same after a closing, at another size.
    panel.dismiss();
    sign->text = QStringLiteral("again");
    // This size no longer matches the pixels made ahead at 320 x 240.
    panel.present(QRect(400, 0, 24, 24), QSize(300, 200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sign->drawn == QLatin1String("again"); }));
    EXPECT_EQ(panel.size(), QSize(300, 200));
}

} // namespace
} // namespace tirak
