/*
 * Drives the support form and the button that opens it through real widgets, with a recording
 * sender standing in for delivery. Clicking the submit button hands the draft, its identifier and
 * a completion callback to that sender, which stores them in `sent`. The send then stays under way
 * until the test calls the stored callback with true or false. Widgets are looked up by object
 * name, so renaming a child of the form breaks these tests.
 */
#include "TirakApp/campaigns/AppSupportForm.h"
#include "TirakCore/campaigns/SupportForm.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace tirak {
namespace {

class AppSupportFormTest : public ::testing::Test {
protected:
    struct Sent {
        SupportDraft content;
        Uuid id;
        std::function<void(bool)> done;
    };

    AppSupportFormTest() { viewtesting::application(); }

    // The lambda captures the fixture, so whatever holds it must go before the fixture does; the
    // tests keep their forms and buttons as locals.
    SupportSender sender()
    {
        return [this](const SupportDraft& content, const Uuid& id, std::function<void(bool)> done) {
            sent.push_back({content, id, std::move(done)});
        };
    }

    // Setting text from code emits textChanged but not textEdited, so the form has to react to
    // content changes and not just to typing.
    static void fill(QWidget& form, const QString& name, const QString& message)
    {
        form.findChild<QLineEdit*>("support.name")->setText(name);
        form.findChild<QPlainTextEdit*>("support.message")->setPlainText(message);
    }

    static QAbstractButton* submit(QWidget& form) { return form.findChild<QAbstractButton*>("support.submit"); }

    std::vector<Sent> sent;
};

TEST_F(AppSupportFormTest, SendButtonFollowsTheContentAndTheOutcome)
{
    bool closed = false;
    AppSupportForm view(SupportForm::make(false, sender()), [&] { closed = true; });
    EXPECT_FALSE(submit(view)->isEnabled());
    // A message of spaces counts as empty, even with a name filled in.
    fill(view, "Ann", "   ");
    EXPECT_FALSE(submit(view)->isEnabled());
    fill(view, "Ann", "Hello");
    ASSERT_TRUE(submit(view)->isEnabled());
    submit(view)->click();
    ASSERT_EQ(sent.size(), 1u);
    // The callback is still uncalled, so the send is under way: neither a second click nor an edit
    // of the name is possible.
    EXPECT_FALSE(submit(view)->isEnabled());
    EXPECT_FALSE(view.findChild<QLineEdit*>("support.name")->isEnabled());

    sent[0].done(true);
    EXPECT_EQ(submit(view)->text(), "Sent");
    EXPECT_FALSE(submit(view)->isEnabled());
    EXPECT_EQ(view.findChild<QLabel*>("support.status")->text(), "Your message reached Lomarin support.");
    // An edit after a successful send makes this a new message, so the button leaves its "Sent"
    // state.
    view.findChild<QLineEdit*>("support.name")->setText("Ann B");
    EXPECT_TRUE(submit(view)->isEnabled());
    EXPECT_EQ(submit(view)->text(), "Send message");
    EXPECT_FALSE(closed);
}

TEST_F(AppSupportFormTest, PersianMessageStartsAtTheRight)
{
    for (const bool persian : {true, false}) {
        AppSupportForm view(SupportForm::make(persian, sender()), [] {});
        // The form gets its size and is shown before measuring, because the caret position depends
        // on the laid-out width.
        view.resize(AppSupportForm::preferredSize);
        view.show();
        auto* message = view.findChild<QPlainTextEdit*>("support.message");
        ASSERT_TRUE(message);
        // Empty, the caret already waits on the reader's side.
        const int width = message->viewport()->width();
        // cursorRect is in viewport coordinates, hence the comparison with the viewport's width
        // and not the editor's.
        const QRect caret = message->cursorRect();
        if (persian)
            EXPECT_GT(caret.x(), width / 2) << "caret at " << caret.x() << " of " << width;
        else
            EXPECT_LT(caret.x(), width / 2);
        message->setPlainText(persian ? QStringLiteral("سلام") : QStringLiteral("Hi"));
        // The mask drops the vertical flags but keeps AlignAbsolute, so the equality also fails if
        // that flag is set.
        const QTextOption option = message->document()->defaultTextOption();
        EXPECT_EQ(option.alignment() & Qt::AlignHorizontal_Mask, persian ? Qt::AlignRight : Qt::AlignLeft);
    }
}

TEST_F(AppSupportFormTest, FormClosedDuringASendComesBackWithItsOutcome)
{
    // Declared before the button, so the button is destroyed first and leaves its parent before
    // the window deletes its remaining children.
    QWidget window;
    AppSupportButton button(true, sender(), &window);
    EXPECT_EQ(button.objectName(), "settings.support");
    EXPECT_EQ(button.text(), QStringLiteral(u"تماس با پشتیبانی"));

    button.open();
    ASSERT_TRUE(button.sheet());
    auto* form = button.sheet()->findChild<AppSupportForm*>();
    ASSERT_TRUE(form);
    fill(*form, QStringLiteral(u"آنا"), QStringLiteral(u"سلام"));
    submit(*form)->click();
    ASSERT_EQ(sent.size(), 1u);
    button.sheet()->close();
    QApplication::processEvents();
    ASSERT_FALSE(button.sheet());

    // The callback must work without the form that started the send; the draft and the failure are
    // kept for the next form.
    sent[0].done(false); // the outcome arrives while the form is closed
    button.open();
    // Each opening is searched anew, since the earlier pointer belongs to the closed sheet.
    form = button.sheet()->findChild<AppSupportForm*>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->findChild<QLineEdit*>("support.name")->text(), QStringLiteral(u"آنا"));
    EXPECT_EQ(form->findChild<QLabel*>("support.status")->text(), SupportForm::failureText(true));
    // Sending the same content again keeps its identifier.
    submit(*form)->click();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].id, sent[0].id);
    sent[1].done(true);

    // Closed when nothing is on the way: the next form starts empty.
    button.sheet()->close();
    QApplication::processEvents();
    button.open();
    form = button.sheet()->findChild<AppSupportForm*>();
    EXPECT_TRUE(form->findChild<QLineEdit*>("support.name")->text().isEmpty());
    button.sheet()->close();
    QApplication::processEvents();
}

} // namespace
} // namespace tirak
