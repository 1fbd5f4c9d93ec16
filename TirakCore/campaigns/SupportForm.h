#pragma once

// The support form's content, its local checks and its submission: one
// request identifier while the trimmed content stays the same, so the server
// can tell a retry from a new message. Main thread only; the view draws from
// it and feeds it every edit.

#include "TirakCore/storage/Uuid.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tirak {

struct SupportDraft {
    QString name;    // required
    QString email;   // optional
    QString phone;   // optional
    QString message; // required

    // Each field without white space and line breaks at its ends.
    SupportDraft trimmed() const;

    bool operator==(const SupportDraft&) const = default;
};

class SupportForm : public std::enable_shared_from_this<SupportForm> {
public:
    static constexpr int maxName = 100;
    static constexpr int maxEmail = 254;
    static constexpr int maxPhone = 40;
    static constexpr int maxMessage = 2000;

    // Sends the trimmed content with its identifier; `done` is called later,
    // on the main thread, with whether the server's receipt said "ok".
    using Sender = std::function<void(const SupportDraft& content, const Uuid& requestID,
                                      std::function<void(bool succeeded)> done)>;

    static std::shared_ptr<SupportForm> make(bool persian, Sender sender);
    // Sending through the live server client.
    static Sender liveSender();

    // The message of the first rule the (trimmed) content breaks, in the order
    // name, e-mail, phone, message; none when all hold.
    static std::optional<QString> validationError(const SupportDraft& content, bool persian);

    static QString successText(bool persian);
    static QString failureText(bool persian);

    bool persian() const { return persian_; }
    const SupportDraft& draft() const { return draft_; }
    // Any edit clears the status and the sent mark, except while sending.
    void setDraft(SupportDraft draft);

    bool canSend() const;
    // Checks and submits the content; nothing while sending or while the name
    // or the message is empty.
    void send();

    bool sending() const { return sending_; }
    bool sent() const { return sent_; }
    const std::optional<QString>& status() const { return status_; }
    const Uuid& requestID() const { return requestID_; }

    // Called after every change of what the form shows.
    std::function<void()> changed;

private:
    SupportForm(bool persian, Sender sender);
    void finish(bool succeeded);
    void notify() const;

    bool persian_;
    Sender sender_;
    SupportDraft draft_;
    std::optional<SupportDraft> submitted_;
    Uuid requestID_ = Uuid::random();
    bool sending_ = false;
    std::optional<QString> status_;
    bool sent_ = false;
};

} // namespace tirak
