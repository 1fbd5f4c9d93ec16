/*
 * Drives the calculator page inside a small panel window with key and mouse events and checks the
 * text it displays. Keys that the page turns down reach Panel, whose counter shows what was passed
 * on; a key the page takes leaves it unchanged. Tests call build() first, because it makes the
 * widgets and waits for the active window without which handleKey refuses keys.
 */
#include "TirakApp/calculator/QuickCalculatorView.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tirak {
namespace {

// The panel around the page: counts the keys that reach it.
class Panel : public QWidget {
public:
    int passedOn = 0;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // QTest presses the modifier keys themselves too; those do not count.
        if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Alt || event->key() == Qt::Key_Meta)
            return;
        ++passedOn;
        keys << event->key();
        event->accept();
    }
};

class QuickCalculatorViewTest : public ::testing::Test {
protected:
    void build(bool persian)
    {
        // The application object has to exist before the first widget is made.
        viewtesting::application();
        panel = std::make_unique<Panel>();
        auto* layout = new QVBoxLayout(panel.get());
        field = new QLineEdit(panel.get());
        layout->addWidget(field);
        view = new QuickCalculatorView(calculator, persian, standardCalculatorKeys(), panel.get());
        layout->addWidget(view);
        panel->resize(360, 420);
        panel->show();
        QApplication::setActiveWindow(panel.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        // Takes the focus away from the line edit, which could have it after activation and would
        // make handleKey refuse the keys.
        panel->setFocus();
    }

    // One key event carrying `text`, the way a keyboard layout sends it.
    void type(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int key = Qt::Key_unknown)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : panel.get();
        // Sends one event per QChar. With the default key code typedCharacter finds no editing key
        // and reads the text instead.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }

    // Declared before the panel and so destroyed after it, because the view inside the panel holds
    // a reference to this calculator.
    QuickCalculator calculator;
    std::unique_ptr<Panel> panel;
    QLineEdit* field = nullptr;
    QuickCalculatorView* view = nullptr;
};

TEST_F(QuickCalculatorViewTest, TypedKeysInEnglish)
{
    build(false);
    QTest::keyClicks(panel.get(), QStringLiteral("12+3"));
    QTest::keyClick(panel.get(), Qt::Key_Return);
    EXPECT_EQ(view->displayText(), QStringLiteral("15"));
    EXPECT_EQ(view->expressionText(), QStringLiteral("12 + 3 ="));
    EXPECT_EQ(panel->passedOn, 0);
    QTest::keyClicks(panel.get(), QStringLiteral("c48"));
    QTest::keyClick(panel.get(), Qt::Key_Backspace);
    // Backspace turns 48 into 4. The 9 below makes it 49, and forward Delete brings it back to 4
    // in the same way.
    EXPECT_EQ(view->displayText(), QStringLiteral("4"));
    QTest::keyClick(panel.get(), Qt::Key_9);
    QTest::keyClick(panel.get(), Qt::Key_Delete);
    EXPECT_EQ(view->displayText(), QStringLiteral("4"));
}

TEST_F(QuickCalculatorViewTest, TypedKeysInPersian)
{
    build(true);
    type(QStringLiteral("۱۲×۳"));
    QTest::keyClick(panel.get(), Qt::Key_Enter);
    EXPECT_EQ(view->displayText(), QStringLiteral("۳۶"));
    type(QStringLiteral("c۱٫۵"));
    EXPECT_EQ(view->displayText(), QStringLiteral("۱٫۵"));
    EXPECT_EQ(panel->passedOn, 0);
}

TEST_F(QuickCalculatorViewTest, KeysTheCalculatorLeavesGoOnToThePanel)
{
    build(false);
    type(QStringLiteral("7"));
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    QTest::keyClick(panel.get(), Qt::Key_C, Qt::ControlModifier);
    type(QStringLiteral("q"));
    type(QStringLiteral("5"), Qt::AltModifier);
    // The four are Escape, Ctrl+C, q and Alt+5. The press of the Control key itself is left out by
    // Panel, and the 7 was taken by the page.
    EXPECT_EQ(panel->passedOn, 4);
    EXPECT_EQ(view->displayText(), QStringLiteral("7"));
    // An Option combination typing "±" changes the sign.
    type(QStringLiteral("±"), Qt::AltModifier);
    EXPECT_EQ(view->displayText(), QStringLiteral("−7"));
}

TEST_F(QuickCalculatorViewTest, NeverTakesKeysFromATextFieldOrAPopup)
{
    build(false);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("42+"));
    EXPECT_EQ(field->text(), QStringLiteral("42+"));
    EXPECT_EQ(view->displayText(), QStringLiteral("0"));

    panel->setFocus();
    QMenu menu(panel.get());
    menu.addAction(QStringLiteral("One"));
    menu.popup(panel->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == &menu; }, 5000));
    QTest::keyClicks(&menu, QStringLiteral("5"));
    EXPECT_EQ(view->displayText(), QStringLiteral("0"));
    // Closed before the next step, where an open popup would hold the key back by itself and hide
    // whether the listener was removed.
    menu.close();

    // Switching away from the tab removes the listener.
    view->hide();
    QTest::keyClicks(panel.get(), QStringLiteral("5"));
    EXPECT_FALSE(view->listening());
    EXPECT_EQ(calculator.display(false), "0");
}

TEST_F(QuickCalculatorViewTest, ClickedKeysAndPersianLabels)
{
    build(true);
    // The buttons come in the order rebuild() made them, row by row, so an index is row * 4 +
    // column: 7 is row 1, column 3, the multiply key.
    const auto buttons = view->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 20);
    QStringList secondRow;
    for (int i = 4; i < 8; ++i)
        secondRow << buttons[i]->text();
    EXPECT_EQ(secondRow, (QStringList{"۷", "۸", "۹", "×"}));
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("پاک"));
    EXPECT_EQ(buttons[17]->text(), QStringLiteral("٫"));
    EXPECT_EQ(buttons[18]->accessibleName(), QStringLiteral("حذف رقم آخر"));
    // Clicks 7, ×, 8 and =, which gives 56.
    QTest::mouseClick(buttons[4], Qt::LeftButton);
    QTest::mouseClick(buttons[7], Qt::LeftButton);
    QTest::mouseClick(buttons[5], Qt::LeftButton);
    QTest::mouseClick(buttons[19], Qt::LeftButton);
    EXPECT_EQ(view->displayText(), QStringLiteral("۵۶"));
    EXPECT_EQ(view->layoutDirection(), Qt::LeftToRight);
}

} // namespace
} // namespace tirak
