/*
 * Checks the support form's field limits and its sending cycle, with the submit step replaced by a
 * recorder. The table test passes trimmed drafts to the static validation and compares the message
 * returned. In the flow tests each submission lands in `sent` with its identifier and completion
 * callback; a test plays the server by calling that callback with true or false, then looks at the
 * form's state.
 */
#include "TirakCore/campaigns/SupportForm.h"

#include <gtest/gtest.h>

namespace tirak {
namespace {

// Repeats a string, not a character: a letter outside the 16-bit range fills two QChars, which
// QString's count-and-character constructor cannot repeat.
QString repeated(const QString& unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
}

TEST(SupportFormTest, ValidationTable)
{
    const QString name = QStringLiteral("Ann");
    const QString message = QStringLiteral("Hi");
    const QString nameError = QStringLiteral("Use up to 100 characters for your name.");
    const QString emailError = QStringLiteral("Check the email address.");
    const QString phoneError = QStringLiteral("Use up to 40 characters for the phone number.");
    const QString messageError = QStringLiteral("Use up to 2,000 characters for your message.");
    const struct {
        const char* what;
        SupportDraft draft;
        std::optional<QString> error;
    } cases[] = {
        {"plain", {name, "", "", message}, std::nullopt},
        {"100 letters", {repeated("a", 100), "", "", message}, std::nullopt},
        {"100 astral letters", {repeated(QString::fromUcs4(U"\U0001D400"), 100), "", "", message}, std::nullopt},
        {"101 letters", {repeated("a", 101), "", "", message}, nameError},
        {"short email", {name, "a@b.c", "", message}, std::nullopt},
        {"email without dot", {name, "a@b", "", message}, emailError},
        {"two dots", {name, "a@b..c", "", message}, emailError},
        {"second at", {name, "a@b@c.d", "", message}, emailError},
        {"inner space", {name, "a b@c.d", "", message}, emailError},
        {"inner no-break space", {name, QString::fromUtf8("a\u00A0b@c.d"), "", message}, emailError},
        {"255 scalars", {name, repeated("a", 251) + "@b.c", "", message}, emailError},
        {"254 scalars", {name, repeated("a", 250) + "@b.c", "", message}, std::nullopt},
        {"40 phone", {name, "", repeated("1", 40), message}, std::nullopt},
        {"41 phone", {name, "", repeated("1", 41), message}, phoneError},
        {"name before phone", {repeated("a", 101), "", repeated("1", 41), message}, nameError},
        {"2000 message", {name, "", "", repeated("m", 2000)}, std::nullopt},
        {"2001 message", {name, "", "", repeated("m", 2001)}, messageError},
    };
    // Rows sit on both sides of each limit: 250 letters plus "@b.c" make 254 and pass, 251 make
    // 255 and fail. The 100 astral letters take 200 UTF-16 units yet pass, so lengths count code
    // points. With both name and phone too long, the name's message wins.
    for (const auto& c : cases)
        EXPECT_EQ(SupportForm::validationError(c.draft.trimmed(), false), c.error) << c.what;
    // The empty name is no broken rule here; only the overlong message is reported. Empty fields
    // are canSend's concern.
    EXPECT_EQ(SupportForm::validationError({"", "", "", repeated("m", 2001)}, true),
              QStringLiteral(u"پیام را در حداکثر ۲۰۰۰ نویسه بنویسید."));
    EXPECT_EQ(SupportForm::validationError({"", "", "1234567890123456789012345678901234567890x", ""}, true),
              QStringLiteral(u"شماره تماس را کوتاه\u200cتر وارد کنید."));
}

class SupportFormFlowTest : public ::testing::Test {
protected:
    struct Sent {
        SupportDraft content;
        Uuid id;
        std::function<void(bool)> done;
    };

    std::shared_ptr<SupportForm> form = SupportForm::make(false, [this](const SupportDraft& content, const Uuid& id,
                                                                        std::function<void(bool)> done) {
        sent.push_back({content, id, std::move(done)});
    });
    std::vector<Sent> sent;
};

TEST_F(SupportFormFlowTest, EmptyNameOrMessageKeepsSendingOff)
{
    form->setDraft({"   ", "", "", "Hello"});
    EXPECT_FALSE(form->canSend());
    form->send();
    EXPECT_TRUE(sent.empty());
    // The name has 102 characters as typed and 100 once trimmed, so it is sent only if trimming
    // comes before the length check.
    form->setDraft({QString(" ") + QString(100, 'a') + "\n", "", "", " Hello "});
    EXPECT_TRUE(form->canSend());
    form->send();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].content, (SupportDraft{QString(100, 'a'), "", "", "Hello"}));
    EXPECT_TRUE(form->sending());
    EXPECT_FALSE(form->canSend());
}

TEST_F(SupportFormFlowTest, BrokenRuleIsShownAndNothingSent)
{
    form->setDraft({"Ann", "not an address", "", "Hello"});
    form->send();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(form->status(), QStringLiteral("Check the email address."));
    EXPECT_FALSE(form->sent());
    EXPECT_TRUE(form->canSend());
}

TEST_F(SupportFormFlowTest, RetryOfTheSameContentReusesTheRequestID)
{
    form->setDraft({"Ann", "", "", "Hello"});
    form->send();
    // at() throws when the send never arrived, so the test fails instead of reading past the
    // vector's end.
    sent.at(0).done(false);
    EXPECT_EQ(form->status(), SupportForm::failureText(false));
    EXPECT_FALSE(form->sending());

    form->send();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].id, sent[0].id);
    sent[1].done(false);

    // An edit that trimming removes keeps the identifier; a real change renews it.
    form->setDraft({"Ann ", "", "", "Hello"});
    // Setting a draft clears the last outcome's text, even when trimming leaves the content
    // unchanged.
    EXPECT_FALSE(form->status());
    form->send();
    EXPECT_EQ(sent.at(2).id, sent[0].id);
    sent[2].done(false);
    form->setDraft({"Ann", "", "", "Hello!"});
    form->send();
    EXPECT_NE(sent.at(3).id, sent[0].id);

    // Success forgets the submission: the next one gets a new identifier.
    sent[3].done(true);
    EXPECT_TRUE(form->sent());
    EXPECT_FALSE(form->canSend());
    EXPECT_EQ(form->status(), SupportForm::successText(false));
    // The text equals what was just delivered, so the new identifier comes from the success, not
    // from changed content.
    form->setDraft({"Ann", "", "", "Hello!"});
    EXPECT_FALSE(form->status());
    EXPECT_TRUE(form->canSend());
    form->send();
    EXPECT_NE(sent.at(4).id, sent[3].id);
}

TEST_F(SupportFormFlowTest, EditsDuringASendKeepTheSendingState)
{
    form->setDraft({"Ann", "", "", "Hello"});
    form->send();
    form->send();
    EXPECT_EQ(sent.size(), 1u);
    form->setDraft({"Ann", "", "", "Hello again"});
    EXPECT_TRUE(form->sending());
    // This outcome belongs to the content sent earlier, and it still counts as success although
    // the draft has changed since.
    sent[0].done(true);
    EXPECT_TRUE(form->sent());
    EXPECT_EQ(form->status(), SupportForm::successText(false));
}

TEST_F(SupportFormFlowTest, OutcomeArrivingAfterTheFormIsGoneIsHarmless)
{
    form->setDraft({"Ann", "", "", "Hello"});
    form->send();
    auto done = sent.at(0).done;
    // The fixture drops its pointer to the form while the recorded callback lives on. Nothing is
    // asserted afterwards: the test passes if the call returns.
    form.reset();
    done(true);
}

} // namespace
} // namespace tirak
