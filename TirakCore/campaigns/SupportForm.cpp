/*
 * Holds the state of a support message: the draft, whether it is being sent, and the status text.
 * send() trims and checks the draft and gives it to the sender with a request identifier; finish()
 * records the outcome when the sender answers. The live sender makes the blocking call on the
 * network executor and returns through postToMain(), so the form is touched on the main thread.
 */
#include "TirakCore/campaigns/SupportForm.h"

#include "TirakCore/campaigns/BannerService.h"
#include "TirakCore/campaigns/MainTimers.h"
#include "TirakCore/platform/NetworkExecutor.h"

#include <QRegularExpression>

namespace tirak {

namespace {

// Counts code points, not UTF-16 units: an emoji stored as a surrogate pair has size 2 in a
// QString but counts as 1 here.
qsizetype scalars(const QString& text)
{
    return text.toUcs4().size();
}

bool validEmail(const QString& email)
{
    // The domain needs two or more non-empty labels: mail is refused, mail.org passes, mail..org
    // fails.
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@.]+(?:\\.[^\\s@.]+)+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(email).hasMatch();
}

} // namespace

SupportDraft SupportDraft::trimmed() const
{
    return {name.trimmed(), email.trimmed(), phone.trimmed(), message.trimmed()};
}

std::shared_ptr<SupportForm> SupportForm::make(bool persian, Sender sender)
{
    // Forms must be owned by a shared_ptr, or weak_from_this() in send() would be empty and the
    // answer lost.
    return std::shared_ptr<SupportForm>(new SupportForm(persian, std::move(sender)));
}

SupportForm::SupportForm(bool persian, Sender sender)
    : persian_(persian)
    , sender_(std::move(sender))
{
}

SupportForm::Sender SupportForm::liveSender()
{
    return [](const SupportDraft& content, const Uuid& requestID, std::function<void(bool)> done) {
        runNetworkJob([content, requestID, done = std::move(done)] {
            const bool succeeded = !BannerService::live()
                                        .support(content.name.toStdString(), content.email.toStdString(),
                                                 content.phone.toStdString(), content.message.toStdString(), requestID)
                                        .has_value();
            postToMain([done, succeeded] { done(succeeded); });
        });
    };
}

// Expects trimmed content and reports the first problem found; an empty email passes. The texts
// spell out limits, so changing a constant means changing both languages.
std::optional<QString> SupportForm::validationError(const SupportDraft& content, bool persian)
{
    if (scalars(content.name) > maxName)
        return persian ? QStringLiteral(u"نام را در حداکثر ۱۰۰ نویسه بنویسید.")
                       : QStringLiteral("Use up to 100 characters for your name.");
    if (!content.email.isEmpty() && (scalars(content.email) > maxEmail || !validEmail(content.email)))
        return persian ? QStringLiteral(u"نشانی ایمیل را بررسی کنید.") : QStringLiteral("Check the email address.");
    if (scalars(content.phone) > maxPhone)
        return persian ? QStringLiteral(u"شماره تماس را کوتاه\u200cتر وارد کنید.")
                       : QStringLiteral("Use up to 40 characters for the phone number.");
    if (scalars(content.message) > maxMessage)
        return persian ? QStringLiteral(u"پیام را در حداکثر ۲۰۰۰ نویسه بنویسید.")
                       : QStringLiteral("Use up to 2,000 characters for your message.");
    return std::nullopt;
}

QString SupportForm::successText(bool persian)
{
    return persian ? QStringLiteral(u"پیام شما به پشتیبانی لومارین رسید.")
                   : QStringLiteral("Your message reached Lomarin support.");
}

QString SupportForm::failureText(bool persian)
{
    return persian ? QStringLiteral(u"ارسال پیام انجام نشد. اطلاعات را بررسی کنید و دوباره بفرستید.")
                   : QStringLiteral(u"Couldn\u2019t send your message. Check the details and try again.");
}

void SupportForm::setDraft(SupportDraft draft)
{
    draft_ = std::move(draft);
    // While a message is under way its status stays; the sender works on its own copy of the
    // content.
    if (!sending_) {
        status_.reset();
        sent_ = false;
    }
    notify();
}

bool SupportForm::canSend() const
{
    const SupportDraft content = draft_.trimmed();
    return !sending_ && !sent_ && !content.name.isEmpty() && !content.message.isEmpty();
}

void SupportForm::send()
{
    const SupportDraft content = draft_.trimmed();
    if (sending_ || content.name.isEmpty() || content.message.isEmpty()) return;
    if (auto refusal = validationError(content, persian_)) {
        sent_ = false;
        status_ = std::move(refusal);
        notify();
        return;
    }
    // The same content sent again after a failure keeps its identifier.
    if (submitted_ != content) {
        // A failure may mean that only the answer was lost, so a repeat must stay recognisable. An
        // edit that survives trimming gets a new identifier.
        requestID_ = Uuid::random();
        submitted_ = content;
    }
    // Set before sender_ is called, so a second send() returns early and a sender that answers at
    // once finds the state ready.
    sending_ = true;
    status_.reset();
    notify();
    std::weak_ptr<SupportForm> weak = weak_from_this();
    sender_(content, requestID_, [weak](bool succeeded) {
        if (auto form = weak.lock()) form->finish(succeeded);
    });
}

void SupportForm::finish(bool succeeded)
{
    sent_ = succeeded;
    // Forgotten, so the same text sent after a success gets a new identifier.
    if (succeeded) submitted_.reset();
    status_ = succeeded ? successText(persian_) : failureText(persian_);
    sending_ = false;
    notify();
}

void SupportForm::notify() const
{
    if (changed) changed();
}

} // namespace tirak
